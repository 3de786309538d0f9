// The PNG writer. libpng can only deflate through zlib, whose compression
// took most of a sweep's time per figure; the chunks are few and simple
// (signature, IHDR, sRGB, pHYs, the texts, IDAT, IEND), so they are laid out here
// and the rows deflated by libdeflate, which was 3 to 10 times faster at
// equal or smaller output on our figures (docs/performance.md).
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "picture/limits.h"
#include "picture/picture_file.h"
#include "picture/png.h"

namespace kestrune {

namespace {

constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
// libdeflate's level 2 on rows filtered Up (each byte less the one above):
// on the k-, phi- and p-based figures the fastest of levels 1 to 6 with the
// None, Sub and Up filters, within 15 % of level 6's size.
constexpr int kDeflateLevel = 2;
constexpr std::uint8_t kFilterUp = 2;
constexpr std::size_t kIdatBytes = std::size_t{1} << 20;
// Rows whose filtered bytes exceed this are deflated by zlib's stream a band
// at a time instead of as one buffer, so that a large figure is not held
// three times over.
constexpr std::size_t kWholeBufferLimit = std::size_t{64} << 20;
constexpr std::uint32_t kBandRows = 64;

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// One chunk: its length, type, data and the CRC of type and data.
void putChunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    put32(out, libdeflate_crc32(0, out.data() + typeAt, out.size() - typeAt));
}

void putChunk(std::vector<std::uint8_t>& out, std::string_view type, std::string_view data) {
    putChunk(out, type, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// 1 to 79 printable Latin-1 characters, no leading, trailing or double space.
bool validKeyword(std::string_view k) {
    const auto printable = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 32 && u <= 126) || u >= 161;
    };
    return !k.empty() && k.size() <= 79 && std::all_of(k.begin(), k.end(), printable) && k.front() != ' ' &&
           k.back() != ' ' && k.find("  ") == std::string_view::npos;
}

// tEXt for ASCII text, else uncompressed iTXt (UTF-8). A text chunk that
// cannot be written is a write error: the PNG could not be written.
void putText(std::vector<std::uint8_t>& out, const TextChunk& t) {
    if (!validKeyword(t.keyword) || t.text.find('\0') != std::string::npos) throw EWriteError();
    std::string data = t.keyword;
    data += '\0';
    if (isAscii(t.text)) {
        putChunk(out, "tEXt", data + t.text);
        return;
    }
    data += std::string_view("\0\0\0\0\0", 4);  // no compression, method 0, no language, no translation
    putChunk(out, "iTXt", data + t.text);
}

void putHeader(std::vector<std::uint8_t>& out, const RgbRows& rows) {
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, rows.width);
    put32(ihdr, rows.height);
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(rows.depth), 2, 0, 0,
                             0});  // RGB; deflate; filter method 0; no interlace
    putChunk(out, "IHDR", ihdr);
}

// The colour space: sRGB, rendered relative colorimetric (intent 1), the
// colours as measured, up to the display's white, which a stimulus wants.
void putSrgb(std::vector<std::uint8_t>& out) {
    constexpr std::uint8_t kRelativeColorimetric = 1;
    putChunk(out, "sRGB", std::span(&kRelativeColorimetric, 1));
}

void putPhysicalSize(std::vector<std::uint8_t>& out, std::uint32_t dpi) {
    const auto perMetre = static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
    std::vector<std::uint8_t> phys;
    put32(phys, perMetre);
    put32(phys, perMetre);
    phys.push_back(1);  // the unit is the metre
    putChunk(out, "pHYs", phys);
}

// Rows first to first + count, filtered Up, into out (count × (1 + rowBytes)).
void filterRows(const RgbRows& rows, std::uint32_t first, std::uint32_t count, std::uint8_t* out) {
    const std::size_t n = rows.rowBytes();
    for (std::uint32_t y = first; y < first + count; ++y) {
        *out++ = kFilterUp;
        const std::uint8_t* row = rows.bytes.data() + y * n;
        if (y == 0) {
            std::copy_n(row, n, out);
        } else {
            const std::uint8_t* above = row - n;
            for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
        }
        out += n;
    }
}

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// The zlib stream of the filtered rows, in one call.
std::vector<std::uint8_t> deflateWhole(const RgbRows& rows) {
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(kDeflateLevel));
    thread_local std::vector<std::uint8_t> filtered;
    if (!compressor) throw std::bad_alloc();
    filtered.resize(rows.height * (1 + rows.rowBytes()));
    filterRows(rows, 0, rows.height, filtered.data());
    std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(compressor.get(), filtered.size()));
    out.resize(
        libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(), out.data(), out.size()));
    return out;
}

// The same through zlib's stream, a band of rows at a time.
std::vector<std::uint8_t> deflateByBands(const RgbRows& rows) {
    z_stream z{};
    if (deflateInit(&z, 1) != Z_OK) throw std::bad_alloc();
    std::vector<std::uint8_t> band(kBandRows * (1 + rows.rowBytes()));
    std::vector<std::uint8_t> out;
    std::array<std::uint8_t, 1 << 16> chunk{};
    for (std::uint32_t y = 0; y < rows.height; y += kBandRows) {
        const std::uint32_t count = std::min(kBandRows, rows.height - y);
        filterRows(rows, y, count, band.data());
        z.next_in = band.data();
        z.avail_in = static_cast<uInt>(count * (1 + rows.rowBytes()));
        const int flush = y + count == rows.height ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = chunk.data();
            z.avail_out = chunk.size();
            deflate(&z, flush);
            out.insert(out.end(), chunk.data(), z.next_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const RgbRows& rows, const std::vector<TextChunk>& texts,
                                    const PngOptions& options) {
    const std::size_t filteredBytes = rows.height * (1 + rows.rowBytes());
    const std::vector<std::uint8_t> idat =
        filteredBytes <= kWholeBufferLimit ? deflateWhole(rows) : deflateByBands(rows);
    std::vector<std::uint8_t> out(kSignature.begin(), kSignature.end());
    out.reserve(idat.size() + idat.size() / kIdatBytes * 12 + 1024);
    putHeader(out, rows);
    if (options.srgb) putSrgb(out);
    if (options.dpi > 0) putPhysicalSize(out, options.dpi);
    for (const TextChunk& t : texts) putText(out, t);
    for (std::size_t at = 0; at < idat.size() || at == 0; at += kIdatBytes) {
        putChunk(out, "IDAT", std::span(idat).subspan(at, std::min(kIdatBytes, idat.size() - at)));
    }
    putChunk(out, "IEND", std::string_view());
    return out;
}

std::vector<std::uint8_t> encodePng(const Surface& surface, const std::vector<TextChunk>& texts,
                                    const PngOptions& options) {
    thread_local std::vector<std::uint8_t> owned;
    return encodePng(surfaceRows(surface, owned), texts, options);
}

}  // namespace kestrune
