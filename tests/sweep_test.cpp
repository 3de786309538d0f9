// Sweeps: their values and order, shards, file-name patterns, manifests.
#include "sweep/sweep.h"

#include <gtest/gtest.h>

#include "panel/field_table.h"
#include "sweep/manifest.h"
#include "sweep/out_pattern.h"
#include "throw_message.h"

namespace kestrune {
namespace {

Sweep sweepOf(std::vector<std::string> options) {
    std::vector<SweepAxis> axes;
    for (const std::string& o : options) axes.push_back(SweepAxis::parse(o));
    return Sweep(std::move(axes));
}

std::vector<std::string> valuesOf(const SweepAxis& axis) {
    std::vector<std::string> values;
    for (std::uint64_t i = 0; i < axis.size(); ++i) values.push_back(axis.value(i));
    return values;
}

TEST(Sweep, RangesAndLists) {
    using V = std::vector<std::string>;
    const std::pair<std::string, V> cases[] = {
        {"k1=250:1000:250", {"250", "500", "750", "1000"}},
        {"Edit3=250:900:250", {"250", "500", "750"}},  // never past TO
        {"n1=3:-3:-3", {"3", "0", "-3"}},
        {"w=7:7:1", {"7"}},
        {"radius=-9223372036854775808:-9223372036854775807:5", {"-9223372036854775808"}},
        {"bg_red=1,, 2 ,x", {"1", "", " 2 ", "x"}},  // texts as given
        {"k1=", {""}},
        {"type=0,1", {"0", "1"}},
        {"mask=0:2:1", {"0", "1", "2"}},
    };
    for (const auto& [option, values] : cases) {
        EXPECT_EQ(valuesOf(SweepAxis::parse(option)), values) << option;
    }
    EXPECT_EQ(valuesOf(SweepAxis::of("k1", {"1,5", "2:3"})), (V{"1,5", "2:3"}));  // as they are
    EXPECT_THROW_MESSAGE(SweepAxis::of("mask", {"3"}), std::invalid_argument, "mask takes 0 to 2, not '3'");
}

TEST(Sweep, BadOptionsSayWhy) {
    const std::pair<std::string, std::string> cases[] = {
        {"k1", "--sweep takes NAME=FROM:TO:STEP or NAME=V1,V2,…, not 'k1'"},
        {"k1=1:2", "a range is FROM:TO:STEP in decimal integers, not '1:2'"},
        {"k1=1:2:x", "a range is FROM:TO:STEP in decimal integers, not '1:2:x'"},
        {"k1=+1:2:1", "a range is FROM:TO:STEP in decimal integers, not '+1:2:1'"},
        {"k1=1:99999999999999999999:1",
         "a range is FROM:TO:STEP in decimal integers, not '1:99999999999999999999:1'"},
        {"k1=1:5:0", "the range 1:5:0 has a step of 0"},
        {"k1=5:1:1", "the range 5:1:1 steps away from its end: the step must be negative to go from 5 to 1"},
        {"k1=1:5:-1",
         "the range 1:5:-1 steps away from its end: the step must be positive to go from 1 to 5"},
        {"type=0:2:1", "type takes 0 to 1, not '2'"},
        {"mask=1,3", "mask takes 0 to 2, not '3'"},
        {"kk=1",
         "unknown key 'kk' (closest: k1, k2; keys are Edit1 to Edit37, their aliases, type and mask)"},
    };
    for (const auto& [option, message] : cases) {
        EXPECT_THROW_MESSAGE(SweepAxis::parse(option), std::invalid_argument, message) << option;
    }
    EXPECT_THROW_MESSAGE(sweepOf({"k1=1,2", "Edit3=5"}), std::invalid_argument,
                         "--sweep Edit3 and --sweep k1 name the same Edit3");
    EXPECT_THROW_MESSAGE(sweepOf({"k1=1:1000:1", "k2=1:1001:1"}), std::invalid_argument,
                         "a sweep holds at most 1000000 figures; split it into several");
    EXPECT_THROW_MESSAGE(sweepOf({"k1=0:9223372036854775807:1"}), std::invalid_argument,
                         "a sweep holds at most 1000000 figures; split it into several");
}

TEST(Sweep, FirstOptionVariesSlowest) {
    const Sweep sweep = sweepOf({"k1=1,2", "n1=10:30:10", "type=0,1"});
    ASSERT_EQ(sweep.size(), 12u);
    EXPECT_EQ(sweep.valuesAt(0), (std::vector<std::string>{"1", "10", "0"}));
    EXPECT_EQ(sweep.valuesAt(1), (std::vector<std::string>{"1", "10", "1"}));
    EXPECT_EQ(sweep.valuesAt(2), (std::vector<std::string>{"1", "20", "0"}));
    EXPECT_EQ(sweep.valuesAt(11), (std::vector<std::string>{"2", "30", "1"}));

    Record base;
    base.panel.setText(field::k1, "999");
    const Record r = sweep.apply(base, sweep.valuesAt(7));  // k1=2, n1=10, type=1
    EXPECT_EQ(r.panel.text(field::k1), "2");
    EXPECT_EQ(r.panel.text(field::n1), "10");
    EXPECT_EQ(r.spiralType, 1);
    EXPECT_EQ(Sweep().size(), 1u);
}

// The renderer's sweeps also take the figure's sampling; each value is what
// a record's line takes, checked before any figure (every value of a range:
// a depth's 8:16:4 holds a 12). Python's sweeps, which draw the window's
// figure only, do not take them.
TEST(Sweep, SamplingAxes) {
    std::vector<SweepAxis> axes;
    for (const char* option : {"size=64:256:64", "supersample=1,4", "average=encoded", "depth=16"})
        axes.push_back(SweepAxis::parse(option, KeySet::SweepKeys));
    EXPECT_EQ(valuesOf(axes[0]), (std::vector<std::string>{"64", "128", "192", "256"}));
    const Sweep sweep(std::move(axes));
    Record base;
    base.panel.setText(field::k1, "999");
    const Record r = sweep.apply(base, sweep.valuesAt(5));  // 192, 4
    EXPECT_EQ(r.sampling, (Sampling{192, 4, Averaging::Encoded, 16}));
    EXPECT_EQ(r.panel.text(field::k1), "999");

    const std::pair<std::string, std::string> bad[] = {
        {"size=8,16", "size takes a whole number from 16 to 8192, not '8'"},
        {"size=16:9000:100", "size takes a whole number from 16 to 8192, not '8916'"},
        {"supersample=0:8:1", "supersample takes a whole number from 1 to 8, not '0'"},
        {"depth=8:16:4", "depth takes 8 or 16, not '12'"},
        {"average=linear,gamma", "average takes linear or encoded, not 'gamma'"},
        {"draws=k",
         "unknown key 'draws' (closest: a1, a2, radius; keys are Edit1 to Edit37, their aliases, "
         "type, mask, size, supersample, average and depth)"},
    };
    for (const auto& [option, message] : bad) {
        EXPECT_THROW_MESSAGE(SweepAxis::parse(option, KeySet::SweepKeys), std::invalid_argument, message)
            << option;
    }
    EXPECT_THROW(SweepAxis::parse("size=64"), std::invalid_argument);
    EXPECT_THROW(SweepAxis::of("depth", {"16"}), std::invalid_argument);
}

TEST(Sweep, ShardsPartTheCombinations) {
    const Shard s = Shard::parse("1/3");
    EXPECT_TRUE(s.holds(1) && s.holds(4) && !s.holds(0) && !s.holds(5));
    for (const char* bad : {"3/3", "-1/2", "1/0", "1", "a/b", "1/2/3"}) {
        EXPECT_THROW_MESSAGE(Shard::parse(bad), std::invalid_argument,
                             "--shard takes K/N with 0 <= K < N, not '" + std::string(bad) + "'");
    }
}

TEST(OutPattern, NamesFromValuesAndIndex) {
    const Sweep sweep = sweepOf({"k1=250,500", "n1=8"});
    const OutPattern p("figs/k{k1}-n{Edit2}-{index}.png", sweep, "--out");
    EXPECT_EQ(p.nameFor(1, sweep.valuesAt(1)), "figs/k500-n8-1.png");
    EXPECT_NO_THROW(checkNames({&p}, sweep));
    const OutPattern padded("f{index:04}-{index:01}.png", sweep, "--out");
    EXPECT_EQ(padded.nameFor(7, sweep.valuesAt(1)), "f0007-7.png");
    EXPECT_EQ(padded.nameFor(12345, sweep.valuesAt(1)), "f12345-12345.png");

    const std::pair<std::string, std::string> bad[] = {
        {"f{k2}.png", "--out: the placeholder {k2} names no swept key nor index: Edit8 is not swept"},
        {"f{kk}.png",
         "--out: the placeholder {kk} names no swept key nor index: unknown key 'kk' (closest: k1, "
         "k2; keys are Edit1 to Edit37, their aliases, type, mask, size, supersample, average and depth)"},
        {"f{size}.png", "--out: the placeholder {size} names no swept key nor index: size is not swept"},
        {"f{k1.png", "--out: a brace that opens or closes no placeholder in 'f{k1.png'"},
        {"f}.png", "--out: a brace that opens or closes no placeholder in 'f}.png'"},
        {"f{{k1}}.png", "--out: a brace that opens or closes no placeholder in 'f{{k1}}.png'"},
        {"f{index:4}.png", "--out: {index:4} pads the index as {index:0N}, N a digit from 1 to 9"},
        {"f{index:010}.png", "--out: {index:010} pads the index as {index:0N}, N a digit from 1 to 9"},
    };
    for (const auto& [pattern, message] : bad) {
        EXPECT_THROW_MESSAGE(OutPattern(pattern, sweep, "--out"), std::invalid_argument, message) << pattern;
    }
}

TEST(OutPattern, TwoFiguresOneNameIsRefused) {
    const Sweep sweep = sweepOf({"k1=1,11", "n1=11,1"});
    const OutPattern joined("{k1}{n1}.png", sweep, "--out");  // 1 + 11 and 11 + 1
    EXPECT_THROW_MESSAGE(
        checkNames({&joined}, sweep), std::invalid_argument,
        "figures 0 and 3 of the sweep would both be written to '111.png'; put {index} or the swept "
        "names in the pattern");
    const OutPattern partial("k{k1}.png", sweep, "--out");
    EXPECT_THROW(checkNames({&partial}, sweep), std::invalid_argument);
    const OutPattern out("{index}.png", sweep, "--out"), record("{index}.png", sweep, "--record");
    EXPECT_THROW_MESSAGE(
        checkNames({&out, &record}, sweep), std::invalid_argument,
        "two files of figure 0 of the sweep would both be written to '0.png'; give each pattern a name of "
        "its own");

    const Sweep slash = sweepOf({"k1=1,a/b"});
    const OutPattern p("{k1}.png", slash, "--out");
    EXPECT_THROW_MESSAGE(checkNames({&p}, slash), std::invalid_argument,
                         "the value 'a/b' of k1 cannot go into a file name");
    const Sweep dots = sweepOf({"k1=..,1"});
    EXPECT_THROW(checkNames({&p}, dots), std::invalid_argument);
}

TEST(Manifest, CsvQuotingAndRows) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},   {"", ""},
        {"a,b", "\"a,b\""},   {"say \"x\"", "\"say \"\"x\"\"\""},
        {"1\n2", "\"1\n2\""}, {" 5", "\" 5\""},
        {"5 ", "\"5 \""},     {"'a' は整数ではありません.", "'a' は整数ではありません."},
    };
    for (const auto& [text, field] : cases) EXPECT_EQ(csvField(text), field) << text;

    const Sweep sweep = sweepOf({"k1=1,2", "type=0,1"});
    EXPECT_EQ(manifestHeader(sweep), "index,file,k1 (Edit3),type,status,error,sha256\n");
    const ManifestRow row{3, "a,b.png", {"x,\"y\"\n", "1"}, 1, "'x,y' は整数ではありません.", "ab12"};
    EXPECT_EQ(manifestLine(row),
              "3,\"a,b.png\",\"x,\"\"y\"\"\n\",1,1,\"'x,y' は整数ではありません.\",ab12\n");

    // Read back, the last row of an index holds; "Edit3" is the column "k1 (Edit3)".
    const auto rows = manifestRows("index,file,Edit3,type,status,error,sha256\n" + manifestLine(row) +
                                       manifestLine({3, "", {"2", "0"}, 0, "", "cd34"}),
                                   sweep);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at(3).values, (std::vector<std::string>{"2", "0"}));
    EXPECT_EQ(rows.at(3).sha256, "cd34");
    EXPECT_EQ(csvRecords(manifestLine(row)),
              (std::vector<std::vector<std::string>>{
                  {"3", "a,b.png", "x,\"y\"\n", "1", "1", "'x,y' は整数ではありません.", "ab12"}}));
}

// The error column holds the box's text and the English line on one line;
// rows with the box's text alone, as earlier runs wrote them, read alike.
TEST(Manifest, ErrorColumnWithTheEnglishLineAndWithout) {
    const Sweep sweep = sweepOf({"k1=1,2"});
    const std::string error =
        manifestError("0 による浮動小数点数除算.",
                      "draw 1 of 1 (k) stopped: floating-point division by zero in 1 / k1: "
                      "k1 (Edit3) = 0, with Bernoulli's spirals");
    EXPECT_EQ(
        error,
        "0 による浮動小数点数除算. | draw 1 of 1 (k) stopped: floating-point division by zero in 1 / k1: "
        "k1 (Edit3) = 0, with Bernoulli's spirals");
    const ManifestRow earlier{0, "f0.png", {"1"}, 1, "0 による浮動小数点数除算.", "ab"};
    const ManifestRow now{1, "f1.png", {"2"}, 1, error, "cd"};
    EXPECT_EQ(manifestLine(now), "1,f1.png,2,1,\"" + error + "\",cd\n");  // its commas quoted
    const auto rows = manifestRows(manifestHeader(sweep) + manifestLine(earlier) + manifestLine(now), sweep);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(0).error, earlier.error);
    EXPECT_EQ(rows.at(1).error, error);
}

}  // namespace
}  // namespace kestrune
