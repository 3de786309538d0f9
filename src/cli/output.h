// Where the renderer writes its picture: a file, or standard output for "-".
// The form and its encoding are src/picture/'s (picture_format.h).
#pragma once

#include <string>
#include <vector>

#include "picture/picture_file.h"
#include "picture/picture_format.h"
#include "render/surface/picture.h"

namespace kestrune {

// Writes the picture in that form: to standard output for "-", else to the
// file out names (links followed, devices written in place; see
// writeFileAtomically). Nothing when the picture is empty. A FileError when
// it cannot; texts go into a form that carries them.
// With a batch, a file is added to it instead (FileBatch: durable once the
// batch is committed).
void writeOutput(const Picture& picture, const std::string& out, PictureFormat format,
                 const std::vector<TextChunk>& texts, FileBatch* batch = nullptr,
                 const PictureOptions& options = {});

}  // namespace kestrune
