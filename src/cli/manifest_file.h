// A sweep's manifest on disk, shared by the shards of a sweep and by later
// runs of it: rows are only ever added, each as one write of a whole line
// while holding an advisory lock on the file, so rows from several
// processes never splice and nothing a run wrote is lost.
//
// One writer for each figure: a run claims its shard on the file for as
// long as it runs (AppendingFile::claim, claim number T(N) + K for shard
// K/N, T(N) = N(N − 1)/2), and one whose figures another running shard
// also holds is refused before it draws. Shards of one split (other K,
// same N) hold no figure in common and run together.
//
// The file itself is an AppendingFile (picture/appending_file.h): a
// regular file (or a new one) is read back under the lock, and whoever
// finds it empty writes the header. A stream (standard output, a device, a
// FIFO, a descriptor's file such as /dev/stdout >> log) cannot be read
// back: it gets the rows, after the header when the run is the sweep's
// first shard (or the whole sweep), so the shards' streams concatenated
// are one manifest.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "picture/appending_file.h"
#include "sweep/manifest.h"
#include "sweep/sweep.h"

namespace kestrune {

class ManifestFile {
public:
    // Opens path ("-" for standard output), creating it; never truncates.
    explicit ManifestFile(const std::string& path) : file_(path) {}

    struct Start {
        std::string notWritten;  // why the manifest cannot be read or written; "" when it can
        std::string unusable;    // why its contents do not fit this sweep (a usage error)
        std::map<std::uint64_t, ManifestRow> rows;  // the rows already there, the last of each index
    };
    // Under the lock: the shard claimed, unusable when another run holds a
    // figure of it; then the header into an empty file, else the header
    // checked and the rows read back; into a stream, the header when the
    // shard is the first.
    Start start(const Sweep& sweep, const Shard& shard);

    // Adds one line under the lock: "" when written, else why not.
    std::string append(std::string_view line);

    const std::string& path() const { return file_.path(); }

private:
    // The shard claimed: "" when this run may write its rows, else why not.
    std::string claim(const Sweep& sweep, const Shard& shard);

    AppendingFile file_;
};

}  // namespace kestrune
