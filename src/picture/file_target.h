// Where a write to a path lands: symbolic links followed to the file they
// name, and what kind of thing is there.
#pragma once

#include <sys/types.h>

#include <string>

namespace kestrune {

struct FileTarget {
    enum class Kind {
        Missing,    // nothing there yet: path is the name to create
        Regular,    // a regular file, path its own name (links resolved)
        Directory,  //
        Other,      // written in place through path: a device, FIFO or socket, or a regular
                    // file named as a descriptor's (/dev/stdout) or that no name leads to
    };
    Kind kind = Kind::Missing;
    std::string path;
    mode_t mode = 0;  // of an existing file
    uid_t owner = 0;
    gid_t group = 0;
};

// The target of path. A chain of links that loops or runs too long, or a
// name the system cannot look up, is a creation error naming path.
FileTarget fileTarget(const std::string& path);

// The folder a name is in: "." for a bare name.
std::string folderOf(const std::string& path);

}  // namespace kestrune
