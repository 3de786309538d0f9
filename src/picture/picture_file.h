// Writing the picture to a file, and the file errors.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "panel/errors.h"
#include "picture/picture_format.h"
#include "render/surface/picture.h"

namespace kestrune {

// A file error: the error box's message, plus the file as it was named and
// the system's reason (an errno value, 0 where the system gave none) for a
// front end that says more.
class FileError : public Exception {
public:
    FileError(const std::string& message, std::string path, int errorNumber)
        : Exception(message), path_(std::move(path)), errorNumber_(errorNumber) {}
    const std::string& path() const { return path_; }
    int errorNumber() const { return errorNumber_; }

private:
    std::string path_;
    int errorNumber_;
};

class EFCreateError : public FileError {
public:
    explicit EFCreateError(const std::string& path, int errorNumber = 0)
        : FileError("ファイル " + path + " を作成できません", path, errorNumber) {}
};

class EWriteError : public FileError {
public:
    explicit EWriteError(const std::string& path = "", int errorNumber = 0)
        : FileError("ストリームへの書き込みエラー", path, errorNumber) {}
};

// Writes bytes to the file path names, never replacing what the user pointed
// at with something else:
// - a symbolic link (or a chain of them) is followed and stays a link; the
//   file it names is written, or created when it is missing;
// - a regular file (or a new one) is written to a temporary file in its own
//   folder (kLeftoverMark), flushed to disk and renamed over it, so a failed write leaves
//   the earlier file as it was and nothing else behind; a replaced file keeps
//   its permissions (and its owner, where the system allows), a new one gets
//   0666 less the umask;
// - anything else that exists (a character or block device, a FIFO, a
//   socket) is opened and written in place, never replaced; a FIFO waits
//   for its reader, and a socket, which open() refuses, is a creation error;
// - a name that stands for a descriptor's open file (/dev/stdout, /dev/fd/N)
//   is written through to it, appending to a regular file as a write to the
//   descriptor would, so what the descriptor's file held stays;
// - a folder is a creation error.
// A reader that goes away makes a write error, not a signal.
void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Files written as writeFileAtomically writes them, made durable as a group:
// a new or replaced regular file waits, written to its temporary file,
// until commit() flushes the group to disk at once (one syncfs for each
// file system the files are on, instead of an fsync for each file), renames
// each over its name and flushes the folders the names are in. So once
// commit() returns, every file added is on disk under its name; a file not
// yet committed leaves what its name held as it was. Anything written in
// place (a device, a FIFO, a descriptor's file) is written by add() at once.
// Files that are never committed are removed with the batch.
class FileBatch {
public:
    FileBatch();
    ~FileBatch();
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // The file's bytes written (writeFileAtomically's rules and errors).
    void add(const std::string& path, std::span<const std::uint8_t> bytes);

    // How many files were added since the last commit.
    std::size_t pending() const;

    // The files added after the first `keep` since the last commit dropped:
    // their names keep what they held.
    void drop(std::size_t keep);

    // Every file added, on disk under its name, in the order added. On a
    // failure, the files before the one that failed are in place (*placed
    // of them), the rest are dropped, and the error (naming the file as
    // given to add) is thrown.
    void commit(std::size_t* placed = nullptr);

private:
    struct Staged;
    std::vector<Staged> staged_;
};

// A regular file is written under a temporary name beside it until it is
// complete: its name, this mark and six letters or digits
// (fig.png.kestrune-tmp-a1B2c3). A run that is killed leaves it behind.
inline constexpr std::string_view kLeftoverMark = ".kestrune-tmp-";

// The name such a file stands in for ("fig.png"), if `name` (a file name
// without its folder) is one.
std::optional<std::string> leftoverTarget(const std::string& name);

// Removes path if it is a temporary file a run of this program left: named
// so, a regular file of this user with no other name, beginning as the
// files it writes begin (or empty), and held by no writer (each holds a
// lock on its file while it lives). A file that is not surely such stays.
// Whether it was removed.
bool removeLeftover(const std::string& path);

// Writes every byte to an open descriptor (standard output, say): a write
// error names `name`.
void writeAllTo(int fd, std::span<const std::uint8_t> bytes, const std::string& name);

// The surface as a file of that format under path (writeFileAtomically's
// rules); texts go into a format that carries them.
void writePicture(const Surface& surface, const std::string& path, PictureFormat format,
                  const std::vector<TextChunk>& texts = {});

// The same for a picture, and nothing at all when it is empty (no draw has
// started). The window's Save writes the BMP whatever the name.
void writePicture(const Picture& picture, const std::string& path, PictureFormat format = PictureFormat::Bmp,
                  const std::vector<TextChunk>& texts = {});

}  // namespace kestrune
