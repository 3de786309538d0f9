#include "render/pass/usable_cpus.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>
#include <vector>

namespace kestrune {

namespace {

std::vector<std::string> wordsOf(const std::string& line, char separator = ' ') {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; std::getline(in, word, separator);) {
        if (!word.empty()) words.push_back(word);
    }
    return words;
}

// mountinfo writes a space, tab, newline and backslash in a path as \040,
// \011, \012 and \134.
std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            int code = 0;
            const auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 4, code, 8);
            if (error == std::errc() && end == text.data() + i + 4) {
                out += static_cast<char>(code);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::optional<std::int64_t> number(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::string> firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    return line;
}

// ceil(quota / period) for a quota that limits; nullopt for none.
std::optional<int> cpusOf(std::int64_t quota, std::int64_t period) {
    if (quota <= 0 || period <= 0) return std::nullopt;
    const std::int64_t cpus = (quota + period - 1) / period;
    return static_cast<int>(std::min<std::int64_t>(cpus, std::numeric_limits<int>::max()));
}

// cgroup v2's cpu.max: "max 100000" or "200000 100000".
std::optional<int> v2Limit(const std::string& folder) {
    const auto line = firstLine(folder + "/cpu.max");
    if (!line) return std::nullopt;
    const std::vector<std::string> words = wordsOf(*line);
    if (words.size() != 2) return std::nullopt;
    const auto quota = number(words[0]), period = number(words[1]);
    return quota && period ? cpusOf(*quota, *period) : std::nullopt;
}

// cgroup v1's cpu.cfs_quota_us (-1 for none) and cpu.cfs_period_us.
std::optional<int> v1Limit(const std::string& folder) {
    const auto quota = firstLine(folder + "/cpu.cfs_quota_us");
    const auto period = firstLine(folder + "/cpu.cfs_period_us");
    if (!quota || !period) return std::nullopt;
    const auto q = number(*quota), p = number(*period);
    return q && p ? cpusOf(*q, *p) : std::nullopt;
}

// A hierarchy the process is in: where it is mounted, the part of the
// hierarchy the mount shows, and the process's group in it.
struct Hierarchy {
    bool v2 = false;
    std::string mountPoint, mountRoot, group;
};

// The hierarchies that hold the CPU controller, from /proc/self/mountinfo:
// "ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS [TAGS] - TYPE SOURCE SUPEROPTIONS".
std::vector<Hierarchy> cpuMounts(const std::string& root) {
    std::vector<Hierarchy> mounts;
    std::ifstream in(root + "/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> words = wordsOf(line);
        const auto dash = std::find(words.begin(), words.end(), "-");
        if (words.size() < 5 || dash == words.end() || words.end() - dash < 2) continue;
        const std::string& type = *(dash + 1);
        const bool v1Cpu = type == "cgroup" && words.end() - dash >= 4 &&
                           std::ranges::count(wordsOf(*(dash + 3), ','), "cpu") > 0;
        if (type == "cgroup2" || v1Cpu)
            mounts.push_back({type == "cgroup2", unescaped(words[4]), unescaped(words[3]), ""});
    }
    return mounts;
}

// The process's group in each kind of hierarchy, from /proc/self/cgroup:
// "0::PATH" for v2, "ID:CONTROLLERS:PATH" for v1 (the one holding cpu).
void findGroups(const std::string& root, std::string* v2, std::string* v1) {
    std::ifstream in(root + "/proc/self/cgroup");
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            *v2 = path;
        } else if (std::ranges::count(wordsOf(controllers, ','), "cpu") > 0) {
            *v1 = path;
        }
    }
}

// The lesser of two limits, either of which may be none.
std::optional<int> lesser(std::optional<int> a, std::optional<int> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

// The group's folder below the mount point: the mount shows the hierarchy
// from its root down (a container's namespace shows its own group as "/").
std::string belowTheMount(const Hierarchy& h) {
    std::string below = h.group;
    if (h.mountRoot != "/" && below.starts_with(h.mountRoot)) below.erase(0, h.mountRoot.size());
    if (below.find("/..") != std::string::npos) below.clear();  // outside what the mount shows
    return below == "/" ? "" : below;
}

// The least limit on the folders from the process's group up to the mount.
std::optional<int> leastOnTheWay(const std::string& root, const Hierarchy& h) {
    std::string below = belowTheMount(h);
    std::optional<int> least;
    for (;;) {
        const std::string folder = root + h.mountPoint + below;
        least = lesser(least, h.v2 ? v2Limit(folder) : v1Limit(folder));
        if (below.empty()) return least;
        const auto slash = below.find_last_of('/');
        below.erase(slash == std::string::npos ? 0 : slash);
    }
}

}  // namespace

int affinityCpus() {
    // A mask as large as the system's CPUs need, grown until the kernel takes it.
    for (std::size_t cpus = 1024; cpus <= (std::size_t{1} << 20); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set) return 1;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const int got = ::sched_getaffinity(0, size, set);
        const int count = got == 0 ? CPU_COUNT_S(size, set) : 0;
        const int error = errno;
        CPU_FREE(set);
        if (got == 0) return std::max(count, 1);
        if (error != EINVAL) return 1;
    }
    return 1;
}

std::optional<int> cgroupCpuLimit(const std::string& root) {
    std::string v2Group, v1Group;
    findGroups(root, &v2Group, &v1Group);
    std::optional<int> least;
    for (Hierarchy& h : cpuMounts(root)) {
        h.group = h.v2 ? v2Group : v1Group;
        if (h.group.empty()) continue;
        least = lesser(least, leastOnTheWay(root, h));
    }
    return least;
}

int usableCpus() {
    const int affinity = affinityCpus();
    const auto quota = cgroupCpuLimit();
    return std::max(1, quota ? std::min(affinity, *quota) : affinity);
}

}  // namespace kestrune
