#include "picture/file_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "picture/picture_file.h"

namespace kestrune {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one lookup

// What the link points to; a creation error naming path where it cannot be read.
std::string linkText(const std::string& link, const std::string& path) {
    std::string text(PATH_MAX, '\0');
    const ssize_t n = ::readlink(link.c_str(), text.data(), text.size());
    if (n < 0) throw EFCreateError(path, errno);
    if (static_cast<std::size_t>(n) >= text.size()) throw EFCreateError(path, ENAMETOOLONG);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// Follows the chain of links that starts at path: the first name on it for
// which stop holds, else the name it ends in (no link, or nothing at all).
template <class Stop>
std::string alongLinks(const std::string& path, Stop&& stop) {
    std::string current = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        if (stop(current)) return current;
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        const std::string next = linkText(current, path);
        current = next.front() == '/' ? next : folderOf(current) + "/" + next;
    }
    throw EFCreateError(path, ELOOP);
}

using RealPath = std::unique_ptr<char, decltype(&std::free)>;

RealPath realPath(const std::string& path) { return RealPath(::realpath(path.c_str(), nullptr), &std::free); }

bool inProc(const std::string& name) {
    const RealPath folder = realPath(folderOf(name));
    return folder && std::string_view(folder.get()).starts_with("/proc/");
}

// Whether path names a descriptor's open file (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N): such a name stands for what the descriptor writes to.
bool namesAnOpenFile(const std::string& path) { return inProc(alongLinks(path, inProc)); }

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A regular file by its own name, so that its replacement is made in its
// own folder. One named as a descriptor's open file, or one no name leads
// to any more (deleted while still open), is written in place instead.
FileTarget regularFile(const std::string& path, const struct stat& st) {
    FileTarget target{FileTarget::Kind::Other, path, st.st_mode, st.st_uid, st.st_gid};
    if (namesAnOpenFile(path)) return target;
    const RealPath real = realPath(path);
    struct stat again {};
    if (real && ::stat(real.get(), &again) == 0 && sameFile(st, again)) {
        target.kind = FileTarget::Kind::Regular;
        target.path = real.get();
    }
    return target;
}

}  // namespace

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

FileTarget fileTarget(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) throw EFCreateError(path, errno);
        // A dangling link creates the file it names.
        return {FileTarget::Kind::Missing, alongLinks(path, [](const std::string&) { return false; })};
    }
    if (S_ISREG(st.st_mode)) return regularFile(path, st);
    const auto kind = S_ISDIR(st.st_mode) ? FileTarget::Kind::Directory : FileTarget::Kind::Other;
    return {kind, path, st.st_mode, st.st_uid, st.st_gid};
}

}  // namespace kestrune
