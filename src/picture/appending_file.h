// A file that only grows and that several processes share: opened for
// appending, created when missing, never truncated; a lock held while
// reading it back or adding to it, so that whole writes from several
// processes never splice; and claims, locks a process holds while it lives
// to tell others what it is doing with the file.
//
// The locks are the kernel's open-file-description byte-range locks
// (fcntl F_OFD_SETLK), each on bytes of its own far past any text, which
// the file's reads and writes never touch: the lock for writing on the
// first byte, claim n on byte 1 + n. (flock would not do: NFS turns it into
// a lock on the whole file, which would wait for every claim.) A process
// that ends, however it ends, lets go of all of them.
//
// Where it goes follows the picture's rules (fileTarget): a link is
// followed, and a regular file (or a new one) can be read back. A stream
// (standard output as "-", a device, a FIFO, a descriptor's file such as
// /dev/stdout) is written in place and cannot be read back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    // Claims are separate: holding them does not keep others from writing.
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

    // Claim n taken for as long as this file is open: false when another
    // open of the file (in any process) holds it. Where the file system has
    // no locks, or for a stream, every claim is taken.
    bool claim(std::uint64_t n) const;

    // The claims below `below` that other opens of the file hold, in no
    // particular order.
    std::vector<std::uint64_t> othersClaims(std::uint64_t below) const;

private:
    std::string path_;
    int fd_ = -1;
    int openError_ = 0;
    bool stream_ = false;
};

}  // namespace kestrune
