#include "picture/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "picture/bmp.h"

namespace kestrune {

namespace {

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The target must be a file we may replace: an existing directory, or an
// existing file we could not open for writing, is a creation error and is
// never silently replaced by the rename.
void checkTarget(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return;
        throw EFCreateError(path);
    }
    if (S_ISDIR(st.st_mode) || ::access(path.c_str(), W_OK) != 0) throw EFCreateError(path);
}

class TempFile {
public:
    explicit TempFile(const std::string& target) : name_(target + ".XXXXXX") {
        fd_ = ::mkstemp(name_.data());
        if (fd_ < 0) throw EFCreateError(target);
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(name_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void keep() { kept_ = true; }

private:
    std::string name_;
    int fd_ = -1;
    bool kept_ = false;
};

}  // namespace

void writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (path.empty()) throw EFCreateError(path);
    checkTarget(path);
    if (::access(folderOf(path).c_str(), W_OK | X_OK) != 0) throw EFCreateError(path);

    TempFile temp(path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(temp.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EWriteError();
        done += static_cast<std::size_t>(n);
    }
    // The picture is saved files' only copy: make it durable before it
    // replaces anything.
    if (::fsync(temp.fd()) != 0 || !temp.close()) throw EWriteError();

    // Keep the usual permissions of a newly created file, or the old file's.
    struct stat st {};
    mode_t mode = 0;
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::chmod(temp.name().c_str(), mode);

    if (::rename(temp.name().c_str(), path.c_str()) != 0) throw EFCreateError(path);
    temp.keep();
}

void writePicture(const Picture& picture, const std::string& path) {
    const Surface* surface = picture.surface();
    if (!surface) return;
    writeFileAtomically(path, encodeBmp(*surface));
}

}  // namespace kestrune
