// Faults kept as values: a term worked out once and used at many points,
// or a point shaded on the draw pool, keeps the fault it met, to be raised
// where the point-by-point code meets it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <type_traits>

#include "render/numeric/faults.h"
#include "render/pass/draw_pool.h"
#include "render/pass/workspace.h"

namespace kestrune {

// The fault of the exception being handled; only inside a catch block.
// Anything but an arithmetic fault is passed on: no part of a figure's
// definition (memory running out, a bug), it ends the pool's run and comes
// out on the calling thread (DrawPool::run), before anything is committed.
Fault currentFault();

// A term worked out once and used at many points: its value, or the fault
// that working it out met.
template <class T>
struct Captured {
    T value{};
    Fault fault = Fault::None;

    // The value, or the fault raised where the point-by-point code meets it.
    T get() const {
        if (fault != Fault::None) raise(fault);
        return value;
    }
};

// compute() under the fault capture.
template <class Compute>
auto capture(Compute&& compute) -> Captured<decltype(compute())> {
    Captured<decltype(compute())> c;
    try {
        c.value = compute();
    } catch (...) {
        c.fault = currentFault();
    }
    return c;
}

// Terms worked out once each and used at many points: the values side by
// side with the fault each met.
template <class T>
class CapturedTerms {
public:
    CapturedTerms() = default;
    CapturedTerms(std::span<T> values, std::span<Fault> faults) : values_(values), faults_(faults) {}

    // Term i, or its fault raised where the point-by-point code meets it.
    T get(std::size_t i) const {
        if (faults_[i] != Fault::None) raise(faults_[i]);
        return values_[i];
    }
    Fault fault(std::size_t i) const { return faults_[i]; }

private:
    std::span<T> values_;
    std::span<Fault> faults_;
};

// compute(i) for i in from … count − 1 on the draw pool, each under the
// fault capture, into arrays taken from scratch. The terms below from are
// T{} without a fault.
template <class Compute>
auto captureEach(Scratch& scratch, int count, Compute&& compute, int from = 0)
    -> CapturedTerms<std::invoke_result_t<Compute&, int>> {
    using T = std::invoke_result_t<Compute&, int>;
    const auto n = static_cast<std::size_t>(count);
    const std::span<T> values = scratch.take<T>(n);
    const std::span<Fault> faults = scratch.take<Fault>(n);
    for (int i = 0; i < from; ++i) {
        values[static_cast<std::size_t>(i)] = T{};
        faults[static_cast<std::size_t>(i)] = Fault::None;
    }
    constexpr int kChunk = 512;
    DrawPool::shared().run((count - from + kChunk - 1) / kChunk, [&](int chunk) {
        const int end = std::min(count, from + (chunk + 1) * kChunk);
        for (int i = from + chunk * kChunk; i < end; ++i) {
            const auto at = static_cast<std::size_t>(i);
            try {
                values[at] = compute(i);
                faults[at] = Fault::None;
            } catch (...) {
                values[at] = T{};
                faults[at] = currentFault();
            }
        }
    });
    return {values, faults};
}

}  // namespace kestrune
