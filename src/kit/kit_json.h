// kit.json: what a kit holds, the one file a browser reads to pick and
// show its figures (docs/kits.md has it field by field).
//
//   {"version": 1, "generator": "kestrune-render 0.1.0",
//    "figures": [{"id": "0", "values": {"k1": "400"}, "deg": 10, "record": "Edit1=…",
//                 "rungs": [{"size": 200, "ppd": 20, "file": "rungs/<sha256>.png",
//                            "sha256": "<sha256>", "bytes": 10718}, …]}, …]}
//
// Figures in the sweep's order, rungs by size; "file" relative to the kit's
// folder. Written by nlohmann's JSON, keys in this order, two blanks an
// indent, UTF-8 as it is, so the same kit always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/ladder.h"

namespace kestrune {

inline constexpr int kKitVersion = 1;

struct KitRung {
    int size = 0;
    KitNumber ppd;     // size / deg
    std::string file;  // "rungs/<sha256>.png"
    std::string sha256;
    std::uint64_t bytes = 0;
};

struct KitFigure {
    std::string id;
    std::vector<std::pair<std::string, std::string>> values;  // swept key as given, value
    KitNumber deg;
    std::string record;  // the record's text without its size: each rung's is it and "size=N"
    std::vector<KitRung> rungs;
};

struct Kit {
    int version = kKitVersion;
    std::string generator;
    std::vector<KitFigure> figures;
};

std::string kitJson(const Kit& kit);

// A kit.json read back; std::invalid_argument naming what is wrong (not
// JSON, another version, a field missing or of the wrong type).
Kit parseKitJson(std::string_view text);

// "rungs/<sha256>.png": where a rung of those pixels lives in its kit.
std::string rungFile(const std::string& sha256);

}  // namespace kestrune
