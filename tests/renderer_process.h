// The headless renderer run as a separate process, as scripts run it, and
// the folder of its own each test that writes files works in.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kestrune::test {

struct RendererResult {
    int status;  // the exit status; −1 when the process did not exit
    std::string out, err;
};

// Runs the renderer (KESTRUNE_RENDER_BIN unless another program is named)
// with args (shell words), its standard error caught in errFile, which is
// removed again.
inline RendererResult runRenderer(const std::string& args, const std::filesystem::path& errFile,
                                  const std::string& program = KESTRUNE_RENDER_BIN) {
    const std::string command = program + " " + args + " 2>" + errFile.string();
    RendererResult r{};
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) r.out.append(buf.data(), n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errFile, std::ios::binary);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    in.close();
    std::filesystem::remove(errFile);
    return r;
}

// A test with a new, empty folder of its own, dir_, removed after it.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        std::string name =
            (std::filesystem::temp_directory_path() / ("kestrune-" + suite + "-XXXXXX")).string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr) << name;
        dir_ = name;
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    std::filesystem::path dir_;
};

}  // namespace kestrune::test
