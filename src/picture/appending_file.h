// A file that only grows and that several processes share: opened for
// appending, created when missing, never truncated; a lock (flock) held
// while reading it back or adding to it, so that whole writes from
// several processes never splice.
//
// Where it goes follows the picture's rules (fileTarget): a link is
// followed, and a regular file (or a new one) can be read back. A stream
// (standard output as "-", a device, a FIFO, a descriptor's file such as
// /dev/stdout) is written in place and cannot be read back.
#pragma once

#include <string>
#include <string_view>

namespace kestrune {

class AppendingFile {
public:
    explicit AppendingFile(const std::string& path);
    ~AppendingFile();
    AppendingFile(const AppendingFile&) = delete;
    AppendingFile& operator=(const AppendingFile&) = delete;

    // 0 when open, else the errno that kept it closed.
    int openError() const { return openError_; }
    bool isStream() const { return stream_; }
    const std::string& path() const { return path_; }

    // Held from construction to destruction. A file system without locks
    // leaves the writes to O_APPEND alone, which still keeps each whole.
    class Lock {
    public:
        explicit Lock(const AppendingFile& file);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        int fd_;
    };

    // Everything in the file from its start (not for a stream); FileError
    // when it cannot be read.
    std::string readAll() const;

    // Adds text as one write at the end; FileError when not written.
    void append(std::string_view text) const;

private:
    std::string path_;
    int fd_ = -1;
    int openError_ = 0;
    bool stream_ = false;
};

}  // namespace kestrune
