// Kits: kit.json's shape and what each rung file holds, resuming (a rung
// present is not drawn again, a corrupted one is), a kit that cannot be
// written whole leaving the kit before as it was, and the renderer's --kit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "kit/kit_writer.h"
#include "picture/png.h"
#include "record/params.h"
#include "record/pixel_hash.h"
#include "renderer_process.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Binary mode keeps every byte as stored, so the result can be compared with a PNG's size and
// parsed as one. A file that cannot be opened gives an empty string.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed by the
// end of the statement and the next line of a test already sees the bytes.
void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Each test works in "kit" under the temporary folder dir_. The fixture does not create that
// subfolder: writeKit makes it, and a test that wants something in the way puts it there first.
// run goes through the renderer's command line, job straight to the library.
class Kit : public kestrune::test::TempFolderTest {
protected:
    // A short ladder of small anti-aliased rungs: 100 to 130 pixels for 1°.
    kestrune::KitJob job(int figures = 1) {
        // Figure i has the id "i" and holds 400 + 100 × i in panel field 3, which its values list
        // as k1, so figures 0 and 1 differ in their pixels. The ladder's sizes are 100, 105, 110,
        // 115, 120, 126 and 130: each is at most 5 percent above the one before, and the range's
        // end closes it.
        kestrune::KitJob j;
        j.folder = (dir_ / "kit").string();
        j.ladder = kestrune::ladderOf(kestrune::kCommandLine, {"1", "100:130", "5", true});
        j.software = "kestrune-render test";
        for (int i = 0; i < figures; ++i) {
            kestrune::Record record;
            record.draws = {"k"};
            record.sampling.supersample = 2;
            record.panel.setText(3, std::to_string(400 + 100 * i));
            j.figures.push_back({std::to_string(i), {{"k1", std::to_string(400 + 100 * i)}}, record});
        }
        return j;
    }
    kestrune::test::RendererResult run(const std::string& args) {
        return kestrune::test::runRenderer(args, dir_ / "stderr");
    }
};

TEST_F(Kit, KitJsonDescribesEveryRungAndEachFileHoldsItsPixelsAndRecord) {
    const kestrune::KitOutcome outcome = kestrune::writeKit(job(2));
    ASSERT_EQ(outcome.status, 0);
    // Two figures of seven rungs each, with no pixels in common: 2 × 7 = 14 files drawn.
    EXPECT_EQ(outcome.drawn, 14u);
    const std::string text = read(dir_ / "kit" / "kit.json");
    EXPECT_EQ(text, outcome.json);
    const Json kit = Json::parse(text);
    // An ordered_json keeps its keys in the order they were read, so the first 60 characters of
    // the compact dump fix the order of the top-level keys as well as their values.
    EXPECT_EQ(kit.dump().substr(0, 60), R"({"version":1,"generator":"kestrune-render test","figures":[{)");
    ASSERT_EQ(kit["figures"].size(), 2u);
    const Json& figure = kit["figures"][1];
    EXPECT_EQ(figure["id"], "1");
    // The values are the texts that were typed, "500" and not the number 500.
    EXPECT_EQ(figure["values"], Json({{"k1", "500"}}));
    EXPECT_EQ(figure["deg"], 1);
    const std::vector<int> sizes{100, 105, 110, 115, 120, 126, 130};
    ASSERT_EQ(figure["rungs"].size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const Json& rung = figure["rungs"][i];
        SCOPED_TRACE(rung.dump());
        // Compared as a sequence, so a key added, dropped or moved fails here.
        const std::vector<std::string> keys{"size", "ppd", "file", "sha256", "bytes"};
        std::vector<std::string> found;
        for (const auto& [key, value] : rung.items()) found.push_back(key);
        EXPECT_EQ(found, keys);
        EXPECT_EQ(rung["size"], sizes[i]);
        // Pixels per degree equal the size only because the figure is 1° wide.
        EXPECT_EQ(rung["ppd"], sizes[i]);
        const std::string sha = rung["sha256"];
        EXPECT_EQ(rung["file"], "rungs/" + sha + ".png");
        const fs::path file = dir_ / "kit" / rung["file"].get<std::string>();
        const std::string png = read(file);
        EXPECT_EQ(rung["bytes"], png.size());
        // The name is the hash of the decoded pixels, not of the file's bytes. That is what lets
        // figures with equal pixels point at one file.
        EXPECT_EQ(kestrune::filePixelSha256(file.string()), sha);
        EXPECT_EQ(kestrune::decodePngRows(png).width, static_cast<std::uint32_t>(sizes[i]));
        // The rung's record is the figure's with its size.
        kestrune::Record carried, listed;
        // The kit stores one record for each figure and leaves the size out. Adding a "size=" line
        // to it must give the same settings as the record the PNG carries in its own texts.
        kestrune::parseParams(png, "rung").applyTo(carried);
        kestrune::parseParams(figure["record"].get<std::string>() + "size=" + std::to_string(sizes[i]) + "\n",
                              "kit")
            .applyTo(listed);
        EXPECT_TRUE(kestrune::sameRecord(carried, listed));
        EXPECT_EQ(carried.panel.text(3), "500");
        EXPECT_EQ(carried.sampling.supersample, 2);
        EXPECT_EQ(carried.angle.deg, "1");  // its visual angle: size / 1° px/deg
    }
    // A size in the figure's record would contradict all its rungs but one.
    EXPECT_EQ(figure["record"].get<std::string>().find("size="), std::string::npos);
}

TEST_F(Kit, ARungPresentIsNotDrawnAgainAndACorruptedOneIs) {
    ASSERT_EQ(kestrune::writeKit(job()).status, 0);
    const Json kit = Json::parse(read(dir_ / "kit" / "kit.json"));
    // Index 3 is the rung of 115 pixels, and index 5, removed further down, the one of 126.
    const fs::path rung = dir_ / "kit" / kit["figures"][0]["rungs"][3]["file"].get<std::string>();
    const std::string good = read(rung);
    ASSERT_GT(good.size(), 200u);

    // The same job over a whole kit: all seven files are found and accepted, and none is drawn.
    const kestrune::KitOutcome again = kestrune::writeKit(job());
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.drawn, 0u);
    EXPECT_EQ(again.reused, 7u);

    std::string bad = good;
    // One flipped bit leaves the name and the length as they were, so only a look at the contents
    // can tell. The offset of 40 steps back over the closing chunk's 12 bytes and the 4-byte
    // checksum before it.
    bad[bad.size() - 40] ^= 0x20;  // in the image data
    write(rung, bad);
    fs::remove(dir_ / "kit" / kit["figures"][0]["rungs"][5]["file"].get<std::string>());
    const kestrune::KitOutcome mended = kestrune::writeKit(job());
    EXPECT_EQ(mended.status, 0);
    // The corrupted rung and the missing one are drawn, the other five kept: 2 + 5 = 7.
    EXPECT_EQ(mended.drawn, 2u);
    EXPECT_EQ(mended.reused, 5u);
    // Drawing again gives the same bytes, not just the same pixels, so a mended kit cannot be told
    // from the first one.
    EXPECT_EQ(read(rung), good);
    EXPECT_EQ(mended.json, read(dir_ / "kit" / "kit.json"));
}

TEST_F(Kit, FiguresOfTheSamePixelsShareTheirRungsAndVerify) {
    // Both figures get the first one's panel, then field 35 is changed in the second alone. The
    // records now differ while the pixels stay equal, which is the case where two figures must
    // list the same files.
    kestrune::KitJob two = job(2);
    two.figures[1].record.panel = two.figures[0].record.panel;
    two.figures[1].record.panel.setText(35, "21");  // the phi-based draw's; the k-based draw reads none of it
    ASSERT_EQ(kestrune::writeKit(two).status, 0);
    const Json kit = Json::parse(read(dir_ / "kit" / "kit.json"));
    EXPECT_EQ(kit["figures"][0]["rungs"], kit["figures"][1]["rungs"]);
    EXPECT_NE(kit["figures"][0]["record"], kit["figures"][1]["record"]);
    const auto r = run("--verify " + (dir_ / "kit" / "kit.json").string());
    EXPECT_EQ(r.status, 0) << r.out;
    // Seven files checked against two records make 14 lines, and kit.json's own line is the
    // fifteenth.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 15) << r.out;  // each file once for each record
}

TEST_F(Kit, AKitThatCannotBeWrittenWholeLeavesTheKitBeforeAsItWas) {
    fs::create_directory(dir_ / "kit");
    write(dir_ / "kit" / "kit.json", "the kit before\n");
    // A plain file under the name the folder needs makes creating it fail whatever the user's
    // rights, where a folder without write permission would not stop root.
    write(dir_ / "kit" / "rungs", "a file where the rungs' folder would be\n");
    const kestrune::KitOutcome outcome = kestrune::writeKit(job());
    EXPECT_EQ(outcome.status, 3);
    ASSERT_EQ(outcome.problems.size(), 1u);
    EXPECT_NE(outcome.problems[0].reason.find("rungs"), std::string::npos) << outcome.problems[0].reason;
    EXPECT_EQ(read(dir_ / "kit" / "kit.json"), "the kit before\n");

    // The same obstacle met through the command line: the status is again 3, and the old kit.json
    // is still there byte for byte.
    const auto r =
        run("--kit " + (dir_ / "kit").string() + " --deg 1 --ppd 100:130 --step 5 --supersample 1");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("kit.json not written"), std::string::npos) << r.err;
    EXPECT_EQ(read(dir_ / "kit" / "kit.json"), "the kit before\n");
}

TEST_F(Kit, ADrawThatStopsKeepsKitJsonAsItWasAndSaysWhichFigure) {
    // The ids come from --out, k500 and k0. Figures are counted from 0, so "figure 1" is the
    // second, whose k1 of 0 makes 1 / k1 fail. The figure before it draws well, yet no kit.json
    // may appear.
    const auto r = run("--kit " + (dir_ / "kit").string() +
                       " --deg 1 --ppd 100:110 --step 5 --supersample 1 --sweep k1=500,0 --out 'k{k1}'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("kestrune-render: figure 1 (id k0), rung of 110 pixels: draw 1 of 1 (k) stopped: "
                         "floating-point division by zero in 1 / k1"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "kit" / "kit.json"));
}

TEST_F(Kit, ARungTheMemoryIsNotThereForIsAnErrorAndTheOthersAreWritten) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under ulimit -v";
#endif
    // Rungs of 16 and 8192 pixels, the second beyond what the process may
    // have: its figure alone peaks near 500 MiB, and the limit stays below
    // that however few threads (and so however little reserved memory) the
    // machine gives the process.
    const auto r = kestrune::test::runRenderer(
        "--kit " + (dir_ / "kit").string() + " --deg 1 --ppd 16:8192 --step 100000 --supersample 1",
        dir_ / "stderr", std::string("ulimit -v 400000; ") + KESTRUNE_RENDER_BIN);
    // The exit statuses tell the causes apart: 1 for a draw that stopped or a verification that
    // found differences, 2 for usage, 3 for a kit that could not be written, 4 for memory. The
    // limit is in KiB, so 400000 is about 390 MiB.
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(
        r.err.find("kestrune-render: figure 0 (id 0), rung of 8192 pixels: not enough memory for the figure: "
                   "8192 × 8192 pixels, 8 bits a channel, 1 sample a pixel, about "),
        std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "kit" / "kit.json"));
    // The rung of 16 pixels is kept although no kit.json lists it. The huge step leaves nothing
    // between the two ends of the ladder, so one file is all there can be.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "kit" / "rungs"), fs::directory_iterator()), 1);
}

TEST_F(Kit, TheRenderersKitIsTheSweepsFiguresByTheirIds) {
    // --sweep makes one figure for each value, --out only supplies their ids here, and --set
    // applies to the swept figures too.
    const auto r = run("--kit " + (dir_ / "kit").string() +
                       " --deg 1 --ppd 100:110 --step 5 --sweep k1=500,600 --out 'k{k1}' --set n1=4");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const Json kit = Json::parse(read(dir_ / "kit" / "kit.json"));
    ASSERT_EQ(kit["figures"].size(), 2u);
    EXPECT_EQ(kit["figures"][1]["id"], "k600");
    EXPECT_EQ(kit["figures"][1]["values"], Json({{"k1", "600"}}));
    // The record names the panel's fields, not the options: n1 arrives in Edit2 and k1 in Edit3.
    // With no --supersample given, it still states the 4 that was used.
    const std::string record = kit["figures"][1]["record"];
    EXPECT_NE(record.find("Edit2=4\nEdit3=600\n"), std::string::npos) << record;
    EXPECT_NE(record.find("draws=k\ndeg=1\nsupersample=4\n"), std::string::npos) << record;
}

TEST_F(Kit, VerifyChecksEveryRungAndTheKitsOwnFields) {
    ASSERT_EQ(kestrune::writeKit(job()).status, 0);
    const fs::path kitJson = dir_ / "kit" / "kit.json";
    const auto ok = run("--verify " + kitJson.string());
    EXPECT_EQ(ok.status, 0) << ok.err;
    // One line for each of the seven rungs and one for kit.json itself.
    EXPECT_EQ(std::count(ok.out.begin(), ok.out.end(), '\n'), 8) << ok.out;
    EXPECT_NE(ok.out.find(kitJson.string() + ": ok\n"), std::string::npos) << ok.out;

    Json kit = Json::parse(read(kitJson));
    Json& rungs = kit["figures"][0]["rungs"];
    // rungs refers into kit, so the edits below change what is dumped later. The lambda looks the
    // path up on each call, and no edit touches a "file" entry, so the paths stay the original
    // ones.
    const auto file = [&](std::size_t i) { return dir_ / "kit" / rungs[i]["file"].get<std::string>(); };
    const std::string png = read(file(0));
    kestrune::DecodedRows edited = kestrune::decodePngRows(png);
    // The result is a well-formed PNG whose texts still carry the old checksum and record, so
    // decoding succeeds and only comparing the pixels shows the change.
    edited.bytes[0] ^= 0x20;  // a pixel changed, the PNG written again with its texts
    const std::vector<std::uint8_t> again = kestrune::encodePng(edited.rows(), kestrune::readPngTexts(png));
    write(file(0), std::string(again.begin(), again.end()));
    fs::remove(file(1));
    rungs[2]["bytes"] = rungs[2]["bytes"].get<int>() + 1;
    // Rung 3 now claims rung 4's hash while its file name still holds its own. Rung 4 is left
    // alone and must still pass, which gives four bad rungs of seven.
    rungs[3]["sha256"] = rungs[4]["sha256"];
    write(kitJson, kit.dump(2));
    const auto r = run("--verify " + kitJson.string());
    EXPECT_EQ(r.status, 1);
    const std::string lines[] = {
        file(0).string() +
            ": differs: the pixels disagree with the checksum and the figure its record makes\n",
        file(1).string() + ": cannot be read: No such file or directory\n",
        file(2).string() + ": differs: kit.json gives it " + std::to_string(rungs[2]["bytes"].get<int>()) +
            " bytes; it has " + std::to_string(rungs[2]["bytes"].get<int>() - 1) + "\n",
        file(3).string() + ": differs: its file is not rungs/<its sha256>.png\n",
        file(4).string() + ": ok\n",
        kitJson.string() + ": differs: 4 of 7 rungs\n",
    };
    // Each line is looked for anywhere in the output, so the order in which the rungs are reported
    // is not fixed by this test.
    for (const std::string& line : lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;

    // Another version ends the check there: the whole output is this one line, with nothing said
    // about the empty figures.
    write(kitJson, R"({"version": 2, "generator": "x", "figures": []})");
    EXPECT_EQ(run("--verify " + kitJson.string()).out,
              kitJson.string() + ": cannot be read: the kit is of version 2, not 1\n");
}

TEST_F(Kit, OptionsAKitCannotTakeAreUsageErrors) {
    const std::string kit = "--kit " + (dir_ / "kit").string();
    // Each case pairs arguments with the start of the message they must give. In the last one no
    // --step is given, so the 3 in the message is the default; 3 percent of a size below 34 is
    // less than one whole pixel.
    const std::pair<std::string, std::string> cases[] = {
        {kit + " --deg 10 --depth 16",
         "--depth 16 with --kit: a kit's rungs are 8 bits a channel, which is what a browser shows"},
        {kit, "--kit needs --deg D, the figure's width in degrees"},
        {"--step 3 --deg 10 --out x.png", "--step needs --kit"},
        {kit + " --deg 10 --size 300",
         "--kit gives each rung its size from --ppd and --deg; --size would fix it"},
        {kit + " --deg 1", "--step 3 is finer than whole sizes allow at the ladder's foot"},
    };
    for (const auto& [args, message] : cases) {
        const auto r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("kestrune-render: " + message), std::string::npos) << r.err;
    }
    // The arguments are refused before anything is created, so not even the kit's folder exists.
    EXPECT_FALSE(fs::exists(dir_ / "kit"));
}

}  // namespace
