// A kit written by the renderer (--kit): the figures of the sweep (one
// without --sweep), each a ladder of rungs, and kit.json (kit/kit_writer.h).
#pragma once

#include "cli/options.h"

namespace kestrune {

// The run's exit status: 0 the kit written; 1 a draw stopped; 3 a file
// could not be written (which wins). Unless 0, kit.json stays as it was,
// and stderr says why, a line for each figure's rung that failed.
int runKit(const Options& options);

}  // namespace kestrune
