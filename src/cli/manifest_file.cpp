/*
 * Opens a sweep's manifest by reading back its rows or writing its header, then adds rows one at a
 * time. Both steps take the file's lock before they read or write, and both hand back a FileError
 * as text. start comes before append, since it puts the header above the rows.
 */
#include "cli/manifest_file.h"

#include <cstring>
#include <stdexcept>

#include "picture/picture_file.h"
#include "record/messages.h"

namespace kestrune {

ManifestFile::Start ManifestFile::start(const Sweep& sweep, bool firstShard) {
    Start start;
    if (file_.openError() != 0) {
        start.notWritten = "cannot create " + file_.path() + ": " + std::strerror(file_.openError());
        return start;
    }
    const AppendingFile::Lock lock(file_);
    std::string text;
    try {
        if (!file_.isStream()) text = file_.readAll();
    } catch (const FileError& e) {
        start.notWritten = e.what();
        return start;
    }
    if (file_.isStream() && !firstShard) return start;
    // The lock is held from the read to this write, so of several shards starting together only
    // one finds the file empty.
    if (text.empty()) {
        try {
            file_.append(manifestHeader(sweep));
        } catch (const FileError& e) {
            start.notWritten = whyFileFailed(e);
        }
        return start;
    }
    try {
        start.rows = manifestRows(text, sweep);
    } catch (const std::invalid_argument& e) {
        start.unusable = "--manifest " + file_.path() + ": " + e.what();
    }
    return start;
}

std::string ManifestFile::append(std::string_view line) {
    const AppendingFile::Lock lock(file_);
    try {
        // A reader that goes away (--manifest - | head) is a write error, not a signal.
        file_.append(line);
    } catch (const FileError& e) {
        return whyFileFailed(e);
    }
    return "";
}

}  // namespace kestrune
