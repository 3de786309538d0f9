// The manifest of a sweep: a CSV file (RFC 4180 quoting, UTF-8, LF line
// ends) with one row per figure:
//
//   index,file,k1 (Edit3),n1 (Edit2),status,error,sha256
//   0,figures/k250-n8.png,250,8,0,,5d41…
//
// index is the combination's index in the whole sweep, file the picture's
// name ("" without --out), then the swept values, each column named as the
// key was given with its field ("k1 (Edit3)"; "Edit3", "type", "mask" as
// they are), the figure's exit status (0 written, 1 a draw stopped, 3 a file
// could not be written, 4 the memory it needed was not there), the error if
// any (the error box's text, " | " and the English line, manifestError; the
// English line alone for the memory), and the SHA-256 of the pixels the draws
// left (pixel_hash.h; "" when no draw started). Rows written before the
// English line was added hold the box's text alone; both read back alike.
//
// A manifest only grows: the shards of a sweep, and later runs of it, add
// rows to one file, so one index may have several rows; its last one holds.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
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

// The error column: "0 による浮動小数点数除算. | draw 1 of 1 (k) stopped: …",
// the two lines standard error shows, on one line.
inline constexpr std::string_view kErrorSeparator = " | ";
std::string manifestError(std::string_view boxText, std::string_view english);

std::string manifestHeader(const Sweep& sweep);
std::string manifestLine(const ManifestRow& row);

// The records of CSV text as csvField and manifestLine write them, each
// ended by LF. std::invalid_argument for a record cut short (no LF after
// it, or a quote left open) or a stray quote.
std::vector<std::vector<std::string>> csvRecords(std::string_view text);

// A manifest's rows, the last one of each index, read back from its text
// (which starts with its header line). std::invalid_argument saying why
// when the header's columns are not the sweep's (a swept column is known
// by its field, so "k1 (Edit3)" and "Edit3" are one), or a row is not one
// of these columns with a decimal index of the sweep.
std::map<std::uint64_t, ManifestRow> manifestRows(std::string_view text, const Sweep& sweep);

}  // namespace kestrune
