// Writing a kit: each figure's ladder of rungs drawn, each rung a PNG named
// by its pixels' SHA-256 in FOLDER/rungs/, and FOLDER/kit.json describing
// them all; the renderer's --kit and Python's write_kit both run it.
//
// Safe and resumable:
// - A rung whose file is already there, carrying the rung's record and
//   decoding to the pixels its name and its record's checksum give, is
//   taken as it is and not drawn again; a rung file that fails any of
//   these is drawn again and replaced.
// - Rung files are written through FileBatch (a temporary file beside the
//   name, flushed and renamed over it), so a file under a rung's name is
//   always whole; a rung file with the same pixels but another record (two
//   figures of one look) is kept, files never change under a cache.
// - kit.json is replaced (writeFileAtomically) only once every rung of
//   every figure is on disk, and not at all when a draw stopped or a file
//   could not be written: the kit before stays as it was.
//
// Scheduling: the rungs of every figure, one task per distinct record and
// size, largest first, are drawn by two threads in turn on the draw pool (so
// that one draws while the other does the work between the pool's runs),
// and hashed, encoded and written by a few threads beside them (a quarter
// of the pool's). The rungs in flight (being drawn, waiting for their
// encoder, being encoded) are bounded in bytes, so the memory a kit takes
// is a few of its largest rungs whatever its length.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit_json.h"
#include "kit/ladder.h"
#include "record/draw_run.h"
#include "record/record.h"
#include "record/sampling_options.h"
#include "sweep/out_pattern.h"
#include "sweep/sweep.h"

namespace kestrune {

struct KitFigureJob {
    std::string id;
    std::vector<std::pair<std::string, std::string>> values;  // swept key as given, value
    Record record;                                            // its sampling's size is each rung's
};

// How far a kit is: its distinct rungs, and their samples (pixels times
// the samples a pixel), which weigh a rung by what it costs to draw.
struct KitProgress {
    std::size_t rungsDone = 0, rungs = 0;
    std::uint64_t samplesDone = 0, samples = 0;
};

struct KitJob {
    std::string folder;
    Ladder ladder;
    std::vector<KitFigureJob> figures;
    std::string software;  // "kestrune-render 0.1.0"
    int threads = 0;       // the most the draws spread over (DrawPool::Limit); 0 for the pool's
    // Told, from one thread at a time, each time a rung is done (drawn and
    // written, found done, or stopped).
    std::function<void(const KitProgress&)> progress;
};

// Something that kept the kit from being written: a draw that stopped in
// figure's rung of that size, or a file that could not be written (then
// size is 0 where it was none of the rungs': kit.json, a folder).
struct KitProblem {
    std::size_t figure = 0;
    int size = 0;
    std::optional<DrawStop> stop;
    std::string boxText;  // the error box's text
    std::string reason;   // in English: the draw's (describe) or the file's (whyFileFailed)
    // A file's: its error's kind ("EFCreateError", "EWriteError"), the
    // system's errno, the file as named.
    std::string fileKind;
    int errorNumber = 0;
    std::string path;
    bool outOfMemory = false;  // the memory the rung needed was not there (reason says how much)
};

struct KitOutcome {
    enum Status : int { kKitWritten = 0, kKitDrawStopped = 1, kKitNotWritten = 3, kKitNoMemory = 4 };
    int status = kKitWritten;  // kKitNotWritten wins over kKitNoMemory, which wins over kKitDrawStopped
    Kit kit;                   // as written, when it was
    std::string json;          // kit.json's bytes, when written
    std::vector<KitProblem> problems;
    std::uint64_t drawn = 0, reused = 0;  // rungs
};

// The figures of a sweep of the base (one without axes): their ids from
// the pattern, their swept values by the keys as given.
std::vector<KitFigureJob> kitFigures(const Sweep& sweep, const Record& base, const OutPattern& ids);

// Why a kit takes no size and no depth of 16, as its caller spells them:
// kit is "--kit" or "write_kit".
std::string kitSizeRefused(const OptionSpelling& spelling, std::string_view kit);
std::string kitDepthRefused(const OptionSpelling& spelling, std::string_view kit);

// The record of one rung: the figure's at that size, 8 bits a channel, no
// dpi, its visual angle the kit's degrees where deg is given (a rung's
// pixels per degree is its size over them), else the figure's.
Record rungRecord(const Record& figure, int size, const std::optional<std::string>& deg = std::nullopt);

// A rung's record as kit.json holds it: the parameter file of the panel,
// selections, draws, degrees and sampling, without the size.
std::string kitRecordText(const Record& rung);

KitOutcome writeKit(const KitJob& job);

}  // namespace kestrune
