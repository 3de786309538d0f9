#include "cli/manifest_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "picture/file_target.h"
#include "picture/picture_file.h"
#include "record/messages.h"

namespace kestrune {

namespace {

// Held from construction to destruction. A file system without locks
// leaves the rows to O_APPEND alone, which still keeps each whole.
class FileLock {
public:
    explicit FileLock(int fd) : fd_(fd) {
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FileLock() { ::flock(fd_, LOCK_UN); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

// Everything in the file, read from its start.
std::string wholeFile(int fd, const std::string& path) {
    std::string text;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(text.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
        if (n == 0) return text;
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
}

}  // namespace

ManifestFile::ManifestFile(const std::string& path) : path_(path) {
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

ManifestFile::~ManifestFile() {
    if (fd_ > STDOUT_FILENO) ::close(fd_);
}

ManifestFile::Start ManifestFile::start(const Sweep& sweep, bool firstShard) {
    Start start;
    if (fd_ < 0) {
        start.notWritten = "cannot create " + path_ + ": " + std::strerror(openError_);
        return start;
    }
    const FileLock lock(fd_);
    std::string text;
    try {
        if (!stream_) text = wholeFile(fd_, path_);
    } catch (const std::runtime_error& e) {
        start.notWritten = e.what();
        return start;
    }
    if (stream_ && !firstShard) return start;
    if (text.empty()) {
        const std::string header = manifestHeader(sweep);
        try {
            writeAllTo(fd_, std::vector<std::uint8_t>(header.begin(), header.end()), path_);
        } catch (const FileError& e) {
            start.notWritten = whyFileFailed(e);
        }
        return start;
    }
    try {
        start.rows = manifestRows(text, sweep);
    } catch (const std::invalid_argument& e) {
        start.unusable = "--manifest " + path_ + ": " + e.what();
    }
    return start;
}

std::string ManifestFile::append(std::string_view line) {
    const FileLock lock(fd_);
    try {
        // A reader that goes away (--manifest - | head) is a write error, not a signal.
        writeAllTo(fd_, std::vector<std::uint8_t>(line.begin(), line.end()), path_);
    } catch (const FileError& e) {
        return whyFileFailed(e);
    }
    return "";
}

}  // namespace kestrune
