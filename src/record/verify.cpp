#include "record/verify.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "picture/bmp.h"
#include "picture/png.h"
#include "record/figure.h"
#include "record/params.h"
#include "record/pixel_hash.h"

namespace kestrune {

namespace {

constexpr std::string_view kShaComment = "# SHA-256 of the pixels: ";
constexpr std::string_view kShaChunk = "pixels SHA-256";

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// The file's bytes, at most maxParamsFileBytes and one more; nullopt with
// errno set when it cannot be read.
std::optional<std::string> fileBytes(const std::string& path) {
    const std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    std::string bytes;
    std::vector<char> buffer(65536);
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file.get())) {
        bytes.append(buffer.data(), n);
        if (bytes.size() > maxParamsFileBytes(bytes)) break;
    }
    if (std::ferror(file.get())) return std::nullopt;
    return bytes;
}

// Which of the SHA-256s disagree, in words; "" when they all agree.
std::string disagreement(const std::string& carried, const std::string& remade,
                         const std::optional<std::string>& decoded) {
    if (!decoded) return carried == remade ? "" : "the figure its record makes disagrees with the checksum";
    if (carried == remade && remade == *decoded) return "";
    if (carried == remade) return "the pixels disagree with the checksum and the figure its record makes";
    if (carried == *decoded) return "the figure its record makes disagrees with the checksum and the pixels";
    if (remade == *decoded) return "the checksum disagrees with the pixels and the figure its record makes";
    return "the checksum, the pixels and the figure its record makes all disagree";
}

std::optional<std::string> pngSha256(std::string_view bytes) {
    try {
        bool isRecord = false;
        std::optional<std::string> sha;
        for (const TextChunk& chunk : readPngTexts(bytes)) {
            isRecord = isRecord || chunk.keyword == "record";
            if (chunk.keyword == kShaChunk) sha = chunk.text;
        }
        // An older PNG carries the panel after its draws: no record to remake.
        return isRecord ? sha : std::nullopt;
    } catch (const PngReadError&) {
        return std::nullopt;
    }
}

Verdict checked(const std::string& path, const std::string& bytes, const std::string& carried) {
    Verdict verdict{Verdict::Kind::Differs, "", carried, "", ""};
    Record record;
    try {
        parseParams(bytes, path).applyTo(record);
    } catch (const ParamsError& e) {
        return {Verdict::Kind::Unreadable, std::string("cannot be read: ") + e.what(), carried, "", ""};
    }
    if (record.draws.empty()) record.draws = {"k"};
    verdict.remade = pixelSha256(renderFigure(record).picture);
    std::optional<std::string> decoded;
    if (hasPngSignature(bytes)) {
        try {
            decoded = rgbSha256(decodePngRows(bytes).bytes);
        } catch (const PngReadError& e) {
            decoded = std::string("(") + e.what() + ")";
        }
        verdict.decoded = *decoded;
    }
    const std::string why = disagreement(carried, verdict.remade, decoded);
    verdict.kind = why.empty() ? Verdict::Kind::Ok : Verdict::Kind::Differs;
    verdict.text = std::string(kindWord(verdict.kind)) + (why.empty() ? "" : ": " + why);
    return verdict;
}

}  // namespace

std::string_view kindWord(Verdict::Kind kind) {
    switch (kind) {
        case Verdict::Kind::Ok: return "ok";
        case Verdict::Kind::Differs: return "differs";
        case Verdict::Kind::NoChecksum: return "no checksum";
        case Verdict::Kind::Unreadable: break;
    }
    return "unreadable";
}

std::optional<std::string> carriedSha256(std::string_view bytes) {
    if (hasPngSignature(bytes)) return pngSha256(bytes);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        std::string_view line = bytes.substr(at, end - at);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with(kShaComment)) return std::string(line.substr(kShaComment.size()));
        at = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> carriedSha256Of(const std::string& path) {
    const auto bytes = fileBytes(path);
    return bytes ? carriedSha256(*bytes) : std::nullopt;
}

bool fileHoldsFigure(const std::string& path, const Record& record, const std::string& sha256) {
    const auto bytes = fileBytes(path);
    if (!bytes || sha256.empty() || bytes->size() > maxParamsFileBytes(*bytes)) return false;
    if (!hasPngSignature(*bytes) && bytes->starts_with("BM")) {
        const auto rgb = decodeBmpRgb(*bytes);
        return rgb && rgbSha256(*rgb) == sha256;
    }
    // A record (a PNG without one carries only a panel), exactly this one, naming these pixels.
    if (carriedSha256(*bytes) != sha256) return false;
    const auto carried = readRecord(*bytes, path);
    if (!carried || !sameRecord(*carried, record)) return false;
    if (!hasPngSignature(*bytes)) return true;
    try {
        return rgbSha256(decodePngRows(*bytes).bytes) == sha256;
    } catch (const PngReadError&) {
        return false;
    }
}

Verdict verifyFigureFile(const std::string& path) {
    const auto bytes = fileBytes(path);
    if (!bytes)
        return {Verdict::Kind::Unreadable, std::string("cannot be read: ") + std::strerror(errno), "", "",
                ""};
    if (const std::size_t limit = maxParamsFileBytes(*bytes); bytes->size() > limit) {
        return {Verdict::Kind::Unreadable,
                "cannot be read: larger than " + std::to_string(limit >> 20) + " MiB, the readers' limit", "",
                "", ""};
    }
    if (namesAPng(path) && !hasPngSignature(*bytes))
        return {Verdict::Kind::Unreadable, "cannot be read: not a PNG", "", "", ""};
    if (hasPngSignature(*bytes)) {
        // A PNG that cannot be read says why, a reader's limit included.
        try {
            readPngTexts(*bytes);
        } catch (const PngReadError& e) {
            return {Verdict::Kind::Unreadable, std::string("cannot be read: not a readable PNG: ") + e.what(),
                    "", "", ""};
        }
    }
    // A BMP carries nothing but its pixels.
    const auto carried = bytes->starts_with("BM") ? std::nullopt : carriedSha256(*bytes);
    if (!carried)
        return {Verdict::Kind::NoChecksum, std::string(kindWord(Verdict::Kind::NoChecksum)), "", "", ""};
    return checked(path, *bytes, *carried);
}

}  // namespace kestrune
