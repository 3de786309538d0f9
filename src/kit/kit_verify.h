// Checking a kit: each rung of each figure as --verify checks a PNG (the
// figure its record makes, the SHA-256 it carries, its decoded pixels), and
// the kit's own fields against the file: there, named rungs/<sha256>.png
// by its pixels, its bytes, its size, and its record the figure's with that
// size. A rung that several figures of one record list (duplicate swept
// values) is checked once; one that figures of other records share (a
// swept field the draws do not read) once for each record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// One line's worth: the rung's file (as the kit's folder and its "file"
// give it) and its verdict, "ok", "differs: …" or "cannot be read: …".
struct RungVerdict {
    std::string file;
    std::string text;
    bool ok = false;
};

struct KitVerdict {
    bool readable = false;           // kit.json read and of this form
    std::string text;                // "ok", "differs: 2 of 67 rungs", "cannot be read: …"
    std::vector<RungVerdict> rungs;  // in kit.json's order, each file once for each record
    bool ok() const { return text == "ok"; }
};

// Whether the file is a kit.json (not a record or a PNG): JSON's "{" first.
bool isKitFile(const std::string& path);

KitVerdict verifyKit(const std::string& path);

}  // namespace kestrune
