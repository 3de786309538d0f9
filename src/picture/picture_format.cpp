/*
 * Maps picture formats to encoders through one constant table, which the lookups by value, name
 * and file extension all scan in order. EncodedPicture finds its format's entry and calls the
 * encoder through the function pointer there. The small adapters above the table give both
 * encoders that one signature. The resulting bytes are a view into buffers the caller supplies, so
 * they last only as long as those buffers.
 */
#include "picture/picture_format.h"

#include <algorithm>
#include <stdexcept>

#include "picture/bmp.h"
#include "picture/png.h"

namespace kestrune {

namespace {

std::span<const std::uint8_t> bmp(const Surface& surface, const std::vector<TextChunk>&,
                                  const PictureOptions&, Scratch& scratch, std::vector<std::uint8_t>& owned) {
    return encodeBmp(surface, scratch, owned);
}

std::span<const std::uint8_t> png(const Surface& surface, const std::vector<TextChunk>& texts,
                                  const PictureOptions& options, Scratch&, std::vector<std::uint8_t>& owned) {
    // Moved into the caller's vector first, since a span over the returned temporary would dangle.
    owned = encodePng(surface, texts, {options.dpi, options.srgb});
    return owned;
}

// clang-format off
constexpr PictureFormatInfo kFormats[] = {
    {PictureFormat::Bmp, "bmp", ".bmp", false, bmp},
    {PictureFormat::Png, "png", ".png", true,  png},
};
// clang-format on

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the name is lowered, so extensions in the table must be lower case: "A.PNG" matches ".png".
// The size test comes first to keep the iterator arithmetic inside the name.
bool endsIn(std::string_view name, std::string_view extension) {
    return name.size() >= extension.size() &&
           std::equal(extension.begin(), extension.end(),
                      name.end() - static_cast<std::ptrdiff_t>(extension.size()),
                      [](char e, char c) { return e == lower(c); });
}

}  // namespace

std::span<const PictureFormatInfo> pictureFormats() { return kFormats; }

const PictureFormatInfo& formatInfo(PictureFormat format) {
    for (const PictureFormatInfo& f : kFormats) {
        if (f.format == format) return f;
    }
    throw std::out_of_range("no such picture format");
}

// Case matters here, unlike in file names: "PNG" gives nullopt.
std::optional<PictureFormat> formatNamed(std::string_view name) {
    for (const PictureFormatInfo& f : kFormats) {
        if (f.name == name) return f.format;
    }
    return std::nullopt;
}

std::string formatNames(std::string_view separator, std::string_view last) {
    std::string out;
    for (std::size_t i = 0; i < std::size(kFormats); ++i) {
        // With two formats the only join, at i = 1, is already the final one, so last is used and
        // separator never appears.
        if (i > 0) out += i + 1 == std::size(kFormats) ? last : separator;
        out += kFormats[i].name;
    }
    return out;
}

std::optional<PictureFormat> formatOfFileName(std::string_view fileName) {
    for (const PictureFormatInfo& f : kFormats) {
        if (endsIn(fileName, f.extension)) return f.format;
    }
    return std::nullopt;
}

PictureFormat formatFor(std::string_view fileName, std::optional<PictureFormat> chosen) {
    return chosen.value_or(formatOfFileName(fileName).value_or(PictureFormat::Bmp));
}

// The encoder writes into scratch_ and owned_ during initialisation, so both must stay declared
// before bytes_. An unknown format throws before any encoding.
EncodedPicture::EncodedPicture(const Surface& surface, PictureFormat format,
                               const std::vector<TextChunk>& texts, const PictureOptions& options)
    : bytes_(formatInfo(format).encode(surface, texts, options, scratch_, owned_)) {}

std::vector<std::uint8_t> encodePicture(const Surface& surface, PictureFormat format,
                                        const std::vector<TextChunk>& texts) {
    const EncodedPicture encoded(surface, format, texts);
    // Copied because the view dies with the local encoded.
    return {encoded.bytes().begin(), encoded.bytes().end()};
}

}  // namespace kestrune
