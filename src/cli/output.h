// Where and in which form the renderer writes its picture.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/png.h"
#include "render/picture.h"

namespace kestrune {

enum class PictureFormat { Bmp, Png };

// "bmp" or "png"; nullopt for anything else.
std::optional<PictureFormat> formatNamed(std::string_view name);

// The format chosen, else the name's: PNG when it ends in ".png" in any
// case, otherwise BMP ("-", standard output, included).
PictureFormat formatFor(const std::string& out, std::optional<PictureFormat> chosen);

// Writes the picture in that form: to standard output for "-", else to the
// file out names (links followed, devices written in place; see
// writeFileAtomically). Nothing when the picture is empty. A FileError when
// it cannot; texts go into a PNG's text chunks.
void writeOutput(const Picture& picture, const std::string& out, PictureFormat format,
                 const std::vector<TextChunk>& texts);

}  // namespace kestrune
