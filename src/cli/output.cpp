#include "cli/output.h"

#include <unistd.h>

#include "picture/bmp.h"
#include "picture/picture_file.h"

namespace kestrune {

namespace {

bool endsInPng(const std::string& name) {
    if (name.size() < 4) return false;
    std::string suffix = name.substr(name.size() - 4);
    for (char& c : suffix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return suffix == ".png";
}

}  // namespace

std::optional<PictureFormat> formatNamed(std::string_view name) {
    if (name == "bmp") return PictureFormat::Bmp;
    if (name == "png") return PictureFormat::Png;
    return std::nullopt;
}

PictureFormat formatFor(const std::string& out, std::optional<PictureFormat> chosen) {
    if (chosen) return *chosen;
    return out != "-" && endsInPng(out) ? PictureFormat::Png : PictureFormat::Bmp;
}

void writeOutput(const Picture& picture, const std::string& out, PictureFormat format,
                 const std::vector<TextChunk>& texts) {
    const Surface* surface = picture.surface();
    if (!surface) return;
    Scratch scratch;  // the BMP is encoded in the draws' workspace (encodeBmp)
    std::vector<std::uint8_t> png;
    std::span<const std::uint8_t> bytes;
    if (format == PictureFormat::Png) {
        png = encodePng(*surface, texts);
        bytes = png;
    } else {
        bytes = encodeBmp(*surface, scratch);
    }
    if (out == "-") {
        writeAllTo(STDOUT_FILENO, bytes, "standard output");
    } else {
        writeFileAtomically(out, bytes);
    }
}

}  // namespace kestrune
