// Sweeps as processes share them: one manifest for many shards and runs,
// resumed runs, and what a sweep checks before its first draw.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
#include "picture/png.h"
#include "record/figure.h"
#include "record/pixel_hash.h"
#include "renderer_process.h"
#include "sweep/manifest.h"

namespace {

namespace fs = std::filesystem;

using Result = kestrune::test::RendererResult;

class SweepCli : public kestrune::test::TempFolderTest {
protected:
    Result run(const std::string& args) { return kestrune::test::runRenderer(args, dir_ / "stderr"); }
    std::string text(const std::string& name) {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string path(const std::string& name) { return (dir_ / name).string(); }

    // Several renderers at once, one per argument list; their exit statuses.
    std::vector<int> runTogether(const std::vector<std::string>& argLists) {
        std::string command;
        for (std::size_t i = 0; i < argLists.size(); ++i) {
            command += "(" + std::string(KESTRUNE_RENDER_BIN) + " " + argLists[i] +
                       " 2>/dev/null; echo $? > " + path("status" + std::to_string(i)) + ") & ";
        }
        EXPECT_EQ(std::system((command + "wait").c_str()), 0);
        std::vector<int> statuses;
        for (std::size_t i = 0; i < argLists.size(); ++i)
            statuses.push_back(std::stoi(text("status" + std::to_string(i))));
        return statuses;
    }
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Every line of a manifest a whole row of the sweep's k1 = 100, 200, …, and
// every index from 0 to count - 1 exactly once.
void expectEveryIndexOnce(const std::vector<std::string>& rows, std::uint64_t count,
                          const std::string& column) {
    ASSERT_EQ(rows.size(), count + 1);
    EXPECT_EQ(rows[0], "index,file," + column + ",status,error,sha256");
    const std::regex row("([0-9]+),,([0-9]+),0,,[0-9a-f]{64}");
    std::vector<std::uint64_t> indexes;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(rows[r], m, row)) << rows[r];
        indexes.push_back(std::stoull(m[1]));
        EXPECT_EQ(std::stoull(m[2]), 100 * (indexes.back() + 1)) << rows[r];
    }
    std::sort(indexes.begin(), indexes.end());
    for (std::uint64_t i = 0; i < count; ++i) EXPECT_EQ(indexes[i], i);
}

// A renderer started in the background, with its standard error in a file.
pid_t startRenderer(const std::string& args, const std::string& errFile) {
    const std::string line = "exec " + std::string(KESTRUNE_RENDER_BIN) + " " + args + " 2>" + errFile;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

int exitStatus(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A renderer started on the sweep, held where it writes the figure whose
// file is a FIFO (made here): the FIFO's reader, once the renderer has
// begun writing into it (a BMP, more than the pipe holds, so it waits).
struct HeldRenderer {
    pid_t pid;
    int reader;
};

HeldRenderer heldAt(const std::string& fifo, const std::string& args, const std::string& errFile) {
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pid_t pid = startRenderer(args, errFile);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    for (pollfd ready{reader, POLLIN, 0}; ::poll(&ready, 1, 20000) == 1 && (ready.revents & POLLIN) == 0;) {
    }
    return {pid, reader};
}

// Two runs that would write rows for one figure into one manifest at once:
// the second refuses before it draws, naming the manifest. The first is
// held while it runs: its figure 0 goes into a FIFO nobody reads yet.
TEST_F(SweepCli, OneWriterForEachFigureOfAManifest) {
    const std::string sweep =
        "--sweep k1=100:2000:100 --out '" + path("f{index}.bmp") + "' --manifest " + path("m.csv");
    // The first run has claimed its figures once it has drawn figure 0.
    const auto [first, reader] = heldAt(path("f0.bmp"), sweep, path("first.err"));
    const std::string busy =
        "kestrune-render: --manifest " + path("m.csv") + " is being written by another run of this sweep";
    const std::string advice =
        "; run them one after the other, or split the sweep with --shard K/N\n"
        "usage: kestrune-render [OPTION]... (--help lists them)\n";
    EXPECT_EQ(run(sweep).err, busy + advice);
    EXPECT_EQ(run(sweep + " --resume").status, 2);
    EXPECT_EQ(run(sweep + " --shard 1/2").err, busy + " (--shard 0/1) that also draws figure 1" + advice);

    char buffer[65536];
    fcntl(reader, F_SETFL, 0);
    while (::read(reader, buffer, sizeof buffer) > 0) {
    }
    ::close(reader);
    EXPECT_EQ(exitStatus(first), 0) << text("first.err");
    const std::vector<std::string> rows = lines(text("m.csv"));
    EXPECT_EQ(rows.size(), 21u);  // the header and each figure once
    // Once the first has ended, the same sweep may run again (here: refused
    // for the rows it would write twice, not for a writer).
    EXPECT_NE(run(sweep).err.find("already holds a row for figure 0"), std::string::npos);
}

// The temporary files in the folder.
std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".kestrune-tmp-") != std::string::npos) found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A run killed while its files wait in temporary ones leaves them; the
// next run of the sweep removes them, and a finished run leaves none.
TEST_F(SweepCli, AKilledRunsTemporaryFilesAreRemovedByTheNext) {
    const std::string sweep =
        "--sweep k1=100:1000:100 --out '" + path("f{index}.bmp") + "' --manifest " + path("m.csv");
    // Figures 0 and 1 wait in their temporary files while figure 2 is written.
    const auto [killed, reader] = heldAt(path("f2.bmp"), sweep, path("killed.err"));
    ::kill(killed, SIGKILL);
    exitStatus(killed);
    ::close(reader);
    const std::vector<std::string> left = leftovers(dir_);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(std::regex_match(left[0], std::regex("f0\\.bmp\\.kestrune-tmp-[A-Za-z0-9]{6}"))) << left[0];
    fs::remove(path("f2.bmp"));

    const Result resumed = run(sweep + " --resume");
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_TRUE(leftovers(dir_).empty());
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(fs::is_regular_file(path("f" + std::to_string(i) + ".bmp"))) << i;
}

// Only what is surely a run's leftover goes: named for a file of this
// sweep, a regular file of this user beginning as a picture or record
// begins (or empty), and held by no writer. Anything else stays.
TEST_F(SweepCli, WhatOnlyLooksLikeALeftoverStays) {
    const std::string png("\x89PNG\r\n\x1a\n\0\0", 10);
    put("f1.png.kestrune-tmp-abc123", "");          // a run's, cut short before its first byte
    put("f2.png.kestrune-tmp-Zz9999", png);         // a run's
    put("f3.png.kestrune-tmp-xyz789", "my notes");  // a user's, by its contents
    put("other.png.kestrune-tmp-abc123", "");       // for no file of this sweep
    put("f4.png.kestrune-tmp-abc12", "");           // not the form
    put("target", png);
    fs::create_symlink(path("target"), path("f5.png.kestrune-tmp-link01"));  // a link
    put("f6.png.kestrune-tmp-live01", png);                                  // one a writer holds
    const int held = ::open(path("f6.png.kestrune-tmp-live01").c_str(), O_RDWR);
    struct flock first {};
    first.l_type = F_WRLCK;
    first.l_whence = SEEK_SET;
    first.l_len = 1;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &first), 0);

    const Result r = run("--sweep k1=100:700:100 --out '" + path("f{index}.png") + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    ::close(held);
    EXPECT_EQ(leftovers(dir_),
              (std::vector<std::string>{"f3.png.kestrune-tmp-xyz789", "f4.png.kestrune-tmp-abc12",
                                        "f5.png.kestrune-tmp-link01", "f6.png.kestrune-tmp-live01",
                                        "other.png.kestrune-tmp-abc123"}));
    EXPECT_EQ(text("target"), png);
}

TEST_F(SweepCli, ConcurrentShardsShareOneManifest) {
    for (int round = 0; round < 5; ++round) {
        fs::remove(path("m.csv"));
        std::vector<std::string> shards;
        for (int k = 0; k < 4; ++k)
            shards.push_back("--sweep k1=100:1200:100 --shard " + std::to_string(k) + "/4 --manifest " +
                             path("m.csv"));
        EXPECT_EQ(runTogether(shards), std::vector<int>(4, 0));
        expectEveryIndexOnce(lines(text("m.csv")), 12, "k1 (Edit3)");
    }
}

// Two sweeps with other columns into one manifest: the first to hold the
// lock writes its header, the other is refused before it draws anything.
TEST_F(SweepCli, TwoSweepsIntoOneManifestNeverMix) {
    for (int round = 0; round < 5; ++round) {
        fs::remove(path("m.csv"));
        const std::vector<int> statuses =
            runTogether({"--sweep k1=100:800:100 --manifest " + path("m.csv"),
                         "--sweep Edit3=100:800:100 --sweep n1=4 --manifest " + path("m.csv")});
        ASSERT_EQ(std::count(statuses.begin(), statuses.end(), 0), 1) << statuses[0] << statuses[1];
        ASSERT_EQ(std::count(statuses.begin(), statuses.end(), 2), 1);
        if (statuses[0] == 0) {
            expectEveryIndexOnce(lines(text("m.csv")), 8, "k1 (Edit3)");
        } else {
            const std::vector<std::string> rows = lines(text("m.csv"));
            ASSERT_EQ(rows.size(), 9u);
            EXPECT_EQ(rows[0], "index,file,Edit3,n1 (Edit2),status,error,sha256");
        }
    }
}

// A manifest that is not this sweep's, or already holds a figure of this
// run, is a usage error before any draw; the manifest stays as it was.
TEST_F(SweepCli, AManifestThatDoesNotFitIsRefused) {
    const std::string header = "index,file,Edit3,status,error,sha256\n";
    const std::pair<std::string, std::string> cases[] = {
        {"index,file,n1 (Edit2),status,error,sha256\n", "is not this sweep's 'index,file,k1 (Edit3),"},
        {header + "1,,2,0,,ab\n", "already holds a row for figure 1, which this run would draw"},
        {header + "0,,1,0,,ab", "its last row is cut short"},
        {header + "0,,1,0,\"ab\n", "its last row is cut short"},
        {header + "7,,1,0,,ab\n", "its row 1 is not a row of this sweep"},
        {header + "x,,1,0,,ab\n", "its row 1 is not a row of this sweep"},
    };
    for (const auto& [manifest, message] : cases) {
        put("m.csv", manifest);
        const Result r = run("--sweep k1=1,2 --out " + path("f{index}.png") + " --manifest " + path("m.csv"));
        EXPECT_EQ(r.status, 2) << manifest;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_EQ(text("m.csv"), manifest);
        EXPECT_FALSE(fs::exists(path("f0.png")));
    }
    // Another shard's row is no figure of this run.
    put("m.csv", header + "0,,1,0,,ab\n");
    EXPECT_EQ(run("--sweep k1=1,2 --shard 1/2 --manifest " + path("m.csv")).status, 0);
    EXPECT_EQ(lines(text("m.csv")).size(), 3u);
}

TEST_F(SweepCli, ResumeDrawsOnlyWhatIsNotDone) {
    const std::string sweep = "--sweep 'k1=1,2,3,bad' --out " + path("f{index}.png") + " --record " +
                              path("r{index}.txt") + " --manifest " + path("m.csv") + " --resume";
    EXPECT_EQ(run(sweep).status, 1);
    const std::string first = text("m.csv");
    ASSERT_EQ(lines(first).size(), 5u);

    fs::remove(path("f1.png"));                                                           // gone
    fs::copy_file(path("f0.png"), path("f2.png"), fs::copy_options::overwrite_existing);  // other pixels
    const Result again = run(sweep);
    EXPECT_EQ(again.status, 1);  // figure 3 fails again
    const std::string second = text("m.csv");
    ASSERT_EQ(second.substr(0, first.size()), first);  // no row rewritten
    const std::vector<std::string> added = lines(second.substr(first.size()));
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0].substr(0, 2), "1,");
    EXPECT_EQ(added[1].substr(0, 2), "2,");
    EXPECT_EQ(added[2].substr(0, 2), "3,");
    EXPECT_NE(text("f2.png"), text("f0.png"));

    fs::remove(path("r0.txt"));  // a record gone is a figure not done
    run(sweep);
    const std::vector<std::string> third = lines(text("m.csv").substr(second.size()));
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[0].substr(0, 2), "0,");
}

// A figure counts as done only when its files are what --verify finds
// them: a PNG whose record was edited or stripped, or a record file edited,
// is drawn again with a row, and the files are then the sweep's own again.
TEST_F(SweepCli, ResumeChecksWhatVerifyChecks) {
    const std::string sweep = "--sweep k1=100,200,300,400 --out " + path("f{index}.png") + " --record " +
                              path("r{index}.txt") + " --manifest " + path("m.csv") + " --resume";
    ASSERT_EQ(run(sweep).status, 0);
    const std::string first = text("m.csv"), f0 = text("f0.png"), f1 = text("f1.png"), r2 = text("r2.txt");
    // The same pixels with another record, and with none (as metadata strippers leave them).
    const auto samePixels = [](const std::string& png, const std::string& k1, bool keepRecord) {
        std::vector<kestrune::TextChunk> chunks = kestrune::readPngTexts(png);
        for (auto& chunk : chunks) {
            if (chunk.keyword == "Edit1") chunk.text = "20000";
        }
        kestrune::Record record;
        record.panel.setText(kestrune::field::k1, k1);
        record.draws = {"k"};
        const kestrune::Figure figure = kestrune::renderFigure(record);
        const auto bytes = kestrune::encodePng(*figure.picture.surface(),
                                               keepRecord ? chunks : std::vector<kestrune::TextChunk>{});
        return std::string(bytes.begin(), bytes.end());
    };
    put("f0.png", samePixels(f0, "100", true));
    put("f1.png", samePixels(f1, "200", false));
    std::string edited = r2;
    edited.replace(edited.find("Edit1=10000"), 11, "Edit1=20000");
    put("r2.txt", edited);
    const Result flagged = run("--verify " + path("f0.png") + " " + path("f1.png") + " " + path("r2.txt"));
    ASSERT_EQ(flagged.status, 1) << flagged.out;

    ASSERT_EQ(run(sweep).status, 0);
    const std::string second = text("m.csv");
    ASSERT_EQ(second.substr(0, first.size()), first);
    const std::vector<std::string> added = lines(second.substr(first.size()));
    ASSERT_EQ(added.size(), 3u) << second;
    EXPECT_EQ(added[0].substr(0, 2), "0,");
    EXPECT_EQ(added[1].substr(0, 2), "1,");
    EXPECT_EQ(added[2].substr(0, 2), "2,");
    EXPECT_TRUE(text("f0.png") == f0 && text("f1.png") == f1);
    EXPECT_EQ(text("r2.txt"), r2);
}

// Sizes and sample counts as axes: each figure is the one the same options
// draw outside a sweep, its PNG and record carry its sampling (so --verify
// remakes it), and --resume knows the figures done by their swept values.
TEST_F(SweepCli, SizesAndSamplingAsAxes) {
    const std::string sweep = "--sweep size=48,100 --sweep supersample=1,3 --out " +
                              path("f{size}-{supersample}.png") + " --record " + path("r{index}.txt") +
                              " --manifest " + path("m.csv");
    ASSERT_EQ(run(sweep).status, 0);
    const auto rows = kestrune::csvRecords(text("m.csv"));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"index", "file", "size", "supersample", "status", "error",
                                                 "sha256"}));
    std::string files;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::string size = rows[i][2], samples = rows[i][3];
        EXPECT_EQ(rows[i][1], path("f" + size + "-" + samples + ".png"));
        ASSERT_EQ(run("--size " + size + " --supersample " + samples + " --out " + path("one.png")).status,
                  0);
        EXPECT_EQ(kestrune::filePixelSha256(path("one.png")), rows[i][6]) << size << " × " << samples;
        EXPECT_NE(text("r" + std::to_string(i - 1) + ".txt").find("\nsize=" + size + "\n"),
                  std::string::npos);
        files += " " + rows[i][1] + " " + path("r" + std::to_string(i - 1) + ".txt");
    }
    EXPECT_EQ(run("--verify" + files).status, 0);

    fs::remove(path("f100-3.png"));
    ASSERT_EQ(run(sweep + " --resume").status, 0);
    const auto again = kestrune::csvRecords(text("m.csv"));
    ASSERT_EQ(again.size(), 6u);
    EXPECT_EQ(again[5][1], path("f100-3.png"));
}

// A folder that cannot take the files stops the sweep before any draw; a
// file that cannot be written ends it there (status 3, over a draw's 1),
// while a draw that stops lets it go on.
TEST_F(SweepCli, OutputsAreCheckedBeforeTheFirstDrawAndEndTheSweep) {
    const Result missing =
        run("--sweep k1=100:10000:100 --out " + path("nofolder/k{k1}.png") + " --manifest " + path("m0.csv"));
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.err, "kestrune-render: cannot write into the folder " + path("nofolder") +
                               ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(path("m0.csv")));  // no manifest left behind for a sweep that never drew
    const Result record =
        run("--sweep k1=1,2 --out " + path("f{k1}.png") + " --record " + path("no/r{k1}.txt"));
    EXPECT_EQ(record.status, 3);
    EXPECT_FALSE(fs::exists(path("f1.png")));

    fs::create_directory(path("f2.png"));  // figure 2's name is taken by a folder
    const Result r = run("--sweep 'k1=bad,2,3' --out " + path("f{k1}.png") + " --manifest " + path("m.csv"));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(lines(r.err).size(), 2u) << r.err;  // the draw's stop, then the file
    EXPECT_NE(r.err.find("figure 1: cannot create " + path("f2.png")), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(path("f3.png")));
    const std::vector<std::string> rows = lines(text("m.csv"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].substr(0, 2 + path("fbad.png").size() + 7), "0," + path("fbad.png") + ",bad,1,");
    EXPECT_EQ(rows[2].substr(0, 2 + path("f2.png").size() + 5), "1," + path("f2.png") + ",2,3,");
    // The error column: the box's text and the English line of standard error.
    const auto records = kestrune::csvRecords(text("m.csv"));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1][4],
              "'bad' は整数ではありません. | draw 1 of 1 (k) stopped: Edit3 (k1) holds 'bad', which is "
              "not an integer");
    EXPECT_EQ(records[2][4], "ファイル " + path("f2.png") + " を作成できません. | cannot create " +
                                 path("f2.png") + ": Is a directory");
}

}  // namespace
