#include "picture/appending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "picture/file_target.h"
#include "picture/picture_file.h"

namespace kestrune {

AppendingFile::AppendingFile(const std::string& path) : path_(path) {
    if (path == "-") {
        fd_ = STDOUT_FILENO;
        stream_ = true;
        return;
    }
    try {
        const FileTarget target = fileTarget(path);
        using Kind = FileTarget::Kind;
        if (target.kind == Kind::Directory) {
            openError_ = EISDIR;
            return;
        }
        stream_ = target.kind == Kind::Other;
        const int how =
            stream_ ? O_WRONLY | (S_ISREG(target.mode) ? O_APPEND : 0) : O_RDWR | O_CREAT | O_APPEND;
        fd_ = ::open(target.path.c_str(), how | O_NOCTTY | O_CLOEXEC, 0666);
        openError_ = fd_ < 0 ? errno : 0;
    } catch (const FileError& e) {
        openError_ = e.errorNumber();
    }
}

AppendingFile::~AppendingFile() {
    if (fd_ > STDOUT_FILENO) ::close(fd_);
}

namespace {

// A byte-range lock of this open file description on bytes from … from + length − 1.
struct flock byteRange(short type, std::uint64_t from, std::uint64_t length) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(from);
    range.l_len = static_cast<off_t>(length);
    return range;
}

constexpr std::uint64_t kFirstClaim = 1;  // byte 0 is the lock for writing

}  // namespace

AppendingFile::Lock::Lock(const AppendingFile& file) : fd_(file.fd_) {
    struct flock range = byteRange(F_WRLCK, 0, 1);
    while (::fcntl(fd_, F_OFD_SETLKW, &range) != 0 && errno == EINTR) {
    }
}

AppendingFile::Lock::~Lock() {
    struct flock range = byteRange(F_UNLCK, 0, 1);
    ::fcntl(fd_, F_OFD_SETLK, &range);
}

bool AppendingFile::claim(std::uint64_t n) const {
    if (stream_) return true;
    struct flock range = byteRange(F_WRLCK, kFirstClaim + n, 1);
    if (::fcntl(fd_, F_OFD_SETLK, &range) == 0) return true;
    return errno != EAGAIN && errno != EACCES;  // else no locks here: nothing to go by
}

namespace {

// The bytes from … to − 1 that other open file descriptions lock, added to
// *held: one asked for at a time, then the ranges on either side of it.
void othersLocks(int fd, std::uint64_t from, std::uint64_t to, std::vector<std::uint64_t>* held) {
    if (from >= to) return;
    struct flock range = byteRange(F_WRLCK, from, to - from);
    if (::fcntl(fd, F_OFD_GETLK, &range) != 0 || range.l_type == F_UNLCK) return;
    const auto start = std::max(from, static_cast<std::uint64_t>(range.l_start));
    const auto end =
        range.l_len == 0 ? to : std::min(to, static_cast<std::uint64_t>(range.l_start + range.l_len));
    // A claim is one byte; a wider lock (another program's) counts by its first bytes.
    for (std::uint64_t at = start; at < std::min(end, start + 4096); ++at) held->push_back(at);
    othersLocks(fd, from, start, held);
    othersLocks(fd, end, to, held);
}

}  // namespace

std::vector<std::uint64_t> AppendingFile::othersClaims(std::uint64_t below) const {
    std::vector<std::uint64_t> held;
    if (!stream_) othersLocks(fd_, kFirstClaim, kFirstClaim + below, &held);
    for (std::uint64_t& at : held) at -= kFirstClaim;
    return held;
}

std::string AppendingFile::readAll() const {
    std::string text;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(text.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            throw FileError("cannot read " + path_ + ": " + std::strerror(error), path_, error);
        }
        if (n == 0) return text;
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
}

void AppendingFile::append(std::string_view text) const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    writeAllTo(fd_, std::span<const std::uint8_t>(bytes, text.size()), path_);
}

}  // namespace kestrune
