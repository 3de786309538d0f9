// A sweep run by the renderer: every combination of the shard rendered from
// the base record, its files written, a manifest row each, and a progress
// line. A figure whose draw stops does not stop the sweep; the first file
// that cannot be written does.
#pragma once

#include <optional>
#include <string>

#include "cli/figure_files.h"
#include "record/record.h"
#include "sweep/out_pattern.h"
#include "sweep/sweep.h"

namespace kestrune {

struct SweepJob {
    Record base;
    Sweep sweep;
    Shard shard;
    std::optional<OutPattern> picture, record;
    std::optional<std::string> manifest;  // "-" for standard output
    std::optional<PictureFormat> format;
    bool keepPartial = false;
    bool resume = false;  // skip the figures the manifest shows done
};

// The run's exit status: 0; 1 when a draw stopped; 3 when a file or the
// manifest could not be written, or an output folder takes no file (then
// before any draw); 2 (before any draw) when the manifest is another
// sweep's or already holds figures of this run. Each failed figure gets a
// line on stderr saying which and why.
int runSweep(const SweepJob& job);

}  // namespace kestrune
