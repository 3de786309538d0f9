// A first figure: one whole kestrune-render process per iteration, from its
// start to its exit, against the floor of a process that draws nothing.
//
// The figures go to a fresh folder under TMPDIR (or /tmp). On a disk the
// renderer's fsync of the saved file counts too; TMPDIR=/dev/shm leaves the
// disk out.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

extern char** environ;

namespace {

// A folder for the figures, removed at exit.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrune-bench.XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

const ScratchFolder& scratch() {
    static const ScratchFolder folder;
    return folder;
}

// Runs the renderer with these arguments, its output to /dev/null; true when it exits with 0.
bool runRenderer(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::string program = KESTRUNE_RENDER_BIN;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Process(benchmark::State& state, std::initializer_list<const char*> arguments) {
    if (scratch().path().empty()) {
        state.SkipWithError("cannot make a folder for the figures");
        return;
    }
    std::vector<std::string> args;
    for (const char* a : arguments) args.emplace_back(a);
    if (args.back() == "--out") args.push_back(scratch().path() + "/figure.bmp");
    for (auto _ : state) {
        if (!runRenderer(args)) {
            state.SkipWithError("kestrune-render failed");
            return;
        }
    }
}

// The floor: a process that starts, prints its version and exits.
BENCHMARK_CAPTURE(BM_Process, floor_version, {"--version"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Process, k_bmp, {"--draw", "k", "--out"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Process, phi_bmp, {"--draw", "phi", "--out"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Process, p_bmp, {"--draw", "p", "--out"})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
