/*
 * Checks the picture encoders and the file writer against separate readings of their output. BMP
 * bytes are read by offset, PNGs go through libpng or the program's own decoders, and expected
 * pixels come from the Surface that was encoded. Patterned surfaces and rows make a swapped
 * channel, a flipped row or a shifted column show up as a mismatch. The file tests write into a
 * temporary folder and compare what lands there with the encoders' result in memory; some also
 * count the folder's entries to catch leftovers.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "picture/bmp.h"
#include "picture/picture_file.h"
#include "picture/picture_format.h"
#include "picture/png.h"
#include "renderer_process.h"
#include "throw_message.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// Reads four bytes, lowest first: 36 00 0C 00 gives 0xC0036, which is 786486. The top byte is made
// unsigned before its shift because 0x80 or more moved up 24 bits does not fit a signed int. The
// caller keeps at + 3 inside b.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::vector<std::uint8_t> slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Bmp, HeaderFields) {
    Surface surface;
    const auto b = encodePicture(surface, PictureFormat::Bmp);
    // 512 rows of 512 pixels at 3 bytes make 786432, and 54 header bytes bring it to 786486. A row
    // of 1536 bytes is already a multiple of four, so no padding enters the sum.
    ASSERT_EQ(b.size(), 786486u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    const std::pair<std::size_t, std::uint32_t> fields[] = {{2, 786486}, {6, 0},    {10, 54}, {14, 40},
                                                            {18, 512},   {22, 512}, {30, 0},  {34, 786432},
                                                            {38, 0},     {42, 0},   {46, 0},  {50, 0}};
    for (const auto& [at, v] : fields) EXPECT_EQ(le32(b, at), v) << "offset " << at;
    // This field and the next are 16 bits wide and adjacent, so le32 would read both at once.
    EXPECT_EQ(b[26] | (b[27] << 8), 1);
    EXPECT_EQ(b[28] | (b[29] << 8), 24);
}

TEST(Bmp, BottomUpRowsOfBlueGreenRed) {
    Surface surface;
    // A Colour keeps red in its lowest byte, so this one is stored in the file as 33 22 11.
    // Opposite corners tie each end of the pixel data to one row and one column.
    surface.write(0, 511, 0x00332211);  // red 11, green 22, blue 33
    surface.write(511, 0, 0x00030201);
    const auto b = encodePicture(surface, PictureFormat::Bmp);
    EXPECT_EQ(b[54], 0x33);  // first stored row is the bottom one
    EXPECT_EQ(b[55], 0x22);
    EXPECT_EQ(b[56], 0x11);
    EXPECT_EQ(b[b.size() - 3], 0x03);  // last pixel: top row, rightmost
    EXPECT_EQ(b[b.size() - 1], 0x01);
}

// Every byte value in every channel, and no two neighbours alike.
Surface patterned() {
    Surface surface;
    for (int y = 0; y < Surface::kSize; ++y) {
        for (int x = 0; x < Surface::kSize; ++x) {
            surface.write(x, y,
                          static_cast<Colour>((static_cast<std::uint32_t>(x) * 2654435761u) ^
                                              (static_cast<std::uint32_t>(y) * 40503u)));
        }
    }
    return surface;
}

TEST(Png, SamePixelsAsTheBmp) {
    const Surface surface = patterned();
    const auto png = encodePng(surface, {{"Edit1", "1"}});
    // libpng's simplified reader needs a zeroed struct with its version set. The begin call fills
    // in width, height and format, which PNG_IMAGE_SIZE uses, so the buffer can be sized only
    // after it.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
    EXPECT_EQ(image.width, 512u);
    EXPECT_EQ(image.height, 512u);
    EXPECT_EQ(image.format, PNG_FORMAT_RGB);  // 8 bits per channel, no alpha
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;

    // The BMP holds the same pixels bottom-up as blue, green, red.
    const auto bmp = encodePicture(surface, PictureFormat::Bmp);
    std::size_t mismatches = 0;
    for (std::size_t y = 0; y < 512; ++y) {
        for (std::size_t x = 0; x < 512; ++x) {
            const std::uint8_t* p = &rgb[(y * 512 + x) * 3];
            // Row y from the top is row 511 - y in the file: pixel (0, 0) starts at 54 + 511 * 512
            // * 3 = 784950, the beginning of the last stored row.
            const std::uint8_t* b = &bmp[kBmpHeaderSize + ((511 - y) * 512 + x) * 3];
            mismatches += p[0] != b[2] || p[1] != b[1] || p[2] != b[0];
        }
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(encodePng(surface, {{"Edit1", "1"}}), png);  // the same picture, the same bytes
}

// What libpng reads from a PNG: its header, its rows as stored (16-bit
// samples big-endian) and its pHYs, if any.
struct Decoded {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = -1;
    std::vector<std::uint8_t> rows;
    std::optional<std::pair<png_uint_32, int>> phys;  // pixels per unit in x and y (equal here), unit
};

// Reads row by row with no transformations requested, so samples keep their stored depth and byte
// order. A read error adds a test failure and returns an empty Decoded, whose zero sizes then fail
// the caller's checks as well.
Decoded decodeWithLibpng(const std::vector<std::uint8_t>& png) {
    // The read callback is a plain function pointer, which a lambda can become only without
    // captures, so the bytes and the position travel through the pointer given to png_set_read_fn.
    struct Source {
        const std::vector<std::uint8_t>* bytes;
        std::size_t at;
    } source{&png, 0};
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    Decoded d;
    // png_error does not return: the default handler jumps back here and setjmp yields non-zero.
    // The jump point must therefore be set before any call that reads the input.
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_read_struct(&p, &info, nullptr);
        ADD_FAILURE() << "libpng could not read the PNG";
        return {};
    }
    png_set_read_fn(p, &source, [](png_structp q, png_bytep out, std::size_t n) {
        auto* s = static_cast<Source*>(png_get_io_ptr(q));
        // The position never passes the end, so the subtraction cannot wrap. Asking for more than
        // is left means a cut-off PNG.
        if (s->bytes->size() - s->at < n) png_error(q, "short");
        std::memcpy(out, s->bytes->data() + s->at, n);
        s->at += n;
    });
    png_read_info(p, info);
    d.width = png_get_image_width(p, info);
    d.height = png_get_image_height(p, info);
    d.depth = png_get_bit_depth(p, info);
    d.colourType = png_get_color_type(p, info);
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(p, info, &x, &y, &unit) != 0 && x == y) d.phys = {x, unit};
    const std::size_t rowBytes = png_get_rowbytes(p, info);
    d.rows.resize(rowBytes * d.height);
    for (png_uint_32 r = 0; r < d.height; ++r) png_read_row(p, d.rows.data() + r * rowBytes, nullptr);
    // Reads on through the closing chunk, so a file cut off after its last row still fails.
    png_read_end(p, nullptr);
    png_destroy_read_struct(&p, &info, nullptr);
    return d;
}

// Rows of every byte value, no two neighbours alike.
std::vector<std::uint8_t> patternedRows(std::size_t count) {
    std::vector<std::uint8_t> rows(count);
    for (std::size_t i = 0; i < count; ++i) rows[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    return rows;
}

TEST(Png, AnySizeAndDepthAsStored) {
    // Even and odd widths, both depths, with and without a density; 0 dpi asks for no pHYs. The
    // last case has 8192 * 3 * 2 * 1400 = 68812800 bytes of rows.
    const struct {
        std::uint32_t width, height;
        int depth;
        std::uint32_t dpi;
    } cases[] = {{16, 16, 8, 0},
                 {17, 3, 8, 300},
                 {1000, 24, 16, 0},
                 {33, 70, 16, 72},
                 {600, 1800, 8, 0},
                 // past the size deflated in one piece: deflated a band of rows at a time
                 {8192, 1400, 16, 0}};
    for (const auto& c : cases) {
        const auto bytes =
            patternedRows(std::size_t{c.width} * 3 * static_cast<std::size_t>(c.depth / 8) * c.height);
        const RgbRows rows{c.width, c.height, c.depth, bytes};
        const auto png = encodePng(rows, {{"Edit1", "1"}, {"Edit37", "七十五"}}, {c.dpi});
        const Decoded d = decodeWithLibpng(png);
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " +
                     std::to_string(c.depth));
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.depth, c.depth);
        EXPECT_EQ(d.colourType, PNG_COLOR_TYPE_RGB);
        EXPECT_TRUE(d.rows == bytes);
        if (c.dpi == 0) {
            EXPECT_FALSE(d.phys);
        } else {
            // 300 dpi is 11811 pixels a metre, 72 dpi 2835.
            ASSERT_TRUE(d.phys);
            // Dots per inch divided by 0.0254 and rounded: 300 gives 11811.02 and 72 gives
            // 2834.65.
            EXPECT_EQ(d.phys->first, c.dpi == 300 ? 11811u : 2835u);
            EXPECT_EQ(d.phys->second, PNG_RESOLUTION_METER);
        }
        const auto texts = readPngTexts(std::string(png.begin(), png.end()));
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1].text, "七十五");
    }
}

// The rows a PNG stores, against each pixel's bytes taken one at a time:
// sides whose rows end after 0 to 3 pixels past a group of four.
TEST(Surface, RgbRowsAreEachPixelsRedGreenBlue) {
    for (const int side : {16, 17, 18, 19}) {
        Surface surface(side);
        std::uint32_t state = 12345;
        for (std::uint32_t* p = surface.bits(); p != surface.bits() + side * side; ++p) {
            // The state wraps modulo 2^32. Its upper 24 bits become the colour and the top byte is
            // set to 0xFF, so a row that lets this byte through is caught.
            state = state * 1664525u + 1013904223u;
            *p = 0xFF000000u | (state >> 8);
        }
        // One byte more than the row needs, holding 0xAB. Code that stores whole groups of pixels
        // could run over it, which the check after each row would show.
        std::vector<std::uint8_t> row(surface.rgbRowBytes() + 1, 0xAB);
        for (int y = 0; y < side; ++y) {
            surface.rgbRow(y, row.data());
            for (int x = 0; x < side; ++x) {
                const std::uint32_t p = surface.pixel(x, y);
                const std::array<std::uint8_t, 3> want{static_cast<std::uint8_t>(p >> 16),
                                                       static_cast<std::uint8_t>(p >> 8),
                                                       static_cast<std::uint8_t>(p)};
                ASSERT_TRUE(std::equal(want.begin(), want.end(), row.begin() + 3 * x))
                    << "side " << side << ", (" << x << ", " << y << ")";
            }
            ASSERT_EQ(row.back(), 0xAB) << "written past the row, side " << side;
        }
    }
}

TEST(Png, UnwritableTextChunkIsAWriteError) {
    const Surface surface;
    // Each entry breaks one rule: an empty keyword, 80 bytes where 79 is the limit, a leading
    // blank, two blanks in a row, a control character, and a NUL in the text. The last passes its
    // length, since a string made from the bare literal would end at the NUL.
    for (const TextChunk& bad : std::vector<TextChunk>{{"", "x"},
                                                       {std::string(80, 'k'), "x"},
                                                       {" lead", "x"},
                                                       {"two  blanks", "x"},
                                                       {"tab\tkey", "x"},
                                                       {"Edit1", std::string("a\0b", 3)}}) {
        EXPECT_THROW(encodePng(surface, {bad}), EWriteError) << bad.keyword;
    }
    // The allowed neighbours of those cases: exactly 79 bytes, a single blank inside the keyword,
    // and an empty text.
    EXPECT_NO_THROW(encodePng(surface, {{std::string(79, 'k'), "x"}, {"after Edit3", ""}}));
}

// A surface of any side whose pixels all differ from their neighbours;
// deep, its 16-bit samples are not just the bytes repeated.
Surface patternedOfSide(int side, bool deep) {
    Surface surface(side, deep);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const auto v =
                (static_cast<std::uint32_t>(x) * 2654435761u) ^ (static_cast<std::uint32_t>(y) * 40503u);
            // One number gives both the shown colour and three 16-bit samples, taken from
            // overlapping bits that start at 0, 7 and 13. A deep PNG made by widening the 8-bit
            // colour would not match these samples.
            surface.writeAveraged(x, y, Surface::shown(static_cast<Colour>(v)),
                                  {static_cast<std::uint16_t>(v), static_cast<std::uint16_t>(v >> 7),
                                   static_cast<std::uint16_t>(v >> 13)});
        }
    }
    return surface;
}

TEST(Bmp, AnySideIsTheSameFormWithRowsPaddedToFourBytes) {
    for (const int side : {16, 17, 18, 19, 600}) {
        const Surface surface = patternedOfSide(side, false);
        const auto b = encodePicture(surface, PictureFormat::Bmp);
        // Rounds up to a multiple of four: side 17 has 51 bytes and takes 52, 18 goes from 54 to
        // 56, 19 from 57 to 60, and 16 stays at 48.
        const std::size_t row = (static_cast<std::size_t>(side) * 3 + 3) / 4 * 4;
        ASSERT_EQ(b.size(), kBmpHeaderSize + row * static_cast<std::size_t>(side)) << side;
        EXPECT_EQ(le32(b, 2), b.size());
        EXPECT_EQ(le32(b, 18), static_cast<std::uint32_t>(side));
        EXPECT_EQ(le32(b, 22), static_cast<std::uint32_t>(side));
        EXPECT_EQ(le32(b, 34), row * static_cast<std::size_t>(side));
        // The bottom row's last pixel, then its padding, all zeros.
        const std::size_t last = kBmpHeaderSize + static_cast<std::size_t>(side - 1) * 3;
        EXPECT_EQ(b[last + 2], (surface.pixel(side - 1, side - 1) >> 16) & 0xFF);
        for (std::size_t i = static_cast<std::size_t>(side) * 3; i < row; ++i)
            EXPECT_EQ(b[kBmpHeaderSize + i], 0);

        std::vector<std::uint8_t> rows;
        // These rows run from the top in red, green, blue without padding, so the decoder has to
        // undo the row order, the channel order and the padding to match them.
        surfaceRows(surface, rows);
        EXPECT_EQ(decodeBmpRgb(std::string(b.begin(), b.end())), rows) << side;
    }
}

TEST(Png, SurfaceOfAnySideAndDepthDecodesToItsRows) {
    for (const auto& [side, deep] : {std::pair{40, true}, std::pair{33, false}, std::pair{512, true}}) {
        const Surface surface = patternedOfSide(side, deep);
        std::vector<std::uint8_t> owned;
        const RgbRows rows = surfaceRows(surface, owned);
        EXPECT_EQ(rows.depth, deep ? 16 : 8);
        const auto png = encodePicture(surface, PictureFormat::Png);
        const DecodedRows decoded = decodePngRows(std::string(png.begin(), png.end()));
        EXPECT_EQ(decoded.width, static_cast<std::uint32_t>(side));
        EXPECT_EQ(decoded.depth, rows.depth);
        EXPECT_TRUE(decoded.bytes == owned) << side;
    }
}

class PictureFileTest : public kestrune::test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // Writing a pixel makes the picture non-empty; the tests that dereference
        // picture_.surface() depend on it.
        picture_.access().write(5, 5, 0);
    }

    Picture picture_;
};

TEST_F(PictureFileTest, EmptyPictureWritesNothing) {
    Picture empty;
    writePicture(empty, (dir_ / "none.bmp").string());
    EXPECT_FALSE(fs::exists(dir_ / "none.bmp"));
}

TEST_F(PictureFileTest, PngWriteLikeTheBmpWrite) {
    Picture empty;
    writePicture(empty, (dir_ / "none.png").string(), PictureFormat::Png, {});
    EXPECT_FALSE(fs::exists(dir_ / "none.png"));

    const fs::path p = dir_ / "fig.png";
    writePicture(picture_, p.string(), PictureFormat::Png, {{"Edit1", "1"}});
    EXPECT_EQ(slurp(p), encodePng(*picture_.surface(), {{"Edit1", "1"}}));
    EXPECT_THROW(writePicture(picture_, (dir_ / "missing" / "x.png").string(), PictureFormat::Png),
                 EFCreateError);
}

TEST(PictureFormats, ChosenByNameOrByTheFileNamesEnding) {
    // Without a chosen format the ending decides, in either letter case, and a name with no ending
    // falls back to BMP; "png" alone is a name, not an ending. A chosen format wins over the name.
    const struct {
        const char* fileName;
        std::optional<PictureFormat> chosen;
        PictureFormat format;
    } cases[] = {
        {"fig.png", std::nullopt, PictureFormat::Png},
        {"FIG.PnG", std::nullopt, PictureFormat::Png},
        {"fig.bmp", std::nullopt, PictureFormat::Bmp},
        {"fig", std::nullopt, PictureFormat::Bmp},
        {"-", std::nullopt, PictureFormat::Bmp},
        {"png", std::nullopt, PictureFormat::Bmp},
        {"fig.png", PictureFormat::Bmp, PictureFormat::Bmp},
        {"fig", PictureFormat::Png, PictureFormat::Png},
    };
    for (const auto& c : cases) EXPECT_EQ(formatFor(c.fileName, c.chosen), c.format) << c.fileName;
    EXPECT_EQ(formatNamed("png"), PictureFormat::Png);
    EXPECT_EQ(formatNamed("PNG"), std::nullopt);  // --format takes the names as they are
    EXPECT_EQ(formatNames("|", "|"), "bmp|png");
    EXPECT_EQ(formatNames(", ", " or "), "bmp or png");
    // Only a format that carries texts gets them: the BMP stays the window's bytes.
    const Surface surface = patterned();
    EXPECT_EQ(encodePicture(surface, PictureFormat::Bmp, {{"Edit1", "1"}}),
              encodePicture(surface, PictureFormat::Bmp));
    EXPECT_TRUE(formatInfo(PictureFormat::Png).carriesTexts);
    EXPECT_FALSE(formatInfo(PictureFormat::Bmp).carriesTexts);
}

TEST_F(PictureFileTest, WritesAndReplacesWithBmpWhateverTheName) {
    for (const char* name : {"fig", "fig.png", "fig.bmp"}) {
        const fs::path p = dir_ / name;
        // With no format given even fig.png gets a BMP, as this call leaves the ending aside. The
        // second call must replace the first file rather than append to it or refuse.
        writePicture(picture_, p.string());
        writePicture(picture_, p.string());
        EXPECT_EQ(slurp(p), encodePicture(*picture_.surface(), PictureFormat::Bmp)) << name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);  // no temporaries
}

TEST_F(PictureFileTest, CreationErrorsNameTheFullPath) {
    fs::create_directories(dir_ / "adir");
    const fs::path readOnly = dir_ / "ro.bmp";
    std::ofstream(readOnly) << "old";
    fs::permissions(readOnly, fs::perms::owner_read);
    // Three ways creation fails: the parent folder is missing, the target is itself a folder, and
    // the file exists but may not be written.
    const fs::path cases[] = {dir_ / "missing" / "x.bmp", dir_ / "adir", readOnly};
    for (const fs::path& p : cases) {
        if (::geteuid() == 0 && p == readOnly) continue;  // root may write anything
        EXPECT_THROW_MESSAGE(writePicture(picture_, p.string()), EFCreateError,
                             "ファイル " + p.string() + " を作成できません")
            << p;
    }
    if (::geteuid() != 0) {
        EXPECT_EQ(slurp(readOnly), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    }
}

TEST_F(PictureFileTest, ShortWriteKeepsTheEarlierFile) {
    const fs::path p = dir_ / "kept.bmp";
    std::ofstream(p) << "earlier";
    // A child with a file-size limit below the BMP's size: the write falls short.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit applies to a whole process, and a lowered hard limit cannot be raised again
    // without privilege, so it is set in a child. Leaving through _exit keeps the child from
    // running the fixture's clean-up and gtest's report as well.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Going past the limit would kill the child if the signal were not ignored first; ignored,
        // the write fails with an error instead. 100000 bytes is well short of the BMP's 786486.
        rlimit limit{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The exit codes tell the outcomes apart: 42 for the expected exception and message, 1 for
        // another message, 2 for another exception, 3 for no exception.
        try {
            writePicture(picture_, p.string());
        } catch (const EWriteError& e) {
            ::_exit(std::strcmp(e.what(), "ストリームへの書き込みエラー") == 0 ? 42 : 1);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
    EXPECT_EQ(slurp(p), (std::vector<std::uint8_t>{'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
    // One entry means the kept file alone, with no partly written one beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kestrune
