#include "record/params.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "picture/bmp.h"
#include "record/keys.h"
#include "record/shown_text.h"

namespace kestrune {

namespace {

// Applies one KEY=TEXT pair; std::invalid_argument says what is wrong with it.
void apply(Params& params, std::string_view name, std::string_view value) {
    const Key key = parseKey(name, KeySet::FileKeys);
    switch (key.kind) {
        case KeyKind::Field: params.texts[key.field] = std::string(value); return;
        case KeyKind::Type: params.spiralType = selection(name, value, 1); return;
        case KeyKind::Mask: params.regionMask = selection(name, value, 2); return;
        case KeyKind::Draws: params.draws = parseDraws(value); return;
    }
}

// What a byte starts: the length of its sequence and its bits of the code
// point; length 0 for a byte that starts none (a continuation byte, C0, C1,
// F5 … FF).
struct Lead {
    std::size_t length;
    std::uint32_t bits;
};

Lead leadOf(unsigned char c) {
    if (c < 0x80) return {1, c};
    if (c >= 0xC2 && c <= 0xDF) return {2, c & 0x1Fu};
    if (c >= 0xE0 && c <= 0xEF) return {3, c & 0x0Fu};
    if (c >= 0xF0 && c <= 0xF4) return {4, c & 0x07u};
    return {0, 0};
}

// The length of the well-formed sequence s starts with, or 0: no overlong
// forms, surrogates or code points past U+10FFFF.
std::size_t sequenceLength(std::string_view s) {
    const Lead lead = leadOf(static_cast<unsigned char>(s[0]));
    if (lead.length == 0 || s.size() < lead.length) return 0;
    std::uint32_t cp = lead.bits;
    for (std::size_t j = 1; j < lead.length; ++j) {
        const auto d = static_cast<unsigned char>(s[j]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3Fu);
    }
    const bool overlong = (lead.length == 3 && cp < 0x800) || (lead.length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return lead.length;
}

bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t length = sequenceLength(s.substr(i));
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// The chunks a PNG of ours holds: fields as "EditN" (no aliases, which
// another program's keywords could look like), the selections and draws.
bool isParamsKeyword(std::string_view keyword) {
    if (keyword == "type" || keyword == "mask" || keyword == "draws") return true;
    return keyword.size() > 4 && keyword.substr(0, 4) == "Edit" &&
           keyword.find_first_not_of("0123456789", 4) == std::string_view::npos;
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

std::string tooLarge(const std::string& fileName) {
    return fileName + ": larger than " + std::to_string(kMaxParamsBytes >> 20) +
           " MiB, which no parameter file is";
}

}  // namespace

int selection(std::string_view key, std::string_view value, int last) {
    if (value.size() == 1 && value[0] >= '0' && value[0] <= '0' + last) return value[0] - '0';
    throw std::invalid_argument(std::string(key) + " takes 0 to " + std::to_string(last) + ", not '" +
                                std::string(value) + "'");
}

void Params::applyTo(PanelTexts& panel, int& type, int& mask) const {
    for (const auto& [n, text] : texts) panel.setText(n, text);
    if (spiralType) type = *spiralType;
    if (regionMask) mask = *regionMask;
}

void Params::applyTo(Record& record) const {
    applyTo(record.panel, record.spiralType, record.regionMask);
    if (draws) record.draws = *draws;
}

Params parseParamsText(std::string_view bytes, const std::string& fileName) {
    if (bytes.size() > kMaxParamsBytes) throw ParamsError(tooLarge(fileName));
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    Params params;
    int lineNumber = 0;
    while (!bytes.empty()) {
        ++lineNumber;
        const auto end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        const std::string where = fileName + ":" + std::to_string(lineNumber) + ": ";
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            throw ParamsError(where + "a line needs KEY=TEXT, not '" + shownText(line, 80) + "'");
        }
        try {
            apply(params, line.substr(0, eq), line.substr(eq + 1));
        } catch (const std::invalid_argument& e) {
            throw ParamsError(where + e.what());
        }
    }
    return params;
}

Params parsePngParams(std::string_view bytes, const std::string& fileName) {
    if (bytes.size() > kMaxParamsBytes) throw ParamsError(tooLarge(fileName));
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
        if (!isParamsKeyword(chunk.keyword) || (chunk.keyword == "draws" && !isRecord)) continue;
        carriesParams = true;
        try {
            apply(params, chunk.keyword, chunk.text);
        } catch (const std::invalid_argument& e) {
            throw ParamsError(fileName + ": text chunk '" + shownText(chunk.keyword, 80) + "': " + e.what());
        }
    }
    if (!carriesParams) throw ParamsError(fileName + ": the PNG carries no parameters");
    if (isRecord && !params.draws) throw ParamsError(fileName + ": the record in the PNG has no draws");
    return params;
}

Params parseParams(std::string_view bytes, const std::string& fileName) {
    if (bytes.starts_with("BM") && decodeBmpRgb(bytes)) {
        throw ParamsError(fileName +
                          ": a BMP carries no parameters; a record (--record) or a PNG written by "
                          "kestrune-render or Figure.save does");
    }
    return hasPngSignature(bytes) ? parsePngParams(bytes, fileName) : parseParamsText(bytes, fileName);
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
            if (bytes.size() > kMaxParamsBytes) throw ParamsError(tooLarge(path));
        }
        ok = !std::ferror(file.get());
    }
    if (!ok) throw ParamsError(path + ": cannot be read: " + std::strerror(errno));
    return parseParams(bytes, path);
}

std::vector<TextChunk> paramEntries(const PanelTexts& panel, int spiralType, int regionMask) {
    std::vector<TextChunk> entries;
    for (int n = 1; n <= kFieldCount; ++n) entries.push_back({"Edit" + std::to_string(n), panel.text(n)});
    entries.push_back({"type", std::to_string(spiralType)});
    entries.push_back({"mask", std::to_string(regionMask)});
    return entries;
}

std::string formatParams(const std::vector<TextChunk>& entries) {
    std::string out;
    for (const TextChunk& e : entries) out += e.keyword + "=" + e.text + "\n";
    return out;
}

std::optional<std::string> uncarriable(std::string_view text, Carrier carrier) {
    if (text.find_first_of("\n\r") != std::string_view::npos) return "holds a line break";
    if (text.size() > kMaxCarriedText)
        return "is longer than " + std::to_string(kMaxCarriedText >> 20) + " MiB";
    if (carrier == Carrier::Png) {
        if (text.find('\0') != std::string_view::npos) return "holds a NUL byte";
        if (!validUtf8(text)) return "is not UTF-8";
    }
    return std::nullopt;
}

std::optional<std::string> uncarriableField(const PanelTexts& panel, Carrier carrier) {
    for (int n = 1; n <= kFieldCount; ++n) {
        if (const auto why = uncarriable(panel.text(n), carrier)) {
            return "Edit" + std::to_string(n) + "'s text " + *why;
        }
    }
    return std::nullopt;
}

}  // namespace kestrune
