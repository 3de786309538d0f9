#include "picture/limits.h"
#include "picture/png.h"
#include "record/params.h"
#include "record/shown_text.h"

namespace kestrune {

namespace {

// The chunks a PNG of ours holds: fields as "EditN" (no aliases, which
// another program's keywords could look like), the selections and draws.
bool isParamsKeyword(std::string_view keyword) {
    if (keyword == "type" || keyword == "mask" || keyword == "draws") return true;
    return keyword.size() > 4 && keyword.substr(0, 4) == "Edit" &&
           keyword.find_first_not_of("0123456789", 4) == std::string_view::npos;
}

bool isSamplingKeyword(std::string_view keyword) {
    return keyword == "size" || keyword == "supersample" || keyword == "average" || keyword == "depth" ||
           keyword == "ppd" || keyword == "deg" || keyword == "dpi";
}

// Whether the chunk sets a parameter. A record's draws and sampling count
// only in a record: "size" or "depth" is a keyword any program might write.
bool setsParams(std::string_view keyword, bool isRecord) {
    if (isRecord) return isParamsKeyword(keyword) || isSamplingKeyword(keyword);
    return isParamsKeyword(keyword) && keyword != "draws";
}

}  // namespace

Params parsePngParams(std::string_view bytes, const std::string& fileName) {
    if (bytes.size() > kMaxPngFileBytes) throw ParamsError::tooLarge(fileName, kMaxPngFileBytes);
    std::vector<TextChunk> chunks;
    try {
        chunks = readPngTexts(bytes);
    } catch (const PngReadError& e) {
        throw ParamsError(fileName + ": not a readable PNG: " + e.what());
    }
    bool isRecord = false;
    for (const TextChunk& chunk : chunks) isRecord = isRecord || chunk.keyword == "record";
    Params params;
    bool carriesParams = false;
    for (const TextChunk& chunk : chunks) {
        // A PNG may carry other texts (a title, the software that wrote it),
        // and an older one the draws that ran after its panel.
        if (!setsParams(chunk.keyword, isRecord)) continue;
        carriesParams = true;
        try {
            params.set(chunk.keyword, chunk.text);
        } catch (const std::invalid_argument& e) {
            throw ParamsError(fileName + ": text chunk '" + shownText(chunk.keyword, 80) + "': " + e.what());
        }
    }
    if (!carriesParams) throw ParamsError(fileName + ": the PNG carries no parameters");
    try {
        params.checkSize();
    } catch (const std::invalid_argument& e) {
        throw ParamsError(fileName + ": the record in the PNG: " + e.what());
    }
    if (isRecord && !params.draws) throw ParamsError(fileName + ": the record in the PNG has no draws");
    return params;
}

}  // namespace kestrune
