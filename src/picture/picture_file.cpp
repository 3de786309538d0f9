#include "picture/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "picture/file_target.h"

namespace kestrune {

namespace {

// SIGPIPE held back on this thread while it writes, so that a reader that
// goes away makes a write error (EPIPE) instead of ending the program.
class PipeSignalHeld {
public:
    PipeSignalHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
    }
    ~PipeSignalHeld() {
        if (!wasPending_) {  // drop the signal our own writes raised
            const timespec now{};
            while (sigtimedwait(&pipe_, nullptr, &now) > 0) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t pipe_{}, saved_{};
    bool wasPending_ = false;
};

// A file written beside the one it will replace, under the name
// leftoverName gives. While it lives it holds a lock on its first byte,
// which tells a later run that it is not left over: one in use is never
// taken for debris (removeLeftover).
class TempFile {
public:
    // A new file beside target; a failure is a creation error naming path.
    TempFile(const std::string& target, const std::string& path)
        : name_(target + std::string(kLeftoverMark) + "XXXXXX") {
        fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
        if (fd_ < 0) throw EFCreateError(path, errno);
        struct flock first {};
        first.l_type = F_WRLCK;
        first.l_whence = SEEK_SET;
        first.l_len = 1;
        // The lock is the open file's: a second descriptor of it keeps it
        // while the first is closed (that close reports the write's errors).
        holder_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (holder_ >= 0) ::fcntl(holder_, F_OFD_SETLK, &first);
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(name_.c_str());
        if (holder_ >= 0) ::close(holder_);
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
    int holder_ = -1;
    bool kept_ = false;
};

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The replaced file's permissions and, where the system lets us, its owner;
// a new file's usual permissions.
void takeOver(int fd, const FileTarget& target) {
    if (target.kind != FileTarget::Kind::Regular) {
        ::fchmod(fd, newFileMode());
        return;
    }
    if (target.owner != ::geteuid() || target.group != ::getegid()) {
        [[maybe_unused]] const int ignored = ::fchown(fd, target.owner, target.group);
    }
    ::fchmod(fd, target.mode & 07777);
}

// The file that will replace the target, written beside it, not yet flushed.
std::unique_ptr<TempFile> replacement(const std::string& path, const FileTarget& target,
                                      std::span<const std::uint8_t> bytes) {
    if (target.kind == FileTarget::Kind::Regular && ::access(target.path.c_str(), W_OK) != 0) {
        throw EFCreateError(path, errno);  // a read-only file stays as it is
    }
    if (::access(folderOf(target.path).c_str(), W_OK | X_OK) != 0) throw EFCreateError(path, errno);

    auto temp = std::make_unique<TempFile>(target.path, path);
    writeAllTo(temp->fd(), bytes, path);
    takeOver(temp->fd(), target);
    return temp;
}

void replace(const std::string& path, const FileTarget& target, std::span<const std::uint8_t> bytes) {
    const auto temp = replacement(path, target, bytes);
    // The picture is saved files' only copy: make it durable before it
    // replaces anything.
    if (::fsync(temp->fd()) != 0 || !temp->close()) throw EWriteError(path, errno);
    if (::rename(temp->name().c_str(), target.path.c_str()) != 0) throw EFCreateError(path, errno);
    temp->keep();
}

// The folder's entries made durable (the renames into it).
void syncFolder(const std::string& folder, const std::string& path) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw EWriteError(path, errno);
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!synced) throw EWriteError(path, error);
}

// The target opened to be written in place. A regular file here is a
// descriptor's (/dev/stdout >> log): added to, as a write to the descriptor
// would; a device or FIFO is written from its start.
int openInPlace(const std::string& path, const FileTarget& target) {
    const int append = S_ISREG(target.mode) ? O_APPEND : 0;
    const int fd = ::open(target.path.c_str(), O_WRONLY | append | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw EFCreateError(path, errno);
    return fd;
}

void writeInPlace(const std::string& path, const FileTarget& target, std::span<const std::uint8_t> bytes) {
    const int fd = openInPlace(path, target);
    try {
        writeAllTo(fd, bytes, path);
        if (S_ISBLK(target.mode) && ::fsync(fd) != 0) throw EWriteError(path, errno);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) throw EWriteError(path, errno);
}

// Where a file's bytes go: an empty name or a folder is a creation error; a
// device, FIFO or descriptor's file is written in place here (nullopt);
// any other name gets a replacement written beside it, for the caller to
// put in place.
std::optional<FileTarget> replacedTarget(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (path.empty()) throw EFCreateError(path, ENOENT);
    FileTarget target = fileTarget(path);
    switch (target.kind) {
        case FileTarget::Kind::Directory: throw EFCreateError(path, EISDIR);
        case FileTarget::Kind::Other: writeInPlace(path, target, bytes); return std::nullopt;
        case FileTarget::Kind::Missing:
        case FileTarget::Kind::Regular: break;
    }
    return target;
}

}  // namespace

struct FileBatch::Staged {
    std::string path;    // as given
    std::string target;  // the name it replaces or creates
    std::unique_ptr<TempFile> temp;
};

FileBatch::FileBatch() = default;
FileBatch::~FileBatch() = default;

std::size_t FileBatch::pending() const { return staged_.size(); }

void FileBatch::drop(std::size_t keep) {
    if (keep < staged_.size())
        staged_.erase(staged_.begin() + static_cast<std::ptrdiff_t>(keep), staged_.end());
}

void FileBatch::add(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (const auto target = replacedTarget(path, bytes))
        staged_.push_back({path, target->path, replacement(path, *target, bytes)});
}

namespace {

// One flush for each file system: syncfs writes out every file on it (and
// reports a write error of any), where an fsync for each file would wait
// for the disk once per file.
template <class Staged>
void flushTogether(const std::vector<Staged>& staged) {
    std::set<dev_t> synced;
    for (const Staged& s : staged) {
        struct stat st {};
        if (::fstat(s.temp->fd(), &st) != 0) throw EWriteError(s.path, errno);
        if (synced.insert(st.st_dev).second && ::syncfs(s.temp->fd()) != 0) throw EWriteError(s.path, errno);
    }
}

// Each flushed file renamed over its name in turn, then the folders synced:
// how many are in place; the error of the one that could not be, if any.
template <class Staged>
std::size_t placeInTurn(const std::vector<Staged>& staged, std::exception_ptr* failure) {
    std::set<std::string> folders;
    std::size_t renamed = 0;
    for (const Staged& s : staged) {
        const bool closed = s.temp->close();
        if (!closed || ::rename(s.temp->name().c_str(), s.target.c_str()) != 0) {
            *failure = closed ? std::make_exception_ptr(EFCreateError(s.path, errno))
                              : std::make_exception_ptr(EWriteError(s.path, errno));
            break;
        }
        s.temp->keep();
        folders.insert(folderOf(s.target));
        ++renamed;
    }
    for (const std::string& folder : folders) syncFolder(folder, staged[renamed - 1].path);
    return renamed;
}

}  // namespace

void FileBatch::commit(std::size_t* placed) {
    if (placed) *placed = 0;
    // Taken out first: whatever is not renamed below is removed on the way out.
    const std::vector<Staged> staged = std::move(staged_);
    staged_.clear();
    flushTogether(staged);
    std::exception_ptr failure;
    const std::size_t renamed = placeInTurn(staged, &failure);
    if (placed) *placed = renamed;
    if (failure) std::rethrow_exception(failure);
}

std::optional<std::string> leftoverTarget(const std::string& name) {
    const auto mark = name.rfind(kLeftoverMark);
    if (mark == std::string::npos || mark == 0 || name.size() != mark + kLeftoverMark.size() + 6)
        return std::nullopt;
    for (std::size_t i = mark + kLeftoverMark.size(); i < name.size(); ++i) {
        if (std::isalnum(static_cast<unsigned char>(name[i])) == 0) return std::nullopt;
    }
    return name.substr(0, mark);
}

namespace {

// How the files this program writes begin: a PNG, a BMP, a record.
bool beginsAsOurs(std::string_view head) {
    for (const std::string_view start : {std::string_view("\x89PNG\r\n\x1a\n", 8), std::string_view("BM"),
                                         std::string_view("# Kestrune record")}) {
        if (start.starts_with(head.substr(0, std::min(head.size(), start.size())))) return true;
    }
    return false;
}

}  // namespace

bool removeLeftover(const std::string& path) {
    if (!leftoverTarget(path.substr(path.find_last_of('/') + 1))) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    char head[17] = {};
    const bool ours =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
        beginsAsOurs(
            {head, static_cast<std::size_t>(std::max<ssize_t>(0, ::pread(fd, head, sizeof head, 0)))});
    struct flock first {};
    first.l_type = F_RDLCK;
    first.l_whence = SEEK_SET;
    first.l_len = 1;
    // Free of every writer's lock: no run is writing it. Where the file
    // system has no locks nothing can tell, and the file stays.
    const bool unused = ours && ::fcntl(fd, F_OFD_SETLK, &first) == 0;
    const bool removed = unused && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

void writeAllTo(int fd, std::span<const std::uint8_t> bytes, const std::string& name) {
    const PipeSignalHeld held;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EWriteError(name, errno);
        if (n == 0) throw EWriteError(name, EIO);
        done += static_cast<std::size_t>(n);
    }
}

void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (const auto target = replacedTarget(path, bytes)) replace(path, *target, bytes);
}

void writePicture(const Surface& surface, const std::string& path, PictureFormat format,
                  const std::vector<TextChunk>& texts) {
    const EncodedPicture encoded(surface, format, texts);
    writeFileAtomically(path, encoded.bytes());
}

void writePicture(const Picture& picture, const std::string& path, PictureFormat format,
                  const std::vector<TextChunk>& texts) {
    if (const Surface* surface = picture.surface()) writePicture(*surface, path, format, texts);
}

}  // namespace kestrune
