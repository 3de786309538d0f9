// The headless renderer as other tools run it.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "panel/panel.h"
#include "picture/picture_format.h"
#include "picture/png.h"
#include "render/draws/k_draw.h"
#include "render/draws/p_draw.h"
#include "render/draws/phi_draw.h"
#include "renderer_process.h"

namespace {

namespace fs = std::filesystem;

using Result = kestrune::test::RendererResult;

Result run(const std::string& args) {
    return kestrune::test::runRenderer(
        args, fs::temp_directory_path() / ("kestrune-cli-err-" + std::to_string(::getpid())));
}

class RenderCli : public kestrune::test::TempFolderTest {
protected:
    std::vector<std::uint8_t> read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string text(const fs::path& p) {
        const auto bytes = read(p);
        return {bytes.begin(), bytes.end()};
    }
    void write(const fs::path& p, const std::string& content) {
        std::ofstream(p, std::ios::binary) << content;
    }
};

TEST_F(RenderCli, DefaultFigureAndPanel) {
    const fs::path out = dir_ / "fig.bmp";
    const Result r = run("--out " + out.string() + " --panel");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Edit4=7\nEdit5=0\n"), std::string::npos);
    EXPECT_NE(r.out.find("Edit9=34\nEdit10=53\n"), std::string::npos);
    EXPECT_EQ(r.out.rfind("Edit1=10000\n", 0), 0u);

    kestrune::MemoryPanel panel;
    kestrune::Picture picture;
    kestrune::Drawing drawing{panel, picture};
    kestrune::kDraw(drawing);
    EXPECT_EQ(read(out), kestrune::encodePicture(*picture.surface(), kestrune::PictureFormat::Bmp));
}

// The first line is the error box's text; the second says which draw
// stopped, and why and where, in English.
TEST_F(RenderCli, ErrorsSayWhichDrawStoppedAndWhy) {
    const std::string longText(250, '7');
    const std::pair<std::string, std::string> cases[] = {
        {"--set 'Edit3= 1x'",
         "' 1x' は整数ではありません.\n"
         "kestrune-render: draw 1 of 1 (k) stopped: Edit3 (k1) holds ' 1x', which is not an integer\n"},
        {"--set k1=2147483648",
         "'2147483648' は整数ではありません.\n"
         "kestrune-render: draw 1 of 1 (k) stopped: Edit3 (k1) holds '2147483648', which is outside the "
         "32-bit range -2147483648 … 2147483647\n"},
        {"--set Edit16=" + longText + "x",
         "'" + longText +
             "x' は整数ではありません.\n"
             "kestrune-render: draw 1 of 1 (k) stopped: Edit16 (bg_blue) holds '" +
             longText.substr(0, 200) + "…', which is not an integer\n"},
        {"--set Edit7=0 --type 1 --draw p --draw k",
         "0 による浮動小数点数除算.\n"
         "kestrune-render: draw 2 of 2 (k) stopped: floating-point division by zero in r / a2: a2 (Edit7) = "
         "0\n"},
        {"--set w=0 --set n1=7 --mask 2 --draw phi",
         "不正な浮動小数点数演算命令.\n"
         "kestrune-render: draw 1 of 1 (phi) stopped: invalid floating-point operation in the sector "
         "sawtooth's "
         "border weight, distance × π / (2 × w): w (Edit37) = 0, which is 0 / 0 where the phase lies on a "
         "half's "
         "edge, at grid point (0, 256)\n"},
        {"--set p1=0 --draw p",
         "0 による浮動小数点数除算.\n"
         "kestrune-render: draw 1 of 1 (p) stopped: floating-point division by zero in Ln(p1 / 100): p1 "
         "(Edit5) "
         "= 0\n"},
    };
    for (const auto& [args, err] : cases) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.err, err) << args;
    }
}

// An alias typed for a draw that reads its field as something else is
// said on standard error; the run is as it would be by EditN.
TEST_F(RenderCli, AnAliasThatADrawReadsOtherwiseIsSaid) {
    const std::string radiusNote =
        "kestrune-render: note: radius (Edit13) is, to the k-based draw, the gray level where both gratings "
        "are "
        "light; radius names the phi-based draw's reading (radius of the 中抜き and 外抜き masks)\n";
    const std::string manifest = (dir_ / "m.csv").string();
    const std::pair<std::string, std::string> cases[] = {
        {"--set radius=200", radiusNote},
        {"--set radius=200 --draw phi --draw k --draw k", radiusNote},
        {"--sweep bg_blue=1,2 --manifest " + manifest,
         "kestrune-render: note: bg_blue (Edit16) is, to the k-based draw, the gray level where both "
         "gratings "
         "are dark; bg_blue names the phi-based draw's reading (blue of the background colour)\n"},
        {"--set Edit13=200", ""},
        {"--set radius=200 --draw phi", ""},
        {"--set annulus1=200", ""},
        {"--set radius=200 --set radius=100", radiusNote},
    };
    for (const auto& [args, err] : cases) {
        const Result r = run(args + " --out " + (dir_ / "f{bg_blue}.bmp").string());
        EXPECT_EQ(r.status, 0) << args << r.err;
        EXPECT_EQ(r.err, err) << args;
        std::filesystem::remove(manifest);
    }
}

// A failed draw writes no file that could pass for a figure, and leaves an
// earlier one as it was; --keep-partial writes the picture as it was left.
TEST_F(RenderCli, FailedDrawWritesNoFileUnlessKeepPartial) {
    for (const char* name : {"f.bmp", "f.png", "new.bmp"}) {
        const fs::path out = dir_ / name;
        if (std::string(name) != "new.bmp") write(out, "earlier");
        const Result r = run("--set Edit13=x --out " + out.string());
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
        if (std::string(name) == "new.bmp") {
            EXPECT_FALSE(fs::exists(out));
        } else {
            EXPECT_EQ(text(out), "earlier") << name;
        }
    }
    const fs::path out = dir_ / "partial.bmp";
    const Result kept = run("--set Edit13=x --keep-partial --out " + out.string());
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(read(out).size(), 786486u);  // the surface exists: the clear pen came first

    const fs::path png = dir_ / "partial.png";
    ASSERT_EQ(run("--set Edit16=x --draw p --draw k --keep-partial --out " + png.string()).status, 1);
    EXPECT_NE(text(png).find(std::string("tEXtdraws") + '\0' + "p k"), std::string::npos);
    EXPECT_NE(text(png).find("draw 2 of 2 (k): 'x' は整数ではありません."),
              std::string::npos);  // in iTXt "stopped"
}

// Exit status 3: the draws completed, the file could not be written; the
// second line names the path and the system's reason.
TEST_F(RenderCli, UnwritableOutputIsStatusThree) {
    const fs::path missing = dir_ / "missing" / "f.bmp";
    const Result r = run("--out " + missing.string() + " --panel");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "ファイル " + missing.string() + " を作成できません.\n" +
                         "kestrune-render: cannot create " + missing.string() +
                         ": No such file or directory\n");
    EXPECT_EQ(r.out.rfind("Edit1=10000\n", 0), 0u);  // the panel is printed all the same

    const Result folder = run("--format bmp --out " + dir_.string());
    EXPECT_EQ(folder.status, 3);
    EXPECT_NE(folder.err.find(": Is a directory\n"), std::string::npos) << folder.err;

    // A draw that stopped outweighs a file not written.
    EXPECT_EQ(run("--set Edit3=x --keep-partial --out " + missing.string()).status, 1);
}

// --out - and /dev/stdout put the picture on standard output; --format
// decides the form whatever the name.
TEST_F(RenderCli, StandardOutputAndFormat) {
    const fs::path bmp = dir_ / "f.bmp", png = dir_ / "f.png";
    ASSERT_EQ(run("--set k1=700 --out " + bmp.string()).status, 0);
    ASSERT_EQ(run("--set k1=700 --out " + png.string()).status, 0);
    const auto asText = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };

    const std::pair<std::string, std::string> cases[] = {
        {"--out -", asText(read(bmp))},
        {"--out /dev/stdout --format bmp", asText(read(bmp))},
        {"--out - --format png", asText(read(png))},
        {"--format=bmp --out -", asText(read(bmp))},
    };
    for (const auto& [args, expected] : cases) {
        const Result r = run("--set k1=700 " + args);
        EXPECT_EQ(r.status, 0) << args << r.err;
        EXPECT_TRUE(r.out == expected) << args << ": " << r.out.size() << " bytes";
    }
    const fs::path named = dir_ / "named.png", plain = dir_ / "plain";
    ASSERT_EQ(run("--set k1=700 --format bmp --out " + named.string()).status, 0);
    EXPECT_EQ(read(named), read(bmp));
    ASSERT_EQ(run("--set k1=700 --out " + plain.string() + " --format png").status, 0);
    EXPECT_EQ(read(plain), read(png));
}

TEST_F(RenderCli, SetTakesAliases) {
    const Result byAlias = run("--set k1=500 --set w=9 --panel");
    const Result byNumber = run("--set Edit3=500 --set Edit37=9 --panel");
    EXPECT_EQ(byAlias.status, 0) << byAlias.err;
    EXPECT_EQ(byAlias.out, byNumber.out);
    EXPECT_NE(byAlias.out.find("\nEdit37=9\n"), std::string::npos);

    const Result typo = run("--set bg_gren=5");
    EXPECT_EQ(typo.status, 2);
    EXPECT_EQ(
        typo.err.substr(0, typo.err.find('\n')),
        "kestrune-render: --set: unknown field 'bg_gren' (closest: bg_green; fields are Edit1 to Edit37 "
        "and their aliases)");
}

TEST_F(RenderCli, Version) {
    const Result r = run("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "kestrune-render " KESTRUNE_VERSION "\n");
}

TEST_F(RenderCli, DrawsShareOnePanel) {
    const Result r = run("--set Edit3=-500 --draw k --draw k --panel");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Edit4=-14\n"), std::string::npos) << r.out;
}

TEST_F(RenderCli, PBasedDraw) {
    const fs::path out = dir_ / "p.bmp";
    const Result r = run("--draw p --type 1 --out " + out.string() + " --panel");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Edit3=36\nEdit4=74\nEdit5=80\n"), std::string::npos) << r.out;

    kestrune::MemoryPanel panel;
    kestrune::Picture picture;
    kestrune::Drawing drawing{panel, picture, kestrune::SpiralType::Archimedean};
    kestrune::pDraw(drawing);
    EXPECT_EQ(read(out), kestrune::encodePicture(*picture.surface(), kestrune::PictureFormat::Bmp));

    // The k-based draw takes up the pitch constant the p-based draw wrote.
    const Result chained = run("--set Edit5=50 --draw p --draw k --panel");
    EXPECT_EQ(chained.status, 0) << chained.err;
    EXPECT_NE(chained.out.find("Edit3=110\nEdit4=49\nEdit5=50\n"), std::string::npos) << chained.out;

    const Result fault = run("--set Edit5=0 --draw p --panel");
    EXPECT_EQ(fault.status, 1);
    EXPECT_EQ(fault.err.substr(0, fault.err.find('\n')), "0 による浮動小数点数除算.");
    EXPECT_NE(fault.out.find("Edit3=1000\nEdit4=0\n"), std::string::npos) << fault.out;
}

TEST_F(RenderCli, PhiDrawEqualsTheEnginesPicture) {
    const struct {
        const char* args;
        std::vector<std::pair<int, const char*>> fields;
        int spiralType, regionMask;
    } cases[] = {
        {"", {}, 0, 1},
        {"--set Edit4=30 --set Edit13=-1 --mask 0", {{4, "30"}, {13, "-1"}}, 0, 0},
        {"--type 1 --mask 2", {}, 1, 2},
    };
    for (const auto& c : cases) {
        const fs::path out = dir_ / "phi.bmp";
        const Result r = run(std::string(c.args) + " --draw phi --out " + out.string() + " --panel");
        EXPECT_EQ(r.status, 0) << c.args << r.err;

        kestrune::MemoryPanel panel;
        for (const auto& [n, text] : c.fields) panel.setText(n, text);
        kestrune::Picture picture;
        kestrune::Drawing drawing{panel, picture, kestrune::SpiralType{c.spiralType},
                                  kestrune::RegionMask{c.regionMask}};
        kestrune::phiDraw(drawing);
        EXPECT_EQ(read(out), kestrune::encodePicture(*picture.surface(), kestrune::PictureFormat::Bmp))
            << c.args;
        std::string printed;
        for (int n = 1; n <= kestrune::kFieldCount; ++n)
            printed += "Edit" + std::to_string(n) + "=" + panel.text(n) + "\n";
        EXPECT_EQ(r.out.substr(0, printed.size()), printed) << c.args;  // the fields come first
    }
}

TEST_F(RenderCli, PhiDrawFaultStopsWithItsMessage) {
    const fs::path out = dir_ / "stopped.bmp";
    const Result r = run("--set Edit4=180 --draw phi --keep-partial --out " + out.string() + " --panel");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "不正な浮動小数点数演算命令.");
    EXPECT_NE(r.out.find("Edit3=1000\n"), std::string::npos);  // not written
    EXPECT_EQ(read(out).size(), 786486u);                      // the background was filled
}

// A picture is no text for a terminal: refused before the draw.
TEST_F(RenderCli, PictureToATerminalIsRefused) {
    if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "no script(1) for a terminal";
    const fs::path said = dir_ / "said";
    const std::string command = "script -qec '" + std::string(KESTRUNE_RENDER_BIN) +
                                " --out -' /dev/null > " + said.string() + " 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream in(said);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("--out -: standard output is a terminal"), std::string::npos) << text;
}

TEST_F(RenderCli, UsageErrors) {
    const std::string noForm =
        ": the name gives the form only when it ends in .bmp or .png; for another name add --format bmp or "
        "--format png";
    const std::pair<std::string, std::string> cases[] = {
        {"--set Edit0=1", "--set: no field Edit0 (fields are Edit1 to Edit37)"},
        {"--set Edit38=1", "--set: no field Edit38 (fields are Edit1 to Edit37)"},
        {"--set Edit1", "--set takes KEY=TEXT, not 'Edit1'"},
        {"--set k9=1",
         "--set: unknown field 'k9' (closest: k1, k2; fields are Edit1 to Edit37 and their aliases)"},
        {"--set type=1", "--set takes fields; the type is set with --type"},
        {"--type 2", "--type takes 0 to 1, not '2'"},
        {"--mask 3", "--mask takes 0 to 2, not '3'"},
        {"--draw nope", "unknown draw 'nope' (draws are k, phi and p)"},
        {"--out", "--out needs a value"},
        {"--out a --out b", "--out given twice"},
        {"--out - --panel", "--panel and --out - would both write to standard output"},
        {"--format png", "--format needs --out"},
        {"--format gif --out x", "--format takes bmp or png, not 'gif'"},
        {"--bogus", "unknown argument '--bogus'"},
        {"--panel=1", "--panel takes no value"},
        {"--out=", "--out needs a file name, or - for standard output"},
        {"--out z.jpg", "--out z.jpg" + noForm},
        {"--out /dev/stdout", "--out /dev/stdout" + noForm},
    };
    for (const auto& [args, message] : cases) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "kestrune-render: " + message) << args;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << args;
    }
    const Result help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage:", 0), 0u);
}

// The size from --size, or from --ppd and --deg, never rounded in silence;
// the sample count, the averaging and the depth checked before any draw.
TEST_F(RenderCli, SizeOptionsAreCheckedBeforeDrawing) {
    const std::pair<std::string, std::string> cases[] = {
        {"--size 15", "--size takes a whole number from 16 to 8192, not '15'"},
        {"--size 8193", "--size takes a whole number from 16 to 8192, not '8193'"},
        {"--size 1e3", "--size takes a whole number from 16 to 8192, not '1e3'"},
        {"--supersample 9", "--supersample takes a whole number from 1 to 8, not '9'"},
        {"--average gamma", "--average takes linear or encoded, not 'gamma'"},
        {"--depth 12", "--depth takes 8 or 16, not '12'"},
        {"--ppd 37.3 --deg 10.1",
         "--ppd 37.3 × --deg 10.1 is not a whole number of pixels (between 376 and 377); choose values whose "
         "product is a whole size, or give --size"},
        {"--ppd 40 --deg 10 --size 401", "--ppd 40 × --deg 10 makes 400 pixels, not the --size 401"},
        {"--ppd 40", "--ppd needs --deg (or --size) to give the figure's size"},
        {"--deg -2 --ppd 40", "--deg takes a positive number such as 40 or 37.5, not '-2'"},
        {"--ppd 1000 --deg 10", "--ppd 1000 × --deg 10 makes 10000 pixels; a figure has 16 to 8192"},
        {"--ppd 1000 --deg 10.5", "--ppd 1000 × --deg 10.5 makes 10500 pixels; a figure has 16 to 8192"},
        {"--ppd 0.1 --deg 10.05",
         "--ppd 0.1 × --deg 10.05 makes between 1 and 2 pixels; a figure has 16 to 8192"},
        // A value given is read, whichever two give the size.
        {"--size 960 --ppd banana", "--ppd takes a positive number such as 40 or 37.5, not 'banana'"},
        {"--size 960 --deg -5", "--deg takes a positive number such as 40 or 37.5, not '-5'"},
        {"--size 960 --deg 0.000", "--deg takes a positive number such as 40 or 37.5, not '0.000'"},
        {"--size 960 --ppd 1e", "--ppd takes a positive number such as 40 or 37.5, not '1e'"},
        {"--size 960 --ppd 0x1p4", "--ppd takes a positive number such as 40 or 37.5, not '0x1p4'"},
        {"--size 960 --ppd inf", "--ppd takes a positive number such as 40 or 37.5, not 'inf'"},
        {"--size 960 --ppd 1e1000", "--ppd takes a positive number from 1e-1000 to 1e1000, not '1e1000'"},
        // Exactly, past a double's digits: 48.00475434340594 × 20 is 960.095…
        {"--ppd 48.00475434340594 --deg 20",
         "--ppd 48.00475434340594 × --deg 20 is not a whole number of pixels (between 960 and 961); choose "
         "values whose product is a whole size, or give --size"},
        {"--ppd 48.000000000000000000001 --deg 20",
         "--ppd 48.000000000000000000001 × --deg 20 is not a whole number of pixels (between 960 and 961); "
         "choose values whose product is a whole size, or give --size"},
        {"--depth 16 --out x.bmp", "--depth 16 needs a PNG; a BMP holds 8 bits a channel"},
        // A swept size would belie the size on the screen that --ppd and --deg give.
        {"--sweep size=64,128 --ppd 40 --deg 4 --out 'f{size}.png'",
         "--sweep size gives each figure its size, which --ppd and --deg would fix; sweep the size alone, or "
         "give --ppd and --deg without it"},
        {"--sweep depth=8,16 --out 'f{depth}.bmp'",
         "--sweep depth holds 16, which needs a PNG; a BMP holds 8 bits a channel"},
    };
    for (const auto& [args, message] : cases) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "kestrune-render: " + message) << args;
    }
    // --ppd 37.5 --deg 4 is 150 pixels; the record says so, and replays it.
    const fs::path record = dir_ / "sized.txt";
    ASSERT_EQ(run("--ppd 37.5 --deg 4 --supersample 2 --average encoded --record " + record.string()).status,
              0);
    const std::string carried = text(record);
    EXPECT_NE(carried.find("\nsize=150\n"), std::string::npos) << carried;
    EXPECT_NE(carried.find("\nsupersample=2\n"), std::string::npos) << carried;
    EXPECT_NE(carried.find("\naverage=encoded\n"), std::string::npos) << carried;
}

// Decimals as programs print them are read exactly; the record keeps the
// ppd and deg given, as given, and a replay of it is the same record.
TEST_F(RenderCli, VisualAngleIsReadExactlyAndKept) {
    const std::pair<std::string, std::string> cases[] = {
        {"--ppd 37.5000000000 --deg 4", "size=150\nppd=37.5000000000\ndeg=4\n"},
        {"--ppd 1e-5 --deg 1.5e7", "size=150\nppd=1e-5\ndeg=1.5e7\n"},
        {"--ppd 4.8E+01 --deg 2.5 --size 120", "size=120\nppd=4.8E+01\ndeg=2.5\n"},
        {"--ppd .5 --deg +1024.", "ppd=.5\ndeg=+1024.\n"},  // 512: the window's size, not written
        {"--size 960 --ppd 48.00475434340594", "size=960\nppd=48.00475434340594\n"},
        {"--size 96 --deg 20.0000000000", "size=96\ndeg=20.0000000000\n"},
    };
    for (const auto& [args, lines] : cases) {
        const fs::path record = dir_ / "angle.txt", again = dir_ / "again.txt";
        const Result r = run(args + " --record " + record.string());
        ASSERT_EQ(r.status, 0) << args << r.err;
        const std::string carried = text(record);
        EXPECT_NE(carried.find("draws=k\n" + lines + "# After"), std::string::npos) << args << carried;
        ASSERT_EQ(run("--params " + record.string() + " --record " + again.string()).status, 0) << args;
        EXPECT_EQ(text(again), carried) << args;
    }
    // A size given later replaces the record's size and visual angle alike.
    const fs::path record = dir_ / "angle.txt", resized = dir_ / "resized.txt";
    ASSERT_EQ(run("--ppd 37.5 --deg 4 --record " + record.string()).status, 0);
    ASSERT_EQ(run("--params " + record.string() + " --size 64 --record " + resized.string()).status, 0);
    EXPECT_NE(text(resized).find("draws=k\nsize=64\n# After"), std::string::npos) << text(resized);
}

TEST_F(RenderCli, EmptyAndBlankTextsAreTextsNotErrors) {
    const Result r = run("--set Edit10= --set 'Edit5=  ' --panel");
    EXPECT_EQ(r.status, 0) << r.err;  // outputs only: overwritten by the draw
    const Result bad = run("--set Edit2=");
    EXPECT_EQ(bad.err.substr(0, bad.err.find('\n')), "'' は整数ではありません.");
}

TEST_F(RenderCli, PrintedPanelReproducesTheFigure) {
    const fs::path a = dir_ / "a.bmp", b = dir_ / "b.bmp", plain = dir_ / "plain.bmp",
                   params = dir_ / "a.txt";
    const Result first =
        run("--set Edit3=-700 --set Edit8=250 --set 'Edit13= 200' --type 1 --out " + a.string() + " --panel");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("Edit13= 200\n"), std::string::npos);
    EXPECT_EQ(first.out.substr(first.out.size() - 14), "type=1\nmask=1\n");
    write(params, first.out);

    const Result again = run("--params " + params.string() + " --out " + b.string() + " --panel");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, first.out);
    EXPECT_EQ(read(b), read(a));
    run("--out " + plain.string());
    EXPECT_NE(read(plain), read(a));  // the file, not the defaults, made it

    // A PNG carries the same panel: loading it gives the same PNG again.
    const fs::path pa = dir_ / "a.png", pb = dir_ / "b.png";
    ASSERT_EQ(run("--params " + params.string() + " --out " + pa.string()).status, 0);
    const Result fromPng = run("--params " + pa.string() + " --out " + pb.string() + " --panel");
    EXPECT_EQ(fromPng.status, 0) << fromPng.err;
    EXPECT_EQ(fromPng.out, first.out);
    EXPECT_EQ(read(pb), read(pa));
}

TEST_F(RenderCli, PngFromTheRendererHoldsTheBmpsPixelsAndTheRun) {
    const fs::path bmp = dir_ / "f.bmp", png = dir_ / "f.png";
    ASSERT_EQ(run("--set Edit3=300 --draw k --draw k --out " + bmp.string()).status, 0);
    ASSERT_EQ(run("--set Edit3=300 --draw k --draw k --out " + png.string()).status, 0);
    const auto pngBytes = read(png), bmpBytes = read(bmp);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, pngBytes.data(), pngBytes.size()));
    image.format = PNG_FORMAT_BGR;
    std::vector<std::uint8_t> bgr(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, bgr.data(), -512 * 3, nullptr));  // bottom-up
    EXPECT_TRUE(std::equal(bgr.begin(), bgr.end(), bmpBytes.begin() + 54, bmpBytes.end()));

    const std::string bytes(pngBytes.begin(), pngBytes.end());
    // The record: the panel before the draws, and what they wrote for the reader.
    const std::pair<std::string, std::string> chunks[] = {
        {"Edit3", "300"}, {"Edit4", "0"},  {"type", "0"},         {"mask", "1"},
        {"draws", "k k"}, {"record", "1"}, {"after Edit4", "23"}, {"Software", "kestrune-render "}};
    for (const auto& [key, value] : chunks) {
        EXPECT_NE(bytes.find("tEXt" + key + '\0' + value), std::string::npos) << key;
    }
}

// A PNG says its colour space: sRGB (rendered relative colorimetric) where
// its samples are sRGB-encoded colours, nothing where they were averaged as
// bytes for a linearised display. The pixels are the same either way, and a
// PNG written before the chunk still verifies.
TEST_F(RenderCli, APngStatesItsColourSpace) {
    const fs::path srgb = dir_ / "srgb.png", bytes = dir_ / "bytes.png", older = dir_ / "older.png";
    ASSERT_EQ(run("--out " + srgb.string()).status, 0);
    ASSERT_EQ(run("--average encoded --out " + bytes.string()).status, 0);
    const std::string a = text(srgb), b = text(bytes);
    const std::string chunk("\0\0\0\x01sRGB\x01\xd9\xc9\x2c\x7f", 13);
    EXPECT_EQ(a.find(chunk), 8u + 25u);  // right after IHDR
    EXPECT_EQ(b.find("sRGB"), std::string::npos);
    EXPECT_EQ(kestrune::decodePngRows(a).bytes, kestrune::decodePngRows(b).bytes);
    std::ofstream(older, std::ios::binary) << a.substr(0, 33) + a.substr(33 + 13);
    const Result verified = run("--verify " + older.string() + " " + srgb.string() + " " + bytes.string());
    EXPECT_EQ(verified.status, 0) << verified.out;
}

// --dpi records a PNG's physical size (pHYs in pixels a metre) and, in its
// record, the dpi asked for, which a replay gives again; the BMP, the
// window's form, takes none.
TEST_F(RenderCli, DpiGoesIntoThePngOnly) {
    const fs::path plain = dir_ / "plain.png", printed = dir_ / "printed.png";
    ASSERT_EQ(run("--out " + plain.string()).status, 0);
    const Result r = run("--dpi 300 --out " + printed.string());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string a = text(plain), b = text(printed);
    const std::string phys = std::string("\0\0\0\x09pHYs\0\0\x2e\x23\0\0\x2e\x23\x01", 17);  // 11811 a metre
    EXPECT_EQ(a.find("pHYs"), std::string::npos);
    ASSERT_NE(b.find(phys), std::string::npos);
    ASSERT_NE(b.find(std::string("tEXtdpi\0"
                                 "300",
                                 10)),
              std::string::npos);
    EXPECT_EQ(b.size(), a.size() + 21 + 19);  // the two chunks with their CRCs, nothing more

    const std::pair<std::string, std::string> refused[] = {
        {"--dpi 300 --out " + (dir_ / "f.bmp").string(),
         "--dpi needs a PNG: --out FILE.png, or --format png"},
        {"--dpi 300", "--dpi needs a PNG: --out FILE.png, or --format png"},
        {"--dpi 0 --out x.png", "--dpi takes a whole number of pixels per inch from 1 to 1000000, not '0'"},
        {"--dpi 72.5 --out x.png",
         "--dpi takes a whole number of pixels per inch from 1 to 1000000, not '72.5'"},
    };
    for (const auto& [args, message] : refused) {
        const Result bad = run(args);
        EXPECT_EQ(bad.status, 2) << args;
        EXPECT_NE(bad.err.find(message), std::string::npos) << bad.err;
    }
}

// A name ending in .png or .bmp (any case) gives the form; any other name
// needs --format.
TEST_F(RenderCli, OutputFormatFollowsTheName) {
    const std::pair<const char*, bool> cases[] = {
        {"f.png", true}, {"F.PNG", true}, {"f.bmp", false}, {"f.png.bmp", false}, {"F.Bmp", false}};
    for (const auto& [name, png] : cases) {
        ASSERT_EQ(run("--out " + (dir_ / name).string()).status, 0) << name;
        const auto bytes = read(dir_ / name);
        ASSERT_GE(bytes.size(), 8u);
        EXPECT_EQ(bytes[0] == 0x89 && bytes[1] == 'P', png) << name;
        EXPECT_EQ(bytes[0] == 'B' && bytes[1] == 'M', !png) << name;
    }
    for (const char* name : {"f", "png", "z.jpg"}) {
        const Result r = run("--out " + (dir_ / name).string());
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_NE(r.err.find("ends in .bmp or .png; for another name add --format bmp or --format png"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(dir_ / name));
    }
}

TEST_F(RenderCli, PanelOptionsApplyInCommandLineOrder) {
    const fs::path params = dir_ / "p.txt";
    write(params, "Edit3=500\ntype=1\n");
    const std::string file = " --params " + params.string();

    const Result fileWins = run("--set Edit3=700 --type 0" + file + " --draw k --panel");
    EXPECT_NE(fileWins.out.find("\nEdit3=500\n"), std::string::npos) << fileWins.out;
    EXPECT_NE(fileWins.out.find("\ntype=1\n"), std::string::npos);

    const Result laterWins = run(file + " --set Edit3=700 --type 0 --panel");
    EXPECT_NE(laterWins.out.find("\nEdit3=700\n"), std::string::npos) << laterWins.out;
    EXPECT_NE(laterWins.out.find("\ntype=0\n"), std::string::npos);
    EXPECT_EQ(laterWins.out.rfind("Edit1=10000\n", 0), 0u);  // fields the file leaves out keep their texts
}

TEST_F(RenderCli, BadParameterFilesAreUsageErrors) {
    const fs::path bad = dir_ / "bad.txt";
    write(bad, "# ok\nEdit1=5\nEdit38=1\n");
    const fs::path bmp = dir_ / "f.bmp";
    ASSERT_EQ(run("--out " + bmp.string()).status, 0);
    const std::pair<std::string, std::string> cases[] = {
        {bmp.string(), bmp.string() +
                           ": a BMP carries no parameters; a record (--record) or a PNG written by "
                           "kestrune-render or Figure.save does"},
        {bad.string(), bad.string() + ":3: no field Edit38 (fields are Edit1 to Edit37)"},
        {(dir_ / "none.txt").string(),
         (dir_ / "none.txt").string() + ": cannot be read: No such file or directory"},
        {dir_.string(), dir_.string() + ": cannot be read: Is a directory"},
    };
    for (const auto& [file, message] : cases) {
        const fs::path out = dir_ / "never.bmp";
        const Result r = run("--params " + file + " --out " + out.string());
        EXPECT_EQ(r.status, 2) << file;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "kestrune-render: " + message);
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(RenderCli, TextsAParameterFileCannotCarryStopBeforeDrawing) {
    const fs::path png = dir_ / "f.png";
    const Result forPanel = run("--set \"$(printf 'Edit3=1\\r')\" --panel");
    EXPECT_EQ(forPanel.status, 2);
    EXPECT_EQ(forPanel.err.substr(0, forPanel.err.find('\n')),
              "kestrune-render: Edit3's text holds a line break: --panel cannot print it");
    EXPECT_EQ(forPanel.out, "");

    const Result forPng = run("--set \"$(printf 'Edit9=\\377')\" --out " + png.string());
    EXPECT_EQ(forPng.status, 2);
    EXPECT_EQ(forPng.err.substr(0, forPng.err.find('\n')),
              "kestrune-render: Edit9's text is not UTF-8: " + png.string() + " cannot carry it");
    EXPECT_FALSE(fs::exists(png));

    // Without --panel or a PNG nothing has to carry the text: the draw reads it.
    const Result plain = run("--set \"$(printf 'Edit3=1\\r')\"");
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.err,
              "'1\r' は整数ではありません.\n"
              "kestrune-render: draw 1 of 1 (k) stopped: Edit3 (k1) holds '1\\r', which is not an integer\n");
}

}  // namespace
