/*
 * Checks how parameter texts are read, written and refused, in two carriers: plain KEY=TEXT lines
 * and the text chunks of a PNG. The PNG tests encode an empty Surface or assemble a file chunk by
 * chunk, sometimes cut or patch its bytes, and feed the result to the parser. Refusals are
 * compared with the full message where its wording matters, so a change to a message, a field
 * range or the list of keys has to be made here too. The last two tests cover what those messages
 * rely on: looking up a key by name and shortening a quoted text.
 */
#include "record/params.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include "panel/field_table.h"
#include "picture/limits.h"
#include "picture/png.h"
#include "record/carriable.h"
#include "record/keys.h"
#include "record/shown_text.h"
#include "throw_message.h"

namespace kestrune {
namespace {

// Returns the encoded file as a string rather than a byte vector, so that tests can cut, search
// and splice it with substr, erase and insert.
std::string pngOf(const std::vector<TextChunk>& texts) {
    const auto bytes = encodePng(Surface(), texts);
    return {bytes.begin(), bytes.end()};
}

// The compression field libpng reports for each text chunk, in order:
// -1 for tEXt, 1 for uncompressed iTXt.
std::vector<int> textKinds(const std::string& png) {
    std::vector<int> kinds;
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    // The read callback's state: the string and the offset of the next unread byte. It has to
    // outlive the reads made through p, which keeps only its address.
    struct Src {
        const std::string* s;
        std::size_t at;
    } src{&png, 0};
    png_set_read_fn(p, &src, [](png_structp q, png_bytep d, std::size_t n) {
        auto* s = static_cast<Src*>(png_get_io_ptr(q));
        std::copy_n(s->s->data() + s->at, n, d);
        s->at += n;
    });
    // libpng reports an error by jumping back here with a nonzero value. The block is then skipped
    // and control falls through to the destroy call, so the structs are released on both paths and
    // a failed read gives an empty list.
    if (setjmp(png_jmpbuf(p)) == 0) {
        // Reads only as far as the first IDAT, so text chunks placed after the image data would
        // not be counted.
        png_read_info(p, info);
        png_textp texts = nullptr;
        const int n = png_get_text(p, info, &texts, nullptr);
        // The texts array belongs to info, so the values are copied out before info is destroyed.
        for (int i = 0; i < n; ++i) kinds.push_back(texts[i].compression);
    }
    png_destroy_read_struct(&p, &info, nullptr);
    return kinds;
}

TEST(ParamsText, ReadsKeysCommentsAndTextsByteForByte) {
    const std::string file =
        "\xEF\xBB\xBF"  // byte order mark
        "# figure 3\n"
        "Edit3=500\r\n"
        "\n"
        "Edit5=  a=b \t\n"
        "Edit37=七十五\n"
        "Edit2=\n"
        "type=1\n"
        "mask=0\n"
        "phi2=45\n"    // an alias
        "Edit3=-250";  // later lines win; no final line end
    const Params p = parseParamsText(file, "f.txt");
    // A line is split at its first '=', so "Edit5=  a=b \t" keeps its second '=' and its blanks,
    // while the \r of a CRLF is dropped. "Edit2=" still makes an entry, with an empty text. The
    // alias phi2 lands under 9, and type and mask go to members of their own, not into this map.
    const std::map<int, std::string> texts{{2, ""}, {3, "-250"}, {5, "  a=b \t"}, {9, "45"}, {37, "七十五"}};
    EXPECT_EQ(p.texts, texts);
    EXPECT_EQ(p.spiralType, 1);
    EXPECT_EQ(p.regionMask, 0);

    const Params none = parseParamsText("# nothing\n", "f.txt");
    EXPECT_TRUE(none.texts.empty());
    EXPECT_FALSE(none.spiralType || none.regionMask);
}

TEST(ParamsText, MalformedLinesNameTheFileAndLine) {
    // The common tail of the unknown-key messages. Its last character closes the parenthesis that
    // the cases below open.
    const std::string kKeys =
        "keys are Edit1 to Edit37, their aliases, type, mask, draws, size, supersample, average, depth, ppd, "
        "deg and dpi)";
    const std::pair<std::string, std::string> cases[] = {
        {"Edit1=1\nEdit38=5\n", "dir/p.txt:2: no field Edit38 (fields are Edit1 to Edit37)"},
        {"Edit0=5", "dir/p.txt:1: no field Edit0 (fields are Edit1 to Edit37)"},
        {"Edit03=5", "dir/p.txt:1: no field Edit03 (fields are Edit1 to Edit37)"},
        {"Edit99999999999=5", "dir/p.txt:1: no field Edit99999999999 (fields are Edit1 to Edit37)"},
        {"#\n\nedit1=5", "dir/p.txt:3: unknown key 'edit1' (closest: Edit1; " + kKeys},
        {"Edit1 =5", "dir/p.txt:1: unknown key 'Edit1 ' (closest: Edit1, Edit10, Edit11; " + kKeys},
        {"Edit=5", "dir/p.txt:1: unknown key 'Edit' (closest: Edit1, Edit2, Edit3; " + kKeys},
        {"K2=5", "dir/p.txt:1: unknown key 'K2' (closest: k2; " + kKeys},
        {"=5", "dir/p.txt:1: unknown key '' (" + kKeys},
        {"phi=5", "dir/p.txt:1: unknown key 'phi' (closest: phi1, phi2; " + kKeys},
        {"drawz=k", "dir/p.txt:1: unknown key 'drawz' (closest: draws; " + kKeys},
        {"draws=", "dir/p.txt:1: draws takes one or more of k, phi and p"},
        {"draws=k q", "dir/p.txt:1: unknown draw 'q' (draws are k, phi and p)"},
        {"Edit1 " + std::string(100, 'x'),
         "dir/p.txt:1: a line needs KEY=TEXT, not 'Edit1 " + std::string(74, 'x') + "…'"},
        {"Edit1=1\r\n  \r\n", "dir/p.txt:2: a line needs KEY=TEXT, not '  '"},
        {"Edit1 5", "dir/p.txt:1: a line needs KEY=TEXT, not 'Edit1 5'"},
        {"type=2", "dir/p.txt:1: type takes 0 to 1, not '2'"},
        {"mask= 1", "dir/p.txt:1: mask takes 0 to 2, not ' 1'"},
        {"mask=", "dir/p.txt:1: mask takes 0 to 2, not ''"},
    };
    for (const auto& [file, message] : cases) {
        EXPECT_THROW_MESSAGE(parseParamsText(file, "dir/p.txt"), ParamsError, message) << file;
    }
}

TEST(ParamsText, PrintedPanelReadsBackToTheSamePanel) {
    MemoryPanel panel;
    // These texts would change if the writer or reader trimmed blanks, skipped an empty text, took
    // '#' inside a line for a comment, split at a later '=' or altered control characters.
    panel.setText(field::a1, " 12 ");
    panel.setText(field::n2, "");
    panel.setText(field::phi2, "#not a comment");
    panel.setText(field::colour1_green, "x=y=z");
    panel.setText(field::colour4_blue, "ü\t\x01");
    const auto entries = paramEntries(panel, 1, 2);
    // The 37 fields plus type and mask; fields left unset are listed as well.
    ASSERT_EQ(entries.size(), 39u);
    EXPECT_EQ(formatParams(entries).substr(0, 13), "Edit1= 12 \nEd");

    MemoryPanel loaded;
    // Both start at values other than the 1 and 2 written above, so the comparison fails if
    // applyTo leaves either untouched.
    int type = 0, mask = 1;
    parseParamsText(formatParams(entries), "p").applyTo(loaded, type, mask);
    EXPECT_EQ(formatParams(paramEntries(loaded, type, mask)), formatParams(entries));
}

TEST(ParamsText, WhatAParameterFileCannotCarry) {
    struct Case {
        // An empty optional means the carrier can hold the text; otherwise it holds the reason
        // given.
        std::string text;
        std::optional<std::string> asText, asPng;
    };
    // A line break is refused for both carriers. Even a final \r counts: written before a line end
    // it would read back as part of a CRLF and be lost. NUL and invalid UTF-8 are refused for PNG
    // only. The NUL case splits its literal because "\02" would be a single octal escape, and
    // passes the length 3 because a plain C string would end at the NUL.
    const Case cases[] = {
        {"", {}, {}},
        {" -12 ", {}, {}},
        {"七十五", {}, {}},
        {"1\n2", "holds a line break", "holds a line break"},
        {"12\r", "holds a line break", "holds a line break"},
        // clang-format off
        {std::string("1\0" "2", 3), {}, "holds a NUL byte"},
        // clang-format on
        {"\xFF", {}, "is not UTF-8"},
        {"\xC0\xAF", {}, "is not UTF-8"},      // overlong "/"
        {"\xED\xA0\x80", {}, "is not UTF-8"},  // a surrogate
        {"\xE4\xB8", {}, "is not UTF-8"},      // cut short
        {"\xF0\x9F\x98\x80", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uncarriable(c.text, Carrier::Text), c.asText) << c.text;
        EXPECT_EQ(uncarriable(c.text, Carrier::Png), c.asPng) << c.text;
    }
}

TEST(ParamsPng, TextChunksReadBackInOrder) {
    const std::vector<TextChunk> texts{
        {"Edit3", "500"}, {"Edit37", "七十五 "}, {"Software", "x"}, {"type", "1"}};
    const std::string png = pngOf(texts);
    ASSERT_TRUE(hasPngSignature(png));
    const auto back = readPngTexts(png);
    // Stops the test on a mismatch, since the loop below indexes back by the size of texts.
    ASSERT_EQ(back.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(back[i].keyword, texts[i].keyword);
        EXPECT_EQ(back[i].text, texts[i].text);
    }
    EXPECT_EQ(textKinds(png), (std::vector<int>{-1, 1, -1, -1}));  // iTXt only for non-ASCII

    const Params p = parsePngParams(png, "fig.png");
    // Software is among the chunks read back above but is no parameter key, so parsing passes over
    // it without an error.
    EXPECT_EQ(p.texts, (std::map<int, std::string>{{3, "500"}, {37, "七十五 "}}));
    EXPECT_EQ(p.spiralType, 1);
    EXPECT_FALSE(p.regionMask);
}

TEST(ParamsPng, TextsAfterTheImageDataAreRead) {
    // Move the first chunk after IHDR and sRGB (a tEXt) to just before IEND.
    std::string png = pngOf({{"Edit4", "9"}, {"mask", "2"}});
    // The signature takes 8 bytes. A chunk has 12 bytes around its data (length, type and CRC),
    // with 13 of data in IHDR and 1 in sRGB, so the first text chunk starts at 46.
    const std::size_t at = 8 + (12 + 13) + (12 + 1);
    // Only the low two bytes of the big-endian length are read, enough for a text this short.
    // "Edit4", a NUL and "9" are 7 bytes, which makes the whole chunk 19.
    const std::size_t length = 12 + static_cast<std::size_t>(static_cast<unsigned char>(png[at + 2]) << 8 |
                                                             static_cast<unsigned char>(png[at + 3]));
    ASSERT_EQ(png.substr(at + 4, 4), "tEXt");
    const std::string chunk = png.substr(at, length);
    png.erase(at, length);
    // IEND has no data and so is exactly 12 bytes long. The chunk's CRC covers only its own type
    // and data, so it stays valid after the move. The mask chunk remains ahead of the image data,
    // so both positions are tested.
    png.insert(png.size() - 12, chunk);
    const Params p = parsePngParams(png, "late.png");
    EXPECT_EQ(p.texts, (std::map<int, std::string>{{4, "9"}}));
    EXPECT_EQ(p.regionMask, 2);
}

TEST(ParamsPng, BadPngsAreRefusedNamingTheFile) {
    const std::string good = pngOf({{"Edit1", "5"}});
    // The cut at 60 bytes falls inside the text chunk, which runs from byte 46 to 65. The foreign
    // Title chunk alone is not an error in itself; the refusal comes from finding no parameter at
    // all.
    const std::pair<std::string, std::string> cases[] = {
        {pngOf({{"Title", "no parameters"}}), "a.png: the PNG carries no parameters"},
        {pngOf({{"Edit40", "1"}}),
         "a.png: text chunk 'Edit40': no field Edit40 (fields are Edit1 to Edit37)"},
        {pngOf({{"type", "7"}}), "a.png: text chunk 'type': type takes 0 to 1, not '7'"},
        {good.substr(0, 60), "a.png: not a readable PNG: file ends inside the PNG"},
    };
    for (const auto& [png, message] : cases) {
        EXPECT_THROW_MESSAGE(parsePngParams(png, "a.png"), ParamsError, message);
    }
    std::string corrupt = good;
    // Skips the signature, then IHDR's length and type, to reach the first byte of its data.
    corrupt[8 + 8] ^= 1;  // a bit of IHDR: its CRC no longer matches
    EXPECT_THROW(parsePngParams(corrupt, "a.png"), ParamsError);
}

// A chunk with its length and CRC, for PNGs the encoder would not write.
std::string pngChunk(std::string_view type, std::string_view data) {
    std::string chunk;
    for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((data.size() >> shift) & 0xFF);
    chunk += std::string(type) + std::string(data);
    // The CRC covers type and data but not the length, hence the 4 bytes skipped at the front.
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4)));
    for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((crc >> shift) & 0xFF);
    return chunk;
}

// A gray PNG of width × height (one IDAT of zeros) with a text chunk Edit3.
std::string grayPng(std::uint32_t width, std::uint32_t height, std::string_view edit3) {
    std::string header;
    for (const std::uint32_t side : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>((side >> shift) & 0xFF);
    }
    // Bit depth 8, colour type gray, then compression, filter and interlace methods 0. The length
    // is explicit because the literal contains NULs.
    header += std::string("\x08\x00\x00\x00\x00", 5);
    // A row is one filter byte followed by width gray bytes. The height is widened first so that
    // the product is computed in size_t.
    const std::string rows(std::size_t{height} * (width + 1), '\0');
    std::vector<Bytef> deflated(compressBound(static_cast<uLong>(rows.size())));
    // Holds the buffer's capacity going in and the number of bytes written coming out; only that
    // many go into IDAT.
    uLongf size = deflated.size();
    compress(deflated.data(), &size, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("tEXt", "Edit3" + std::string(1, '\0') + std::string(edit3)) +
           pngChunk("IDAT", std::string(reinterpret_cast<const char*>(deflated.data()), size)) +
           pngChunk("IEND", "");
}

// A PNG over a reader's limit is refused naming the limit; one at it is read.
TEST(ParamsPng, APngOverAReadersLimitNamesTheLimit) {
    const std::string side = std::to_string(kMaxPngReadSide);
    const std::string over = std::to_string(kMaxPngReadSide + 1);
    const std::string largest(kMaxPngTextChunkBytes - 6, '5');  // the chunk holds "Edit3", a NUL and these
    // One side at a time exceeds the limit, by a single pixel, and the text chunk by a single
    // byte, so an off-by-one in a check shows up. The shift by 20 turns bytes into MiB.
    const std::pair<std::string, std::string> cases[] = {
        {grayPng(kMaxPngReadSide + 1, 1, "5"), "a.png: not a readable PNG: it is " + over +
                                                   " × 1 pixels, over the readers' limit of " + side + " × " +
                                                   side},
        {grayPng(1, kMaxPngReadSide + 1, "5"), "a.png: not a readable PNG: it is 1 × " + over +
                                                   " pixels, over the readers' limit of " + side + " × " +
                                                   side},
        {grayPng(1, 1, largest + "5"), "a.png: not a readable PNG: its text chunk 'Edit3' holds " +
                                           std::to_string(kMaxPngTextChunkBytes + 1) +
                                           " bytes, over the readers' limit of " +
                                           std::to_string(kMaxPngTextChunkBytes >> 20) + " MiB a chunk"},
    };
    for (const auto& [png, message] : cases) {
        EXPECT_THROW_MESSAGE(parsePngParams(png, "a.png"), ParamsError, message);
    }
    EXPECT_EQ(parsePngParams(grayPng(kMaxPngReadSide, 1, "5"), "a.png").texts.at(3), "5");
    EXPECT_EQ(parsePngParams(grayPng(1, 1, largest), "a.png").texts.at(3).size(), largest.size());
}

// --set takes fields only; a name that is none says which are closest.
TEST(Keys, FieldsByNumberOrAliasOrTheClosestNames) {
    const std::string kFields = "fields are Edit1 to Edit37 and their aliases)";
    // The second string is either the field number expected or the whole error message. A name
    // wrongly accepted or wrongly refused therefore fails the comparison as well. "type" is a
    // valid key in a parameter file but is refused here.
    const std::pair<const char*, std::string> cases[] = {
        {"Edit3", "3"},
        {"k1", "3"},
        {"colour2_blue", "24"},
        {"Edit38", "no field Edit38 (fields are Edit1 to Edit37)"},
        {"k3", "unknown field 'k3' (closest: k1, k2; " + kFields},
        {"type", "unknown field 'type' (closest: p1, p2, gap; " + kFields},
        {"Phi1", "unknown field 'Phi1' (closest: phi1; " + kFields},
        {"bg_gren", "unknown field 'bg_gren' (closest: bg_green; " + kFields},
    };
    for (const auto& [name, expected] : cases) {
        try {
            const Key key = parseKey(name, KeySet::Fields);
            EXPECT_EQ(key.kind, KeyKind::Field) << name;
            EXPECT_EQ(std::to_string(key.field), expected) << name;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), expected) << name;
        }
    }
}

TEST(ShownText, CutAfterItsCharactersAndKeptOnOneLine) {
    const std::string long250(250, 'a');
    // The ellipsis comes on top of the 200 characters and appears only when something was cut: a
    // text of exactly 200 is returned unchanged.
    EXPECT_EQ(shownText(long250, 200), std::string(200, 'a') + "…");
    EXPECT_EQ(shownText(std::string(200, 'a'), 200), std::string(200, 'a'));
    std::string wide;
    for (int i = 0; i < 201; ++i) wide += "七";
    // Each of these characters takes 3 bytes in UTF-8, so 200 of them are 600 bytes.
    EXPECT_EQ(shownText(wide, 200), wide.substr(0, 600) + "…");  // characters, not bytes
    EXPECT_EQ(shownText(std::string("a\nb\r\t\x01\x7f", 7), 200), "a\\nb\\r\\t\\x01\\x7f");
}

}  // namespace
}  // namespace kestrune
