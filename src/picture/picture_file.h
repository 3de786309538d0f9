// Writing the picture to a file, and the file errors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "panel/errors.h"
#include "render/surface.h"

namespace kestrune {

class EFCreateError : public Exception {
public:
    explicit EFCreateError(const std::string& path) : Exception("ファイル " + path + " を作成できません") {}
};

class EWriteError : public Exception {
public:
    EWriteError() : Exception("ストリームへの書き込みエラー") {}
};

// Writes bytes to path so that the file is replaced only once every byte is
// written: a temporary file in the same folder, flushed, then renamed over
// the target. A failed write leaves an earlier file untouched and no
// temporary behind.
void writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The picture write: nothing at all when the picture is empty (no draw has
// started), else the BMP under path.
void writePicture(const Picture& picture, const std::string& path);

}  // namespace kestrune
