// Checking a figure's file against itself: a record (or a PNG, which
// carries one) names the SHA-256 of the pixels its draws made. Remaking the
// figure from the record, and for a PNG decoding its pixels too, shows
// whether the record, the pixels or the checksum was changed since.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "record/record.h"

namespace kestrune {

struct Verdict {
    enum class Kind { Ok, Differs, NoChecksum, Unreadable };
    Kind kind = Kind::Ok;
    // "ok", "differs: …" naming which of the three disagree, "no checksum",
    // or "cannot be read: …".
    std::string text;
    // The SHA-256s compared: carried by the file, of the figure its record
    // makes, of its decoded pixels (a PNG's); "" where there is none.
    std::string carried, remade, decoded;
};

// The kind in one word, as verdicts begin and Python's Verification.kind
// gives it: "ok", "differs", "no checksum", "unreadable" (whose text says
// "cannot be read").
std::string_view kindWord(Verdict::Kind kind);

// The file at path, checked.
Verdict verifyFigureFile(const std::string& path);

// Whether the file at path is a figure's as it is written for this record:
// a PNG that carries exactly this record (the keys --params reads back),
// names sha256 and decodes to pixels of that SHA-256; a BMP whose pixels
// are those; a record file holding exactly this record and naming sha256.
// What a resumed sweep takes as done, without drawing the figure again.
bool fileHoldsFigure(const std::string& path, const Record& record, const std::string& sha256);

// The pixels' SHA-256 a record's text or a PNG's chunks carry, if any.
std::optional<std::string> carriedSha256(std::string_view bytes);

// The same for the file at path; nullopt also when it cannot be read.
std::optional<std::string> carriedSha256Of(const std::string& path);

}  // namespace kestrune
