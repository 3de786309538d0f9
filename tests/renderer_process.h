// The headless renderer run as a separate process, as scripts run it.
#pragma once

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

}  // namespace kestrune::test
