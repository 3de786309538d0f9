// The renderer's command line: what it asks for, read from a table of
// options (options.cpp) that a new option joins with one entry.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/ladder.h"
#include "panel/panel.h"
#include "picture/picture_format.h"
#include "record/draw_run.h"
#include "record/record.h"
#include "sweep/out_pattern.h"
#include "sweep/sweep.h"

namespace kestrune {

// A command line the renderer cannot follow; what says why.
struct UsageError {
    std::string what;
};

// A file replayed by --params that carries its pixels' SHA-256, and the
// record it loaded, to tell whether the figure made is the one it names.
struct Replay {
    std::string file;
    std::string sha256;
    Record record;
};

struct Options {
    MemoryPanel panel;
    int spiralType = 0;                                   // 0 Bernoulli's, 1 Archemedes's
    int regionMask = 1;                                   // 0 中抜き, 1 外抜き, 2 annulus
    std::vector<const DrawKind*> draws;                   // --draw, else the record's, else k
    std::optional<std::vector<std::string>> recordDraws;  // a record's, loaded by --params
    std::optional<std::string> out;                       // "-" for standard output
    std::optional<PictureFormat> format;
    bool keepPartial = false;
    // What the command line and the files say of the figure: the options as
    // typed win over what a --params file carries, whatever their order.
    std::optional<std::string> sizeText, ppdText, degText;           // as typed
    std::vector<std::pair<std::string, std::string>> typedSampling;  // supersample, average, depth: key, text
    std::optional<std::uint32_t> typedDpi;                           // --dpi
    Record carried;                        // the sampling, visual angle and dpi the --params files set
    std::optional<std::string> depthFrom;  // the file whose depth=16 that is: "the record in f.png"
    // Worked out from those once every option is read:
    Sampling sampling;  // --size (or --ppd with --deg), --supersample, --average, --depth; else a record's
    VisualAngle angle;  // --ppd and --deg, or a record's, where given
    std::uint32_t dpi = 0;                  // --dpi, or a record's: a PNG's physical size; 0 for none
    std::optional<std::string> recordFile;  // --record: a file, or a pattern in a sweep
    std::vector<SweepAxis> sweepAxes;
    Sweep sweep;                                          // from sweepAxes, once all are read
    std::optional<OutPattern> outPattern, recordPattern;  // the names a sweep's files get
    std::optional<Shard> shard;
    std::optional<std::string> manifest;
    bool resume = false;
    std::optional<std::string> kit;        // --kit DIR
    std::optional<std::string> stepText;   // --step PCT, as typed
    Ladder ladder;                         // a kit's, from --deg, --ppd and --step
    int threads = 0;                       // --threads; 0 for as many as the CPUs the process may use
    std::optional<Replay> replay;          // the last --params, when it carries a checksum
    std::vector<std::string> verifyFiles;  // --verify FILE...
    bool printPanel = false;
    bool help = false;
    bool version = false;
    bool fields = false;
    std::vector<std::pair<std::string, int>>
        typedFields;  // each --set and --sweep field: its name as typed, its number

    // What the options make: the panel before the draws, the selections and
    // the draws, as a record.
    Record record() const;
    bool isSweep() const { return !sweepAxes.empty(); }
    bool isKit() const { return kit.has_value(); }
    bool isVerify() const { return !verifyFiles.empty(); }
    // Whether --supersample, --average or --depth (key without "--") was typed.
    bool typed(std::string_view key) const {
        return std::ranges::any_of(typedSampling,
                                   [&](const auto& typedPart) { return typedPart.first == key; });
    }
    // A line for each field typed by an alias that a draw of the run reads
    // as something else (messages.h, aliasNote).
    std::vector<std::string> aliasNotes() const;
};

// The options the arguments (the program's name left out) ask for, the
// defaults filled in. UsageError for anything it cannot follow; a panel that
// --panel or a PNG could not carry is refused here, before any draw.
Options parseOptions(const std::vector<std::string>& args);

// Says on stderr that the command line cannot be followed, and why, as
// every usage error does; returns the usage status, 2.
int reportUsageError(const std::string& what);

// The --help text, option lines from the table.
std::string usageText();

// An option of the table as --help shows it, for tools that list the
// options (the shell completion): its name, what it takes ("" for none,
// "FILE", "bmp|png" ...) and whether it may be given only once.
struct OptionSummary {
    std::string_view name;
    std::string_view value;
    bool once;
};
std::vector<OptionSummary> optionSummaries();

}  // namespace kestrune
