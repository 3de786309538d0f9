// Records, names and sweeps as the renderer's users meet them.
//
// KESTRUNE_PROPERTY_CASES sets how many random records make the round trip
// (a fixed sample of 6 by default), KESTRUNE_PROPERTY_SEED the first seed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "panel/field_table.h"
#include "picture/picture_format.h"
#include "picture/png.h"
#include "random_panels.h"
#include "record/figure.h"
#include "record/params.h"
#include "record/pixel_hash.h"
#include "renderer_process.h"

namespace {

namespace fs = std::filesystem;
namespace field = kestrune::field;

using Result = kestrune::test::RendererResult;

// Wraps text in single quotes for the shell that runs the command. Within such quotes nothing can
// be escaped, so each quote in the text closes them, adds an escaped quote and opens them again:
// a'b becomes 'a'\''b'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Fixture for tests that run the renderer as its own process, in the folder dir_ that the base
// class provides. Paths go into the commands unquoted, so dir_ must hold no spaces or characters
// special to the shell.
class RecordCli : public kestrune::test::TempFolderTest {
protected:
    // args is one piece of shell text, so a test may quote and redirect in it. The file name
    // stderr in dir_ is taken by this call; a test must not give it to an output of its own.
    Result run(const std::string& args) { return kestrune::test::runRenderer(args, dir_ / "stderr"); }
    // Reads the whole file as bytes. A file that cannot be opened reads as an empty string, so two
    // missing files compare equal; where that could hide a failure, check the size or existence as
    // well.
    std::string text(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string path(const std::string& name) { return (dir_ / name).string(); }
};

// An unset or empty variable gives the fallback. Other text goes through atoi, so a value that
// does not start with a number counts as 0, and 0 cases means that the round trip loop does not
// run.
int environmentNumber(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

// A random record as options: texts near every threshold, both spiral
// types, every mask, one to three draws of any kind.
std::string randomRecordOptions(std::uint32_t seed) {
    // Each choice below draws from this one generator. Adding, removing or moving a pick therefore
    // changes which record a seed stands for, and seeds noted from earlier failures no longer
    // repeat them.
    kestrune::PanelValues values(seed);
    std::string options;
    // pick(n) gives 0 to n − 1, so a record has 0 to 7 edits. The same field may be picked more
    // than once.
    for (int edits = values.pick(8); edits > 0; --edits) {
        // One edit in four, on average, may fall on any field; the others stay within Edit1 to
        // Edit16.
        const int field = values.pick(4) == 0 ? 1 + values.pick(kestrune::kFieldCount) : 1 + values.pick(16);
        options += " --set " + quoted("Edit" + std::to_string(field) + "=" + values.text(field));
    }
    options += " --type " + std::to_string(values.pick(2)) + " --mask " + std::to_string(values.pick(3));
    static const char* const kDraws[] = {"k", "phi", "p"};
    // The kinds are picked independently, so a record may repeat one, as in k k p; a later draw
    // then starts from the texts an earlier one left.
    for (int draws = 1 + values.pick(3); draws > 0; --draws)
        options += std::string(" --draw ") + kDraws[values.pick(3)];
    return options;
}

TEST_F(RecordCli, RecordsAndTheirPngsMakeTheFigureAgain) {
    const int count = environmentNumber("KESTRUNE_PROPERTY_CASES", 6);
    const auto first = static_cast<std::uint32_t>(environmentNumber("KESTRUNE_PROPERTY_SEED", 1));
    // With the defaults this runs seeds 1 to 6. To repeat one reported failure, set the first seed
    // to the number in its trace and the count to 1.
    for (std::uint32_t seed = first; seed < first + static_cast<std::uint32_t>(count); ++seed) {
        const std::string options = randomRecordOptions(seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + ":" + options);
        // Failed draws leave their picture too, so that it is compared as well.
        const Result made =
            run(options + " --keep-partial --record " + path("r.txt") + " --out " + path("o.png"));
        // Status 1 is a draw that stopped, which is a fair case here. Status 2 or 3 would mean
        // that the options were refused or an output could not be written, and there would be
        // nothing to replay.
        ASSERT_TRUE(made.status == 0 || made.status == 1) << made.err;
        // Each replay also writes a record of its own, so the comparison covers the record that
        // was read back as well as the picture it makes.
        const Result fromText = run("--keep-partial --params " + path("r.txt") + " --out " + path("a.png") +
                                    " --record " + path("ra.txt"));
        const Result fromPng = run("--keep-partial --params " + path("o.png") + " --out " + path("b.png") +
                                   " --record " + path("rb.txt"));
        EXPECT_EQ(fromText.status, made.status) << fromText.err;
        EXPECT_EQ(fromPng.status, made.status) << fromPng.err;
        // The messages must agree too: a draw that stops has to stop in the replay with the same
        // words.
        EXPECT_EQ(fromText.err, made.err);
        const std::string png = text(path("o.png")), record = text(path("r.txt"));
        // Without this check three missing pictures would pass the next line, since text() reads a
        // missing file as empty.
        EXPECT_FALSE(png.empty());
        // Compared inside EXPECT_TRUE, so that a mismatch does not print whole PNGs into the test
        // log.
        EXPECT_TRUE(text(path("a.png")) == png && text(path("b.png")) == png);
        EXPECT_EQ(text(path("ra.txt")), record);
        EXPECT_EQ(text(path("rb.txt")), record);
    }
}

// Makes one figure three ways, from the options, from its record and from its PNG. The options all
// differ from the defaults, so a setting lost on the way would show in the pixels.
TEST_F(RecordCli, RecordAndItsPngEachGiveTheSameBmp) {
    const std::string options = "--set phi1=30 --mask 2 --draw phi --draw k --type 1";
    ASSERT_EQ(run(options + " --record " + path("r.txt") + " --out " + path("o.png")).status, 0);
    ASSERT_EQ(run(options + " --out " + path("first.bmp")).status, 0);
    ASSERT_EQ(run("--params " + path("r.txt") + " --out " + path("a.bmp")).status, 0);
    ASSERT_EQ(run("--params " + path("o.png") + " --out " + path("b.bmp")).status, 0);
    const std::string first = text(path("first.bmp"));
    // A header of 54 bytes and 512 × 512 pixels of 3 bytes: 54 + 786432. A row of 1536 bytes is
    // already a multiple of 4, so no padding is added.
    EXPECT_EQ(first.size(), 786486u);
    EXPECT_EQ(text(path("a.bmp")), first);
    EXPECT_EQ(text(path("b.bmp")), first);

    // A --draw given replaces the record's draws; the panel is the record's.
    ASSERT_EQ(run("--params " + path("r.txt") + " --draw phi --out " + path("c.bmp")).status, 0);
    // The same figure spelled out: phi1, mask and type as in r.txt, but the one phi draw in place
    // of the record's phi and k.
    ASSERT_EQ(run("--set phi1=30 --mask 2 --type 1 --draw phi --out " + path("d.bmp")).status, 0);
    EXPECT_EQ(text(path("c.bmp")), text(path("d.bmp")));
}

// What a record carries beyond the panel (the sampling, the visual angle,
// the dpi) comes back with it: its PNG and its record file each replay to
// the same bytes; a BMP, which records no dpi, is made from either.
TEST_F(RecordCli, AReplayIsTheSameFileByteForByte) {
    // Size, ppd and deg are tied by size = ppd × deg, so each case gives two of them at most: 64
    // at ppd 16 makes deg 4, and 40 at deg 2.5 makes ppd 16.
    const std::string cases[] = {
        "--dpi 96",
        "--dpi 300 --size 64 --ppd 16 --draw p",
        "--size 40 --supersample 2 --depth 16 --dpi 72 --deg 2.5",
    };
    for (const std::string& options : cases) {
        ASSERT_EQ(run(options + " --out " + path("o.png") + " --record " + path("r.txt")).status, 0)
            << options;
        const std::string png = text(path("o.png")), record = text(path("r.txt"));
        // The PNG is replayed from o.png, which is also the file compared against; the replay
        // writes to a.png so that its source stays untouched.
        for (const char* source : {"o.png", "r.txt"}) {
            const Result again =
                run("--params " + path(source) + " --out " + path("a.png") + " --record " + path("ra.txt"));
            ASSERT_EQ(again.status, 0) << options << again.err;
            EXPECT_TRUE(text(path("a.png")) == png) << options << " from " << source;
            EXPECT_EQ(text(path("ra.txt")), record) << options << " from " << source;
        }
    }
    // o.png is still the last case's, whose record asks for depth 16. A BMP cannot hold that, so
    // --depth 8 has to override the record.
    EXPECT_EQ(run("--params " + path("o.png") + " --depth 8 --out " + path("a.bmp")).status, 0);
    // A record replayed after another is its own figure: the window's sampling where it says none.
    ASSERT_EQ(run("--out " + path("plain.png")).status, 0);
    // The first record sets size 40, supersample 2 and depth 16; the second has no such keys. If
    // the first one's values stayed in force, b.png would differ from plain.png.
    ASSERT_EQ(run("--params " + path("o.png") + " --params " + path("plain.png") + " --out " + path("b.png"))
                  .status,
              0);
    EXPECT_TRUE(text(path("b.png")) == text(path("plain.png")));
}

// A file named as a PNG that is none (empty, text, its signature cut off)
// is said to be none, by --params and --verify alike; the same bytes under
// another name are what they are.
TEST_F(RecordCli, AFileNamedPngThatIsNoneIsNotAPng) {
    // The last name has its ending in capitals, so the ending must be matched without regard to
    // case. Its 6 bytes are the start of the 8-byte PNG signature.
    const std::pair<std::string, std::string> files[] = {
        {"empty.png", ""},
        {"text.png", "Edit3=500\n"},
        {"cut.PNG", std::string("\x89PNG\r\n", 6)},
    };
    for (const auto& [name, bytes] : files) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before the renderer starts. The other files written this way rely on it too.
        std::ofstream(path(name), std::ios::binary) << bytes;
        const Result params = run("--params " + path(name) + " --out " + path("e.png"));
        EXPECT_EQ(params.status, 2) << name;
        // Only the first line is compared; whatever follows it on stderr is left open. With no
        // line break find gives npos, and the whole text is taken.
        EXPECT_EQ(params.err.substr(0, params.err.find('\n')),
                  "kestrune-render: " + path(name) + ": not a PNG");
        EXPECT_FALSE(fs::exists(path("e.png"))) << name;
        const Result verify = run("--verify " + path(name));
        // The same file gives status 2 as a source of parameters but 1 here, where an unreadable
        // file is a verdict, printed on stdout, and not a misuse of the options.
        EXPECT_EQ(verify.status, 1) << name;
        EXPECT_EQ(verify.out, path(name) + ": cannot be read: not a PNG\n");
    }
    // The same bytes as text.png, now under a name that promises no PNG, are read as a parameter
    // file.
    std::ofstream(path("text.txt"), std::ios::binary) << "Edit3=500\n";
    EXPECT_EQ(run("--params " + path("text.txt") + " --out " + path("t.png")).status, 0);
}

// A value the user never typed is named where it came from.
TEST_F(RecordCli, ARecordsDepthThatABmpCannotHoldIsNamedByTheRecord) {
    ASSERT_EQ(run("--size 32 --depth 16 --out " + path("deep.png")).status, 0);
    const Result r = run("--params " + path("deep.png") + " --out " + path("o.bmp"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(
        r.err.substr(0, r.err.find('\n')),
        "kestrune-render: the record in " + path("deep.png") +
            " asks for 16-bit depth (depth=16), which needs a PNG; a BMP holds 8 bits a channel: write a "
            "PNG, or add --depth 8");
    EXPECT_FALSE(fs::exists(path("o.bmp")));
    // Typed, it is the option's own message, wherever it stands.
    const Result typed = run("--depth 16 --params " + path("deep.png") + " --out " + path("o.bmp"));
    // Here --depth stands before --params and the record asks for 16 as well, yet the message
    // names the option, not the record.
    EXPECT_EQ(typed.err.substr(0, typed.err.find('\n')),
              "kestrune-render: --depth 16 needs a PNG; a BMP holds 8 bits a channel");
}

// A PNG of the renderer before records: the panel after its draws, and
// which draws ran. Its panel loads; one k-based draw makes its figure again.
TEST_F(RecordCli, AnOlderPngGivesItsPanelAndAKFigureAgain) {
    kestrune::Record record;
    record.panel.setText(field::k1, "500");
    record.spiralType = 1;
    record.draws = {"k"};
    const kestrune::Figure figure = kestrune::renderFigure(record);
    // Entries from the panel after the draw, as the older files had them. No "record" chunk is
    // added, and that is what makes a reader take only the panel from this PNG.
    auto texts = kestrune::paramEntries(figure.panel, 1, 1);
    texts.push_back({"Software", "kestrune-render 0.1.0"});
    texts.push_back({"draws", "k"});
    const auto png = kestrune::encodePng(*figure.picture.surface(), texts);
    std::ofstream(path("old.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    // No --draw is given and the "draws" chunk is not obeyed, so the figure comes from the default
    // draw, a single k.
    const Result again = run("--params " + path("old.png") + " --out " + path("a.bmp") + " --panel");
    EXPECT_EQ(again.status, 0) << again.err;
    const auto bmp = kestrune::encodePicture(*figure.picture.surface(), kestrune::PictureFormat::Bmp);
    EXPECT_EQ(text(path("a.bmp")), std::string(bmp.begin(), bmp.end()));
    // texts ends with the Software and draws chunks, which are not part of the panel. The expected
    // text is cut to the length printed, so the output has to match it from the start.
    EXPECT_EQ(again.out, kestrune::formatParams(texts).substr(0, again.out.size()));
}

// The line break at the front of each searched text ties it to the start of a line. "\nEdit4="
// thus finds a value, and cannot match the commented "# Edit4=" that gives the value after the
// draws.
TEST_F(RecordCli, PanelPrintsThePanelAfterTheDraws) {
    const Result r = run("--set Edit3=500 --record " + path("r.txt") + " --panel");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nEdit4=14\n"), std::string::npos) << r.out;      // derived by the draw
    EXPECT_NE(text(path("r.txt")).find("\nEdit4=0\n"), std::string::npos);  // the record's is from before
    EXPECT_NE(text(path("r.txt")).find("\n# Edit4=14\n"), std::string::npos);
    EXPECT_EQ(r.out.find("draws="), std::string::npos);
}

// k1 is Edit3 and radius is Edit13, on the command line and in a parameter file alike. The printed
// panels can be compared whole because neither form leaves a trace of the name that was typed.
TEST_F(RecordCli, AliasesAndFieldNamesAreOne) {
    const Result byAlias = run("--set k1=500 --set radius=200 --out " + path("a.bmp") + " --panel");
    const Result byName = run("--set Edit3=500 --set Edit13=200 --out " + path("b.bmp") + " --panel");
    EXPECT_EQ(byAlias.status, 0) << byAlias.err;
    EXPECT_EQ(byAlias.out, byName.out);  // printed as EditN
    EXPECT_EQ(text(path("a.bmp")), text(path("b.bmp")));

    std::ofstream(path("p.txt")) << "k1=500\nradius=200\n";
    EXPECT_EQ(run("--params " + path("p.txt") + " --panel").out, byName.out);

    const Result unknown = run("--set kk=5");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err.substr(0, unknown.err.find('\n')),
              "kestrune-render: --set: unknown field 'kk' (closest: k1, k2; fields are Edit1 to Edit37 and "
              "their aliases)");
    const Result fields = run("--fields");
    EXPECT_EQ(fields.status, 0);
    EXPECT_NE(fields.out.find("\nEdit3 (k1): default 1000, unit 1/1000, caption \"k, /1000\"\n"),
              std::string::npos);
}

// The pixels of a 24-bit BMP as a surface, to hash them.
std::string bmpSha256(const std::string& bmp) {
    // Takes the pixels back out of the file, so that the manifest's hash is checked against what a
    // single render wrote. bmp must be a whole 24-bit file of kSize × kSize pixels; its length and
    // header are not looked at.
    kestrune::Surface surface;
    for (int y = 0; y < kestrune::Surface::kSize; ++y) {
        for (int x = 0; x < kestrune::Surface::kSize; ++x) {
            // A BMP stores its bottom row first, after 54 bytes of header. The top left pixel, x =
            // 0 and y = 0, is thus at 54 + 511 × 512 × 3 = 784950.
            const auto at = 54 + static_cast<std::size_t>(
                                     (kestrune::Surface::kSize - 1 - y) * kestrune::Surface::kSize + x) *
                                     3;
            // The step through unsigned char matters where char is signed: a byte of 0x80 or more
            // would otherwise widen to a number with its high bits set and spoil the other
            // channels.
            const auto byte = [&](std::size_t i) {
                return static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + i]));
            };
            // The file holds blue, green, red, while a Colour has red in its lowest byte: the
            // bytes 56 34 12 become 0x563412.
            surface.write(x, y, static_cast<kestrune::Colour>(byte(2) | byte(1) << 8 | byte(0) << 16));
        }
    }
    return kestrune::pixelSha256(surface);
}

// A line break at the end of the text adds no empty last line, so the size is the number of lines
// written.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_F(RecordCli, SweepEqualsSingleRendersAndShardsMakeItUp) {
    // 2 values of k1 and 3 of Edit2 (4, 8 and 12) make 6 figures. The unusable Edit2=x has to give
    // way to the swept values; if it did not, the figures would not equal the single renders.
    const std::string sweep = " --sweep k1=250,500 --sweep Edit2=4:12:4 --set Edit2=x";
    const Result whole =
        run(sweep + " --out " + path("f{index}-k{k1}-n{n1}.bmp") + " --manifest " + path("m.csv"));
    EXPECT_EQ(whole.status, 0) << whole.err;
    const std::vector<std::string> rows = lines(text(path("m.csv")));
    // One header line and 6 figures.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], "index,file,k1 (Edit3),Edit2,status,error,sha256");
    int index = 0;
    // The first --sweep varies slowest, so k1=500 with Edit2=8 is index 4. The loops must keep
    // this nesting for index to stay in step with the files and rows.
    for (const char* k : {"250", "500"}) {
        for (const char* n : {"4", "8", "12"}) {
            const std::string name = "f" + std::to_string(index) + "-k" + k + "-n" + n + ".bmp";
            ASSERT_EQ(
                run(std::string("--set k1=") + k + " --set n1=" + n + " --out " + path("one.bmp")).status, 0);
            const std::string single = text(path("one.bmp"));
            EXPECT_EQ(text(path(name)), single) << name;
            // The row after the header plus index. Status 0 is followed by an empty error, hence
            // the two commas before the hash.
            EXPECT_EQ(
                rows[static_cast<std::size_t>(index) + 1],
                std::to_string(index) + "," + path(name) + "," + k + "," + n + ",0,," + bmpSha256(single));
            ++index;
        }
    }

    // The shards, the second first, into one manifest: the header once, then
    // each shard's rows.
    const std::string shards = sweep + " --out " + path("s{index}.bmp") + " --manifest " + path("ms.csv");
    // Running shard 1 first puts the rows out of index order and makes it the run that writes the
    // header.
    ASSERT_EQ(run(shards + " --shard 1/2").status, 0);
    ASSERT_EQ(run(shards + " --shard 0/2").status, 0);
    std::vector<std::string> joined = lines(text(path("ms.csv")));
    std::vector<std::string> expected = lines(text(path("m.csv")));
    // The shards were given shorter file names, so the paths from the whole sweep are rewritten to
    // match: f4-k500-n8 becomes s4. The rest of the row, hash included, must agree unchanged.
    for (auto& row : expected) row = std::regex_replace(row, std::regex("f([0-9])-k[0-9]+-n[0-9]+"), "s$1");
    EXPECT_EQ(joined.front(), expected.front());
    // The header is left out of the sort. A second header among the shards' rows would be an extra
    // line and fail the comparison.
    std::sort(joined.begin() + 1, joined.end());
    std::sort(expected.begin() + 1, expected.end());
    EXPECT_EQ(joined, expected);
}

TEST_F(RecordCli, AFailingFigureDoesNotStopTheSweep) {
    const Result r =
        run("--sweep 'k1=500,bad,700' --out " + path("f{k1}.png") + " --manifest " + path("m.csv"));
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> rows = lines(text(path("m.csv")));
    ASSERT_EQ(rows.size(), 4u);
    // Each row up to its hash. The error of the second figure contains a comma, so the CSV field
    // is in double quotes.
    const std::string prefixes[] = {
        "0," + path("f500.png") + ",500,0,,",
        "1," + path("fbad.png") +
            ",bad,1,\"'bad' は整数ではありません. | draw 1 of 1 (k) stopped: Edit3 (k1) "
            "holds 'bad', which is not an integer\",",
        "2," + path("f700.png") + ",700,0,,"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i + 1].rfind(prefixes[i], 0), 0u) << rows[i + 1];
        // 64 hexadecimal digits follow the prefix. The failed figure has a hash as well, even
        // though its picture is not kept.
        EXPECT_EQ(rows[i + 1].size(), prefixes[i].size() + 64)
            << rows[i + 1];  // the SHA-256 of what was drawn
    }
    EXPECT_TRUE(fs::exists(path("f500.png")));
    EXPECT_FALSE(fs::exists(path("fbad.png")));  // a failed figure leaves no file
    EXPECT_TRUE(fs::exists(path("f700.png")));

    // Without a placeholder in --out both figures have the same path, which is refused as a misuse
    // (status 2).
    const Result clash = run("--sweep k1=1,2 --out " + path("same.png"));
    EXPECT_EQ(clash.status, 2);
    EXPECT_NE(clash.err.find("would both be written to"), std::string::npos) << clash.err;
}

// The manifest is the user's: a descriptor's file is added to, not replaced;
// a folder is an output that cannot be written (status 3), before any figure.
TEST_F(RecordCli, ManifestIsWrittenWhereItIsPointed) {
    std::ofstream(path("log")) << "earlier\n";
    // The shell opens the log for appending and the renderer reaches it through /dev/stdout.
    // Opening that as a new file would empty the log and lose "earlier".
    const Result appended = run("--sweep k1=1,2 --manifest /dev/stdout >> " + path("log"));
    EXPECT_EQ(appended.status, 0) << appended.err;
    const std::vector<std::string> log = lines(text(path("log")));
    // The earlier line, the header and one row for each of the two figures.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "earlier");
    EXPECT_EQ(log[1], "index,file,k1 (Edit3),status,error,sha256");

    const Result folder = run("--sweep k1=1,2 --out " + path("f{k1}.bmp") + " --manifest " + dir_.string());
    EXPECT_EQ(folder.status, 3);
    EXPECT_EQ(folder.err, "kestrune-render: cannot create " + dir_.string() + ": Is a directory\n");
    EXPECT_FALSE(fs::exists(path("f1.bmp")));
}

// Changes the first occurrence only. If from is not there the test is marked as failed and the
// text comes back unchanged, since replace at npos would throw.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The k-based figure of k1 (the rest at their defaults) as a PNG carrying
// png's text chunks, the one named keyword holding text instead.
std::string pngWith(const std::string& png, const std::string& k1, const std::string& keyword = "",
                    const std::string& text = "") {
    std::vector<kestrune::TextChunk> chunks = kestrune::readPngTexts(png);
    for (auto& chunk : chunks) {
        if (chunk.keyword == keyword) chunk.text = text;
    }
    kestrune::Record record;
    record.panel.setText(field::k1, k1);
    record.draws = {"k"};
    // The pixels come from k1 and the chunks from png, so a caller can make the picture, the
    // record and the checksum disagree one at a time.
    const auto bytes = kestrune::encodePng(*kestrune::renderFigure(record).picture.surface(), chunks);
    return {bytes.begin(), bytes.end()};
}

TEST_F(RecordCli, VerifyNamesWhatDisagrees) {
    ASSERT_EQ(run("--set k1=500 --out " + path("f.png") + " --record " + path("f.txt")).status, 0);
    ASSERT_EQ(run("--set k1=500 --out " + path("f.bmp")).status, 0);
    const std::string png = text(path("f.png"));
    const Result ok = run("--verify " + path("f.png") + " " + path("f.txt"));
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, path("f.png") + ": ok\n" + path("f.txt") + ": ok\n");

    // The hash of the figure with k1 at its default of 1000: a well-formed checksum, but of
    // another picture than f.png's.
    const std::string sha = kestrune::pixelSha256(
        *kestrune::renderFigure(kestrune::Record{kestrune::MemoryPanel(), 0, 1, {"k"}, {}, {}, 0})
             .picture.surface());
    // Shows that pngWith adds no difference of its own, so each PNG it makes below differs from
    // f.png only in what was asked for.
    ASSERT_EQ(pngWith(png, "500"), png);  // the file made again, byte for byte
    // A PNG offers three things to compare: its pixels, its checksum and the figure its record
    // makes. When two agree the verdict names the third. A record file has no pixels, so only two
    // are weighed. The PNG cut at 60 bytes keeps its signature and so gets another message than
    // "not a PNG".
    const std::pair<std::string, std::string> cases[] = {
        {replaced(text(path("f.txt")), "Edit3=500", "Edit3=700"),
         "differs: the figure its record makes disagrees with the checksum"},
        {pngWith(png, "700"),
         "differs: the pixels disagree with the checksum and the figure its record makes"},
        {pngWith(png, "500", "Edit3", "700"),
         "differs: the figure its record makes disagrees with the checksum and the pixels"},
        {pngWith(png, "500", "pixels SHA-256", sha),
         "differs: the checksum disagrees with the pixels and the figure its record makes"},
        {text(path("f.bmp")), "no checksum"},
        {png.substr(0, 60), "cannot be read: not a readable PNG: file ends inside the PNG"},
    };
    for (const auto& [bytes, verdict] : cases) {
        // The name has no ending, so for each case the kind of file has to be told from its bytes.
        std::ofstream(path("edited"), std::ios::binary) << bytes;
        const Result r = run("--verify " + path("edited"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, path("edited") + ": " + verdict + "\n");
    }

    // A replay of an edited record still draws, and says so.
    std::ofstream(path("edited"), std::ios::binary) << std::get<0>(cases[0]);
    // The record was edited to Edit3=700 under the checksum of 500. --verify calls that a
    // difference with status 1; a replay only warns and still writes the picture.
    const Result replay = run("--params " + path("edited") + " --out " + path("again.png"));
    EXPECT_EQ(replay.status, 0);
    EXPECT_NE(replay.err.find(path("edited") + " carries the pixels' SHA-256"), std::string::npos)
        << replay.err;
    EXPECT_TRUE(fs::exists(path("again.png")));
    // With the untouched PNG stderr stays empty, so the warning is tied to the mismatch.
    EXPECT_EQ(run("--params " + path("f.png") + " --out " + path("again.png")).err, "");
}

}  // namespace
