#include "picture/appending_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

AppendingFile::Lock::Lock(const AppendingFile& file) : fd_(file.fd_) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

AppendingFile::Lock::~Lock() { ::flock(fd_, LOCK_UN); }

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
