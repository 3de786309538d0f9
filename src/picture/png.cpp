#include "picture/png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "picture/limits.h"
#include "picture/picture_file.h"

// libpng reports errors by longjmp. Every function here that calls into it
// sets the jump point in a frame that holds only trivially destructible
// objects, and the error handler only records libpng's message before it
// jumps, so no destructor is ever skipped.

namespace kestrune {

namespace {

constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
constexpr png_alloc_size_t kMaxChunkBytes = kMaxPngTextChunkBytes;

void recordError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// libpng allocates a chunk's whole stated length before it reads the data,
// so a few bytes that claim a 2 GB text chunk would cost 2 GB. No block a
// reader of ours needs is that large: a refused one makes libpng drop the
// chunk or stop with an error.
png_voidp boundedMalloc(png_structp, png_alloc_size_t size) {
    return size <= kMaxChunkBytes + 64 ? std::malloc(size) : nullptr;
}

void boundedFree(png_structp, png_voidp block) { std::free(block); }

std::string latin1ToUtf8(const char* s, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// ---- reading

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::string mebibytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// A PNG over the readers' limits (limits.h) is refused with a message that
// names the limit; libpng would refuse it too, but in its own words ("Invalid
// IHDR data") or, for a text chunk it cannot hold, by losing its place in
// the file. Only the chunks' lengths and types are looked at: whatever else
// is wrong with the file is left to libpng.
void checkLimits(std::string_view bytes) {
    std::size_t at = kSignature.size();
    while (bytes.size() - at >= 8) {
        const std::uint32_t length = bigEndian32(bytes, at);
        const std::string_view type = bytes.substr(at + 4, 4);
        const std::string_view data = bytes.substr(at + 8, length);
        if (type == "IHDR" && data.size() >= 8) {
            const std::uint32_t width = bigEndian32(data, 0), height = bigEndian32(data, 4);
            if (width > kMaxPngReadSide || height > kMaxPngReadSide) {
                throw PngReadError("it is " + std::to_string(width) + " × " + std::to_string(height) +
                                   " pixels, over the readers' limit of " + std::to_string(kMaxPngReadSide) +
                                   " × " + std::to_string(kMaxPngReadSide));
            }
        }
        if ((type == "tEXt" || type == "zTXt" || type == "iTXt") && length > kMaxPngTextChunkBytes) {
            const std::string keyword(data.substr(0, std::min(data.find('\0'), std::size_t{79})));
            throw PngReadError("its text chunk '" + keyword + "' holds " + std::to_string(length) +
                               " bytes, over the readers' limit of " + mebibytes(kMaxPngTextChunkBytes) +
                               " a chunk");
        }
        if (bytes.size() - at - 8 < std::size_t{length} + 4) return;  // cut short: libpng says so
        at += std::size_t{length} + 12;
    }
}

struct Source {
    std::string_view bytes;
    std::size_t at = 0;
};

void readBytes(png_structp png, png_bytep data, std::size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->at < length) png_error(png, "file ends inside the PNG");
    std::memcpy(data, source->bytes.data() + source->at, length);
    source->at += length;
}

bool readHeader(png_structp png, png_infop info, std::size_t* rowBytes, int* passes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    *passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *rowBytes = png_get_rowbytes(png, info);
    return true;
}

// Text chunks may follow the image data, so the rows are read through, one
// at a time into a single row, to reach them.
bool readRest(png_structp png, png_infop info, int passes, png_bytep row, png_textp* texts, int* count) {
    if (setjmp(png_jmpbuf(png))) return false;
    const png_uint_32 height = png_get_image_height(png, info);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row, nullptr);
    }
    png_read_end(png, info);
    *count = png_get_text(png, info, texts, nullptr);
    return true;
}

// libpng's reader over bytes in memory, bounded as every reader here is: a
// picture far larger than ours is refused, and no chunk may grow past a few
// megabytes when inflated (PNGs come from anywhere). Destroyed with the
// object; libpng's error, if it reported one, thrown by throwIfFailed. Not
// moved: libpng holds the addresses of its error and source.
class BoundedReader {
public:
    explicit BoundedReader(std::string_view bytes) : source_{bytes} {
        png_ = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &error_, recordError, ignoreWarning, nullptr,
                                        boundedMalloc, boundedFree);
        info_ = png_ ? png_create_info_struct(png_) : nullptr;
        if (!info_) {
            png_destroy_read_struct(&png_, nullptr, nullptr);
            throw std::bad_alloc();
        }
        png_set_read_fn(png_, &source_, readBytes);
        png_set_user_limits(png_, kMaxPngReadSide, kMaxPngReadSide);
        png_set_chunk_malloc_max(png_, kMaxChunkBytes);
    }
    ~BoundedReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
    BoundedReader(const BoundedReader&) = delete;
    BoundedReader& operator=(const BoundedReader&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }
    void throwIfFailed() const {
        if (!error_.empty()) throw PngReadError(error_);
    }

private:
    std::string error_;
    Source source_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

}  // namespace

bool hasPngSignature(std::string_view bytes) { return bytes.substr(0, kSignature.size()) == kSignature; }

std::vector<TextChunk> readPngTexts(std::string_view bytes) {
    checkLimits(bytes);
    // The texts are reached through the rows, which the reader's bounds keep
    // to pictures of sizes ours can have.
    const BoundedReader reader(bytes);
    std::size_t rowBytes = 0;
    int passes = 0;
    png_textp texts = nullptr;
    int count = 0;
    std::vector<TextChunk> out;
    if (readHeader(reader.png(), reader.info(), &rowBytes, &passes)) {
        std::vector<png_byte> row(rowBytes);
        if (readRest(reader.png(), reader.info(), passes, row.data(), &texts, &count)) {
            for (int i = 0; i < count; ++i) {
                const png_text& t = texts[i];
                const bool utf8 =
                    t.compression == PNG_ITXT_COMPRESSION_NONE || t.compression == PNG_ITXT_COMPRESSION_zTXt;
                out.push_back(
                    {latin1ToUtf8(t.key, std::strlen(t.key)),
                     utf8 ? std::string(t.text, t.itxt_length) : latin1ToUtf8(t.text, t.text_length)});
            }
        }
    }
    reader.throwIfFailed();
    return out;
}

namespace {

bool readImage(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

// A 16-bit RGB PNG's rows as stored, through libpng's own reader (its
// simplified one gives 16-bit samples only as linear light).
DecodedRows decodeDeepRows(std::string_view bytes) {
    const BoundedReader reader(bytes);
    DecodedRows out;
    std::size_t rowBytes = 0;
    int passes = 0;
    if (readHeader(reader.png(), reader.info(), &rowBytes, &passes)) {
        out.width = png_get_image_width(reader.png(), reader.info());
        out.height = png_get_image_height(reader.png(), reader.info());
        out.depth = 16;
        out.bytes.resize(rowBytes * out.height);
        std::vector<png_bytep> rows(out.height);
        for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = out.bytes.data() + y * rowBytes;
        readImage(reader.png(), rows.data());
    }
    reader.throwIfFailed();
    return out;
}

}  // namespace

DecodedRows decodePngRows(std::string_view bytes) {
    checkLimits(bytes);
    // IHDR comes first: its bit depth and colour type at bytes 24 and 25.
    constexpr std::size_t kDepthAt = 24, kColourAt = 25;
    if (bytes.size() > kColourAt && bytes[kDepthAt] == 16 && bytes[kColourAt] == PNG_COLOR_TYPE_RGB)
        return decodeDeepRows(bytes);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw PngReadError(image.message);
    image.format = PNG_FORMAT_RGB;
    DecodedRows out{image.width, image.height, 8, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr))
        throw PngReadError(image.message);
    return out;
}

}  // namespace kestrune
