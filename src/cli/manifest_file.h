// A sweep's manifest on disk, shared by the shards of a sweep and by later
// runs of it: rows are only ever added, each as one write of a whole line
// while holding an advisory lock (flock) on the file, so rows from several
// processes never splice and nothing a run wrote is lost.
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
    // Under the lock: the header into an empty file, else the header
    // checked and the rows read back; into a stream, the header when
    // firstShard.
    Start start(const Sweep& sweep, bool firstShard);

    // Adds one line under the lock: "" when written, else why not.
    std::string append(std::string_view line);

    const std::string& path() const { return file_.path(); }

private:
    AppendingFile file_;
};

}  // namespace kestrune
