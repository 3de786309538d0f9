// The checks of the renderer's options that hold only for them all
// together (a sweep's outputs, a kit's refusals, the size with ppd and deg,
// what a file must carry), made once every option is read.
#pragma once

#include <stdexcept>

#include "cli/options.h"

namespace kestrune {

// What a shared reader of the options (record/sampling_options.h) refuses,
// as a usage error.
template <class Read>
auto usage(Read&& read) {
    try {
        return read();
    } catch (const std::invalid_argument& e) {
        throw UsageError{e.what()};
    }
}

// Completes what the options make and refuses, as a UsageError, what they
// cannot make together.
void finishOptions(Options& o);

}  // namespace kestrune
