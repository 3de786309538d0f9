// The forms a picture file takes, in one table: each form's name (as
// `--format` and Python's `format=` take it), the file-name extension that
// chooses it, whether it carries the figure's record, and its encoder. A new
// form is one entry in picture_format.cpp and its encoder beside bmp.cpp and
// png.cpp; the renderer, its sweeps, the window and the Python module all
// encode through encodePicture.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/pass/workspace.h"
#include "render/surface/surface.h"

namespace kestrune {

enum class PictureFormat { Bmp, Png };

// A text a picture file carries beside its pixels (a PNG's text chunk).
struct TextChunk {
    std::string keyword;  // 1 to 79 printable Latin-1 characters
    std::string text;     // UTF-8, no NUL byte
};

// What a form may record beside the pixels, where it can.
struct PictureOptions {
    std::uint32_t dpi = 0;  // the physical size as pixels per inch (a PNG's pHYs); 0 for none
    bool srgb = true;       // the samples are sRGB-encoded colours (a PNG's sRGB chunk)
};

struct PictureFormatInfo {
    PictureFormat format;
    std::string_view name;       // "bmp"
    std::string_view extension;  // ".bmp": a file name ending in it (any case) chooses the form
    bool carriesTexts;           // whether the figure's record goes into the file
    // The file's bytes, laid out in scratch (the draws' workspace) or in owned.
    std::span<const std::uint8_t> (*encode)(const Surface& surface, const std::vector<TextChunk>& texts,
                                            const PictureOptions& options, Scratch& scratch,
                                            std::vector<std::uint8_t>& owned);
};

// Every form, the window's (BMP) first.
std::span<const PictureFormatInfo> pictureFormats();
const PictureFormatInfo& formatInfo(PictureFormat format);

// The form of that name; nullopt for none.
std::optional<PictureFormat> formatNamed(std::string_view name);

// The forms' names joined: formatNames("|", "|") is "bmp|png",
// formatNames(", ", " or ") "bmp or png".
std::string formatNames(std::string_view separator, std::string_view last);

// The form whose extension the file name ends in (in any case); nullopt
// for a name that ends in none.
std::optional<PictureFormat> formatOfFileName(std::string_view fileName);

// The form chosen, else the file name's, else the window's BMP ("-",
// standard output, included).
PictureFormat formatFor(std::string_view fileName, std::optional<PictureFormat> chosen = std::nullopt);

// A picture file's bytes, held while this lives. texts go into a form that
// carries them and are left out of one that does not.
class EncodedPicture {
public:
    EncodedPicture(const Surface& surface, PictureFormat format, const std::vector<TextChunk>& texts = {},
                   const PictureOptions& options = {});
    EncodedPicture(const EncodedPicture&) = delete;
    EncodedPicture& operator=(const EncodedPicture&) = delete;

    std::span<const std::uint8_t> bytes() const { return bytes_; }

private:
    Scratch scratch_;
    std::vector<std::uint8_t> owned_;
    std::span<const std::uint8_t> bytes_;
};

// The same bytes in an array of their own.
std::vector<std::uint8_t> encodePicture(const Surface& surface, PictureFormat format,
                                        const std::vector<TextChunk>& texts = {});

}  // namespace kestrune
