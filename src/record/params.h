// Parameter files: a panel's texts, the two selections and, in a record, the
// draws, as lines of KEY=TEXT; the form `kestrune-render --panel` prints and
// `--params` reads.
//
//   Edit1=10000          the text of field 1: every byte after the first "="
//   k1=500               a field by its alias (keys.h); printed as "EditN"
//   ...
//   type=0               spiral type, 0 or 1
//   mask=1               region mask, 0, 1 or 2
//   draws=k phi          a record's draws (record.h), replayed by --params
//   size=960             a record's sampling (size, supersample, average,
//   ppd=48                 depth), visual angle (ppd, deg) and PNG's pixels
//                          per inch (dpi), each only where it was given
//
// UTF-8, lines ended by LF (a CR before the LF is part of the line end, so
// files edited with CRLF line ends read the same; a UTF-8 byte order mark at
// the start is skipped). Lines starting with "#" and empty lines are
// ignored; every key is optional and lines apply in order. Field texts are
// kept byte for byte and not checked: the draws check them. A text holding
// a line feed or a carriage return has no line form, so such a panel is not
// printed at all.
//
// A PNG written by kestrune-render carries the same keys as text chunks,
// fields as "EditN" only. One with a "record" chunk is a record: its fields
// are the panel before the draws and its "draws" chunk is read. An older
// one, without it, carries the panel after its draws: its fields are read
// and its "draws" chunk (what ran, for the reader) is not.
//
// Every reader takes bytes from anywhere: the result is Params or a
// ParamsError naming the file, at a cost bounded by kMaxParamsBytes. The
// readers are one file each: the type itself and the writing
// (params.cpp), the text form (params_text.cpp), a PNG's chunks
// (params_png.cpp) and the file (params_file.cpp); what a file can carry
// is carriable.h.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "panel/panel.h"
#include "picture/picture_format.h"
#include "record/record.h"

namespace kestrune {

// No parameter file or record is larger; a PNG may be as large as the
// largest the renderer writes (kMaxPngFileBytes, picture/limits.h).
inline constexpr std::size_t kMaxParamsBytes = 64u << 20;

// The largest file whose bytes begin so: a PNG's limit or a text's.
std::size_t maxParamsFileBytes(std::string_view start);

// What a parameter file sets. A key the file leaves out changes nothing.
struct Params {
    std::map<int, std::string> texts;  // field number -> text
    std::optional<int> spiralType;
    std::optional<int> regionMask;
    std::optional<std::vector<std::string>> draws;  // set by a record
    // A record's sampling, each part where the file sets it, its visual
    // angle (the decimals as written) and its PNG's pixels per inch.
    std::optional<int> size, supersample, depth;
    std::optional<Averaging> averaging;
    std::optional<std::string> ppd, deg;
    std::optional<std::uint32_t> dpi;

    // One KEY=TEXT setting (keys.h names the keys); std::invalid_argument
    // says what is wrong with it.
    void set(std::string_view key, std::string_view text);
    // Once every line is set: size, ppd and deg agree (any two give the
    // third, and ppd or deg alone go with the size or the window's 512),
    // and size is then the figure's; std::invalid_argument otherwise.
    void checkSize();
    void applyTo(PanelTexts& panel, int& spiralType, int& regionMask) const;
    // The same, and the draws and sampling when the file sets them; a
    // record (a file with draws) gives its whole figure, the window's
    // sampling where it leaves a key out.
    void applyTo(Record& record) const;
};

// A malformed parameter file; what() names the file and the line (or chunk).
class ParamsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // A file larger than maxParamsFileBytes allows.
    static ParamsError tooLarge(const std::string& fileName, std::size_t limit = kMaxParamsBytes);
};

// A selection's value: one digit from 0 to last, else std::invalid_argument
// naming key ("type takes 0 to 1, not '2'").
int selection(std::string_view key, std::string_view value, int last);

// The lines of a parameter file, read from the file's bytes; fileName only
// names the file in errors.
Params parseParamsText(std::string_view bytes, const std::string& fileName);

// The parameters a PNG carries in its text chunks.
Params parsePngParams(std::string_view bytes, const std::string& fileName);

// Whether a file's name says it is a PNG (it ends in .png, in any case).
bool namesAPng(std::string_view fileName);

// Either of the two, by the PNG signature; a file whose name says PNG but
// whose bytes do not is "FILE: not a PNG".
Params parseParams(std::string_view bytes, const std::string& fileName);

// The record bytes carry (the window's figure where they leave a part
// out), or nullopt when they do not read.
std::optional<Record> readRecord(std::string_view bytes, const std::string& fileName);

// Reads the file at path (a regular file, a pipe or a device alike) and
// parses it.
Params readParamsFile(const std::string& path);

// The key/text pairs of a panel in file order: Edit1 ... Edit37, type, mask.
std::vector<TextChunk> paramEntries(const PanelTexts& panel, int spiralType, int regionMask);

// The text form of those pairs, one KEY=TEXT line each.
std::string formatParams(const std::vector<TextChunk>& entries);

}  // namespace kestrune
