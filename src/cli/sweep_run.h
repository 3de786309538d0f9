// A sweep run by the renderer: every combination of the shard rendered from
// the base record, its files written, a manifest row each, and a progress
// line. A figure that fails does not stop the sweep.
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
};

// The run's exit status: 0, or the worst of the figures' (1 before 3), or
// 3 when the manifest cannot be written. Each failed figure gets a line on
// stderr saying which and why.
int runSweep(const SweepJob& job);

}  // namespace kestrune
