// Records: rendering a figure from one, writing it down, reading it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "panel/errors.h"
#include "panel/field_table.h"
#include "picture/png.h"
#include "record/figure.h"
#include "record/params.h"
#include "record/pixel_hash.h"
#include "record/record_file.h"
#include "render/draws/draws.h"
#include "render/draws/k_draw.h"
#include "render/draws/phi_draw.h"
#include "render/numeric/faults.h"
#include "render/numeric/fpu.h"
#include "throw_message.h"

namespace kestrune {
namespace {

Record recordOf(std::vector<std::string> draws, std::vector<std::pair<int, std::string>> texts = {},
                int type = 0, int mask = 1) {
    Record r;
    for (const auto& [n, text] : texts) r.panel.setText(n, text);
    r.spiralType = type;
    r.regionMask = mask;
    r.draws = std::move(draws);
    return r;
}

bool samePixels(const Picture& a, const Picture& b) {
    if (!a.surface() || !b.surface()) return !a.surface() && !b.surface();
    constexpr std::size_t kBytes = sizeof(std::uint32_t) * Surface::kSize * Surface::kSize;
    return std::memcmp(a.surface()->bits(), b.surface()->bits(), kBytes) == 0;
}

std::string panelText(const PanelTexts& panel) { return formatParams(paramEntries(panel, 0, 0)); }

TEST(PixelHash, RowsFromTheTopAsRedGreenBlueBytes) {
    Surface s;
    EXPECT_EQ(pixelSha256(s), "902ab44f9b6b07c34a29958b325726ba7f6d506403335cf95a2af25e0ca1ad00");
    s.write(1, 0, 0x0000FF);  // red
    s.write(4, 2, 0x563412);  // 0x00BBGGRR: red 0x12, green 0x34, blue 0x56
    EXPECT_EQ(pixelSha256(s), "8d3a8d3b0807750cbeb1e38e41430473b76cd70895fa3501594611940f99c122");
    EXPECT_EQ(pixelSha256(Picture()), "");
}

// A 16-bit figure's SHA-256 is over its rows as the PNG stores them: each
// sample two bytes, big-endian; its decoded PNG gives the same.
TEST(PixelHash, DeepRowsAsThePngStoresThem) {
    Surface surface(16, true);
    surface.writeAveraged(1, 0, Surface::shown(0x000000FF), {0x1234, 0, 0xFFFF});
    std::vector<std::uint8_t> rows(16 * 16 * 6);
    for (std::size_t i = 0; i < rows.size(); i += 2) rows[i] = rows[i + 1] = 0xFF;  // white
    const std::uint8_t second[] = {0x12, 0x34, 0, 0, 0xFF, 0xFF};
    std::copy(std::begin(second), std::end(second), rows.begin() + 6);
    EXPECT_EQ(pixelSha256(surface), rgbSha256(rows));
    const auto png = encodePicture(surface, PictureFormat::Png);
    EXPECT_EQ(rgbSha256(decodePngRows(std::string(png.begin(), png.end())).bytes), rgbSha256(rows));
}

TEST(RenderFigure, RunsTheDrawsInOrderOnACopyOfThePanel) {
    const Record record = recordOf({"k", "phi"}, {{3, "-500"}}, 1, 2);
    const Figure figure = renderFigure(record);
    ASSERT_FALSE(figure.stop);
    EXPECT_EQ(record.panel.text(field::phi1), "0");  // the record keeps the panel before the draws

    MemoryPanel panel;
    panel.setText(field::k1, "-500");
    Picture picture;
    Drawing drawing{panel, picture, SpiralType::Archimedean, RegionMask::Annulus};
    kDraw(drawing);
    phiDraw(drawing);
    EXPECT_EQ(panelText(figure.panel), panelText(panel));
    EXPECT_TRUE(samePixels(figure.picture, picture));
}

TEST(RenderFigure, DrawsUnderItsOwnControlWordsAndGivesTheCallerItsOwnBack) {
    const Record record = recordOf({"k", "phi", "p"}, {}, 1, 0);
    const Figure expected = renderFigure(record);
    // 53-bit precision, rounding toward zero; flush-to-zero and denormals-are-zero.
    const fpu::ControlWords host{0x0E7F, 0x9FC0 | 0x6000};
    const fpu::ControlWords own = fpu::current();
    fpu::load(host);
    const Figure figure = renderFigure(record);
    const fpu::ControlWords after = fpu::current();
    fpu::load(own);
    constexpr std::uint32_t kStatusFlags = 0x3F;
    EXPECT_EQ(after.x87, host.x87);
    EXPECT_EQ(after.mxcsr & ~kStatusFlags, host.mxcsr & ~kStatusFlags);
    EXPECT_EQ(pixelSha256(figure.picture), pixelSha256(expected.picture));
    EXPECT_EQ(panelText(figure.panel), panelText(expected.panel));
}

// The renderer's progress line counts on each kind's passes: the positions
// a draw sets run up its columns and back to 0 as many times as the kind
// says, at the window's size and others.
TEST(RenderFigure, EachDrawKindMakesThePassesItsKindGives) {
    for (const Sampling sampling : {Sampling{}, Sampling{40, 2, Averaging::Linear, 8}}) {
        for (const DrawKind& kind : drawKinds()) {
            for (const int type : {0, 1}) {
                Record record = recordOf({std::string(kind.name)}, {}, type);
                record.sampling = sampling;
                std::vector<int> positions;
                const Figure figure = renderFigure(record, [&](int p) { positions.push_back(p); });
                ASSERT_FALSE(figure.stop) << kind.name;
                int passes = 0, last = 0, highest = 0;
                for (const int p : positions) {
                    if (p == 0 && last > 0) ++passes;
                    highest = std::max(highest, p);
                    last = p;
                }
                const std::string where = std::string(kind.name) + " type " + std::to_string(type) +
                                          " size " + std::to_string(sampling.size);
                EXPECT_EQ(passes, kind.passes) << where;
                EXPECT_EQ(last, 0) << where;
                if (!sampling.windowGrid()) {
                    EXPECT_LT(highest, sampling.size) << where;
                }
            }
        }
    }
}

TEST(RenderFigure, AStoppedDrawEndsTheRunWithItsErrorAndProgress) {
    std::vector<int> progress;
    const Record record = recordOf({"k", "k", "phi"}, {{1, "0"}}, 1);
    const Figure figure = renderFigure(record, [&](int p) { progress.push_back(p); });
    ASSERT_TRUE(figure.stop);
    EXPECT_EQ(figure.stop->position, 1u);
    EXPECT_EQ(figure.stop->boxText, "0 による浮動小数点数除算.");
    // The error keeps its own kind.
    EXPECT_THROW_MESSAGE(std::rethrow_exception(figure.stop->error), EZeroDivide, "0 による浮動小数点数除算");
    EXPECT_EQ(figure.panel.text(field::phi1), "7");  // k wrote its derived texts before it faulted
    EXPECT_EQ(stopText(figure), "draw 1 of 3 (k): 0 による浮動小数点数除算.");
    EXPECT_FALSE(figure.picture.empty());
    EXPECT_TRUE(progress.empty() || progress.back() != 0);  // no reset to 0 after a fault
    EXPECT_THROW(renderFigure(recordOf({"q"})), std::invalid_argument);
}

TEST(RecordFile, ReadsBackToTheSameRecordWithCommentsForTheReader) {
    const Record record = recordOf({"k", "phi"}, {{3, "-500"}, {20, " x=y "}}, 1, 2);
    const Figure figure = renderFigure(record);
    const std::string text = recordText(record, figure, "kestrune-render 9.9");
    EXPECT_EQ(text.rfind("# Kestrune record, written by kestrune-render 9.9:", 0), 0u);
    EXPECT_NE(text.find("\nEdit3=-500\n"), std::string::npos);
    EXPECT_NE(text.find("\nEdit20= x=y \n"), std::string::npos);
    EXPECT_NE(text.find("\ntype=1\nmask=2\ndraws=k phi\n# After the draws, the fields they write:\n# Edit2="),
              std::string::npos);
    EXPECT_NE(text.find("\n# Edit3=" + figure.panel.text(field::k1) + "\n"), std::string::npos);
    EXPECT_NE(text.find("\n# Edit9=" + figure.panel.text(field::phi2) + "\n"), std::string::npos);
    EXPECT_EQ(text.find("# Edit1="), std::string::npos);  // no draw writes Edit1
    EXPECT_NE(text.find("\n# SHA-256 of the pixels: " + pixelSha256(figure.picture) + "\n"),
              std::string::npos);

    Record back;
    parseParamsText(text, "r.txt").applyTo(back);
    EXPECT_EQ(panelText(back.panel), panelText(record.panel));
    EXPECT_EQ(back.draws, record.draws);
    EXPECT_EQ(back.spiralType, 1);
    EXPECT_EQ(back.regionMask, 2);

    const Record stopping = recordOf({"phi"}, {{4, "180"}});
    const std::string stopped = recordText(stopping, renderFigure(stopping), "x");
    EXPECT_NE(stopped.find("\n# Stopped at draw 1 of 1 (phi): 不正な浮動小数点数演算命令.\n"),
              std::string::npos);
}

// A record carries its figure's size, samples, averaging and depth only
// where they are not the window's figure's, in its text and in its PNG, and
// reads them back; a PNG that is no record does not set them.
TEST(RecordFile, SamplingOnlyWhereItIsNotTheWindowsFigure) {
    Record record = recordOf({"k"}, {});
    record.sampling = {2048, 4, Averaging::Encoded, 16};
    const Figure figure;  // no pixels: only the record's keys matter here
    const std::string text = recordText(record, figure, "x");
    EXPECT_NE(text.find("\ndraws=k\nsize=2048\nsupersample=4\naverage=encoded\ndepth=16\n# After"),
              std::string::npos);
    Record back;
    parseParamsText(text, "r.txt").applyTo(back);
    EXPECT_TRUE(sameRecord(back, record));

    const auto png = encodePng(Surface(), recordChunks(record, figure, "x"));
    Record fromPng;
    parsePngParams(std::string(png.begin(), png.end()), "r.png").applyTo(fromPng);
    EXPECT_TRUE(sameRecord(fromPng, record));

    record.sampling = {512, 2, Averaging::Linear, 8};
    EXPECT_NE(recordText(record, figure, "x").find("\ndraws=k\nsupersample=2\n# After"), std::string::npos);
    EXPECT_EQ(recordText(recordOf({"k"}, {}), figure, "x").find("size="), std::string::npos);

    const auto other = encodePng(Surface(), {{"Edit3", "110"}, {"size", "large"}, {"depth", "deep"}});
    const Params o = parsePngParams(std::string(other.begin(), other.end()), "other.png");
    EXPECT_FALSE(o.size || o.depth);
}

TEST(RecordFile, SamplingValuesOutOfRangeNameTheKey) {
    const std::pair<std::string, std::string> cases[] = {
        {"size=15", "r.txt:1: size takes a whole number from 16 to 8192, not '15'"},
        {"size=8193", "r.txt:1: size takes a whole number from 16 to 8192, not '8193'"},
        {"size= 512", "r.txt:1: size takes a whole number from 16 to 8192, not ' 512'"},
        {"supersample=0", "r.txt:1: supersample takes a whole number from 1 to 8, not '0'"},
        {"supersample=9", "r.txt:1: supersample takes a whole number from 1 to 8, not '9'"},
        {"average=gamma", "r.txt:1: average takes linear or encoded, not 'gamma'"},
        {"depth=12", "r.txt:1: depth takes 8 or 16, not '12'"},
        {"ppd=banana", "r.txt:1: ppd takes a positive number such as 40 or 37.5, not 'banana'"},
        {"deg=-5", "r.txt:1: deg takes a positive number such as 40 or 37.5, not '-5'"},
        {"dpi=0", "r.txt:1: dpi takes a whole number of pixels per inch from 1 to 1000000, not '0'"},
        // The three agree or the file is refused, naming it.
        {"size=960\nppd=37\ndeg=20", "r.txt: ppd=37 × deg=20 makes 740 pixels, not the size=960"},
        {"ppd=37.3\ndeg=10.1",
         "r.txt: ppd=37.3 × deg=10.1 is not a whole number of pixels (between 376 and 377); choose values "
         "whose product is a whole size, or give size"},
    };
    for (const auto& [line, message] : cases) {
        EXPECT_THROW_MESSAGE(parseParamsText(line, "r.txt"), ParamsError, message) << line;
    }
}

TEST(RecordFile, PngCarriesTheRecordAndOlderPngsTheirPanelOnly) {
    const Record record = recordOf({"p", "k"}, {{5, "50"}, {37, "七十五"}});
    const Figure figure = renderFigure(record);
    const auto bytes =
        encodePng(*figure.picture.surface(), recordChunks(record, figure, "kestrune-render 9.9"));
    const Params p = parsePngParams(std::string(bytes.begin(), bytes.end()), "r.png");
    Record back;
    p.applyTo(back);
    EXPECT_EQ(panelText(back.panel), panelText(record.panel));
    EXPECT_EQ(back.draws, record.draws);

    std::map<std::string, std::string> chunks;
    for (const TextChunk& c : readPngTexts(std::string(bytes.begin(), bytes.end())))
        chunks[c.keyword] = c.text;
    EXPECT_EQ(chunks["Software"], "kestrune-render 9.9");
    EXPECT_EQ(chunks["after Edit3"], figure.panel.text(field::k1));
    EXPECT_EQ(chunks["pixels SHA-256"], pixelSha256(figure.picture));
    EXPECT_EQ(chunks.count("after Edit1"), 0u);

    // An older PNG: the panel after its draws, and the draws that ran for
    // the reader only.
    const auto older = encodePng(Surface(), {{"Edit3", "110"}, {"draws", "p k (stopped with an error)"}});
    const Params o = parsePngParams(std::string(older.begin(), older.end()), "old.png");
    EXPECT_EQ(o.texts, (std::map<int, std::string>{{3, "110"}}));
    EXPECT_FALSE(o.draws);

    const auto noDraws = encodePng(Surface(), {{"Edit3", "110"}, {"record", "1"}});
    EXPECT_THROW(parsePngParams(std::string(noDraws.begin(), noDraws.end()), "n.png"), ParamsError);
}

}  // namespace
}  // namespace kestrune
