// The PNG form of the picture, encoded into memory (png_encoder.cpp), and
// the text chunks that let a figure carry the parameters it was drawn from.
//
// Writes RGB of any width and height, 8 or 16 bits per sample, no alpha, no
// gamma or time chunks (the same picture always gives the same bytes), a
// pHYs chunk only when a resolution is asked for. Text chunks are tEXt when
// the text is ASCII and uncompressed iTXt (UTF-8) otherwise. Reads, with
// libpng, from any PNG within the limits of picture/limits.h (its sides,
// its text chunks' sizes); a PNG over them is a PngReadError that names the
// limit. A compressed text chunk that would inflate past its limit is
// dropped.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "picture/picture_format.h"
#include "picture/rgb_rows.h"
#include "render/surface/surface.h"

namespace kestrune {

// A PNG that libpng could not read, with libpng's own reason.
class PngReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PngOptions {
    std::uint32_t dpi = 0;  // pixels per inch written as pHYs; 0 writes none
    bool srgb = true;       // an sRGB chunk: the samples are sRGB-encoded
};

// The PNG of those rows and texts. EWriteError for a text chunk that cannot
// be written (a keyword of other than 1 to 79 printable Latin-1 characters,
// or with a leading, trailing or double blank; a text holding a NUL byte).
std::vector<std::uint8_t> encodePng(const RgbRows& rows, const std::vector<TextChunk>& texts,
                                    const PngOptions& options = {});

// The PNG's encoder in the format table (picture_format.h): the surface's
// 512 × 512 rows.
std::vector<std::uint8_t> encodePng(const Surface& surface, const std::vector<TextChunk>& texts,
                                    const PngOptions& options = {});

bool hasPngSignature(std::string_view bytes);

// Rows decoded from a PNG, as rgb_rows.h lays them out.
struct DecodedRows {
    std::uint32_t width = 0, height = 0;
    int depth = 8;
    std::vector<std::uint8_t> bytes;

    RgbRows rows() const { return {width, height, depth, bytes}; }
};

// The pixels of a PNG, decoded by libpng: a 16-bit RGB PNG's rows as it
// stores them (samples big-endian), any other PNG's as 8-bit RGB.
// PngReadError for one libpng cannot read or over the readers' limits.
DecodedRows decodePngRows(std::string_view bytes);

// Every tEXt, zTXt and iTXt chunk of the PNG in file order, texts as UTF-8.
std::vector<TextChunk> readPngTexts(std::string_view bytes);

}  // namespace kestrune
