// The renderer and the system's resources: the threads follow the CPUs
// the process may use, threads that cannot start leave fewer threads, and
// memory that cannot be had is an error like any other.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "renderer_process.h"

namespace {

namespace fs = std::filesystem;

class ResourcesCli : public kestrune::test::TempFolderTest {
protected:
    kestrune::test::RendererResult run(const std::string& args, const std::string& before = "") {
        return kestrune::test::runRenderer(args, dir_ / "err.txt", before + KESTRUNE_RENDER_BIN);
    }
    std::string read(const fs::path& file) const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// The threads the renderer has once its draws are done: it writes its
// picture into a FIFO, a BMP larger than the pipe holds, and is counted
// while it waits for the rest to be read. Every thread it started for the
// draws is still there (the pool keeps them).
int threadsOfARender(const std::string& command, const fs::path& dir) {
    const fs::path fifo = dir / "picture.bmp";
    if (::mkfifo(fifo.c_str(), 0600) != 0) return -1;
    const std::string line = "exec " + command + " --out " + fifo.string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    int threads = -1;
    for (int status = 0; threads < 0 && ::waitpid(pid, &status, WNOHANG) == 0;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) == 1 && (ready.revents & POLLIN) != 0) {
            threads = static_cast<int>(std::distance(
                fs::directory_iterator("/proc/" + std::to_string(pid) + "/task"), fs::directory_iterator()));
        }
    }
    char buffer[65536];
    for (pollfd ready{fd, POLLIN, 0};
         ::poll(&ready, 1, 1000) == 1 && ::read(fd, buffer, sizeof buffer) > 0;) {
    }
    ::close(fd);
    ::waitpid(pid, nullptr, 0);
    fs::remove(fifo);
    return threads;
}

TEST_F(ResourcesCli, ThreadsFollowTheCpusTheProcessMayUse) {
    const std::string renderer = KESTRUNE_RENDER_BIN;
    EXPECT_EQ(threadsOfARender("taskset -c 0 " + renderer, dir_), 1);
    EXPECT_EQ(threadsOfARender(renderer + " --threads 3", dir_), 3);
    EXPECT_EQ(threadsOfARender("taskset -c 0 " + renderer + " --threads 2", dir_), 2);
    // The figure is the same on any number of threads.
    const std::string figure = "--size 300 --supersample 2 --depth 16 --draw k --draw phi --out ";
    ASSERT_EQ(run(figure + (dir_ / "all.png").string()).status, 0);
    for (const char* threads : {"1", "2", "5"}) {
        const fs::path out = dir_ / (std::string(threads) + ".png");
        ASSERT_EQ(run(figure + out.string() + " --threads " + threads).status, 0);
        EXPECT_TRUE(read(out) == read(dir_ / "all.png")) << threads;
    }
    EXPECT_EQ(run("--threads 0").err,
              "kestrune-render: --threads takes a whole number from 1 to 1024, not '0'\n"
              "usage: kestrune-render [OPTION]... (--help lists them)\n");
}

// Too little address space for a thread's stack: the draws run on the
// threads that started, down to the caller alone, and give the same figure.
TEST_F(ResourcesCli, ThreadsThatCannotStartLeaveFewer) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under ulimit -v";
#endif
    ASSERT_EQ(run("--out " + (dir_ / "all.png").string()).status, 0);
    const auto few = run("--out " + (dir_ / "few.png").string(), "ulimit -v 100000; ");
    EXPECT_EQ(few.status, 0) << few.err;
    EXPECT_EQ(few.err, "");
    EXPECT_TRUE(read(dir_ / "few.png") == read(dir_ / "all.png"));
}

// A figure larger than the memory the process may have: its own status and
// a line saying what it needs; in a sweep its row, and the sweep goes on.
TEST_F(ResourcesCli, MemoryThatCannotBeHadIsAnError) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under ulimit -v";
#endif
    const std::string limit = "ulimit -v 700000; ";
    const auto one = run("--size 8192 --supersample 4 --depth 16 --out " + (dir_ / "x.png").string(), limit);
    EXPECT_EQ(one.status, 4);
    EXPECT_EQ(one.err,
              "kestrune-render: not enough memory for the figure: 8192 × 8192 pixels, 16 bits a channel, "
              "4 × 4 samples a pixel, about 1130 MiB at its peak\n");
    EXPECT_FALSE(fs::exists(dir_ / "x.png"));

    const std::string out = (dir_ / "s{size}.png").string(), manifest = (dir_ / "m.csv").string();
    const auto sweep =
        run("--sweep size=1024,8192,512 --depth 16 --out '" + out + "' --manifest " + manifest, limit);
    EXPECT_EQ(sweep.status, 4);
    const std::string why =
        "not enough memory for the figure: 8192 × 8192 pixels, 16 bits a channel, 1 sample a pixel, about "
        "1130 "
        "MiB at its peak";
    EXPECT_EQ(sweep.err, "kestrune-render: figure 1: " + why + "\n");
    EXPECT_TRUE(fs::exists(dir_ / "s1024.png"));
    EXPECT_FALSE(fs::exists(dir_ / "s8192.png"));
    EXPECT_TRUE(fs::exists(dir_ / "s512.png"));
    const std::string rows = read(dir_ / "m.csv");
    EXPECT_NE(rows.find("\n1," + (dir_ / "s8192.png").string() + ",8192,4,\"" + why + "\",\n"),
              std::string::npos)
        << rows;
    EXPECT_NE(rows.find("\n2," + (dir_ / "s512.png").string() + ",512,0,,"), std::string::npos) << rows;
}

}  // namespace
