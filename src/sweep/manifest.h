// The manifest of a sweep: a CSV file (RFC 4180 quoting, UTF-8, LF line
// ends) with one row per figure:
//
//   index,file,Edit3,Edit2,status,error,sha256
//   0,figures/k250-n8.png,250,8,0,,5d41…
//
// index is the combination's index in the whole sweep, file the picture's
// name ("" without --out), then the swept values under their printed names
// ("EditN", "type", "mask"), the figure's exit status (0 written, 1 a draw
// stopped, 3 a file could not be written), the error box's text if any,
// and the SHA-256 of the pixels the draws left (pixel_hash.h; "" when no
// draw started). Only shard 0 (and an unsharded sweep) starts with the
// header line, so the shards' manifests, concatenated, are the whole
// sweep's: the same header and the same rows, ordered by shard.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/sweep.h"

namespace kestrune {

struct ManifestRow {
    std::uint64_t index = 0;
    std::string file;
    std::vector<std::string> values;  // one per axis
    int status = 0;
    std::string error;
    std::string sha256;
};

// One CSV field: quoted when it holds a comma, a quote, CR or LF, or starts
// or ends with a blank; quotes doubled.
std::string csvField(std::string_view text);

std::string manifestHeader(const Sweep& sweep);
std::string manifestLine(const ManifestRow& row);

}  // namespace kestrune
