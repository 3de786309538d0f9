#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "picture/bmp.h"
#include "picture/png.h"
#include "record/params.h"

namespace kestrune {

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

bool namesAPng(std::string_view fileName) { return formatOfFileName(fileName) == PictureFormat::Png; }

Params parseParams(std::string_view bytes, const std::string& fileName) {
    if (bytes.starts_with("BM") && decodeBmpRgb(bytes)) {
        throw ParamsError(fileName +
                          ": a BMP carries no parameters; a record (--record) or a PNG written by "
                          "kestrune-render or Figure.save does");
    }
    if (hasPngSignature(bytes)) return parsePngParams(bytes, fileName);
    // A file named as a PNG is one, or nothing to read parameters from: an
    // empty or cut-off file, or text, is never read as a parameter file.
    if (namesAPng(fileName)) throw ParamsError(fileName + ": not a PNG");
    return parseParamsText(bytes, fileName);
}

std::optional<Record> readRecord(std::string_view bytes, const std::string& fileName) {
    try {
        Record record;
        parseParams(bytes, fileName).applyTo(record);
        return record;
    } catch (const ParamsError&) {
        return std::nullopt;
    }
}

Params readParamsFile(const std::string& path) {
    std::string bytes;
    const std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    bool ok = file != nullptr;
    if (ok) {
        std::vector<char> buffer(65536);
        while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file.get())) {
            bytes.append(buffer.data(), n);
            // A device that never ends (/dev/zero) is refused, not read on.
            if (const std::size_t limit = maxParamsFileBytes(bytes); bytes.size() > limit)
                throw ParamsError::tooLarge(path, limit);
        }
        ok = !std::ferror(file.get());
    }
    if (!ok) throw ParamsError(path + ": cannot be read: " + std::strerror(errno));
    return parseParams(bytes, path);
}

}  // namespace kestrune
