#include "render/pass/usable_cpus.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "renderer_process.h"

namespace kestrune {
namespace {

// A system's /proc/self and control groups laid out under dir_, as the
// kernel shows them.
class CgroupTree : public test::TempFolderTest {
protected:
    void put(const std::string& path, const std::string& text) {
        const std::filesystem::path file = dir_ / path.substr(1);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    std::optional<int> limit() const { return cgroupCpuLimit(dir_.string()); }
};

constexpr const char* kV2Mount =
    "30 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev - cgroup2 cgroup2 rw,nsdelegate\n";

TEST_F(CgroupTree, V2TheLeastQuotaOnThePathToTheRoot) {
    put("/proc/self/mountinfo", std::string("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n") + kV2Mount);
    put("/proc/self/cgroup", "0::/job_7/step_0/user/task_0\n");
    put("/sys/fs/cgroup/cpu.max", "max 100000\n");
    put("/sys/fs/cgroup/job_7/cpu.max", "300000 100000\n");
    put("/sys/fs/cgroup/job_7/step_0/cpu.max", "150000 100000\n");  // 1.5 CPUs' time: 2 threads
    put("/sys/fs/cgroup/job_7/step_0/user/task_0/cpu.max", "max 100000\n");
    EXPECT_EQ(limit(), 2);

    put("/sys/fs/cgroup/job_7/cpu.max", "50000 100000\n");  // a parent's lower quota holds
    EXPECT_EQ(limit(), 1);
}

TEST_F(CgroupTree, NoQuotaIsNoLimit) {
    put("/proc/self/mountinfo", kV2Mount);
    put("/proc/self/cgroup", "0::/user.slice\n");
    put("/sys/fs/cgroup/user.slice/cpu.max", "max 100000\n");
    EXPECT_EQ(limit(), std::nullopt);
    put("/proc/self/cgroup", "0::/elsewhere\n");  // no files at all: nothing to go by
    EXPECT_EQ(limit(), std::nullopt);
}

// A container's namespace shows its own group as the mount's root.
TEST_F(CgroupTree, V2InsideAContainer) {
    put("/proc/self/mountinfo", "40 30 0:26 / /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n");
    put("/proc/self/cgroup", "0::/\n");
    put("/sys/fs/cgroup/cpu.max", "400000 100000\n");
    EXPECT_EQ(limit(), 4);
}

TEST_F(CgroupTree, V1CpuHierarchy) {
    put("/proc/self/mountinfo",
        "25 24 0:21 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"
        "26 24 0:22 / /sys/fs/cgroup/cpuset rw - cgroup cgroup rw,cpuset\n");
    put("/proc/self/cgroup", "5:cpuset:/slurm/job_3\n4:cpu,cpuacct:/slurm/job_3\n");
    put("/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n");
    put("/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n");
    put("/sys/fs/cgroup/cpu,cpuacct/slurm/job_3/cpu.cfs_quota_us", "-1\n");
    put("/sys/fs/cgroup/cpu,cpuacct/slurm/job_3/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(limit(), std::nullopt);
    put("/sys/fs/cgroup/cpu,cpuacct/slurm/cpu.cfs_quota_us", "250000\n");
    put("/sys/fs/cgroup/cpu,cpuacct/slurm/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(limit(), 3);
}

// A mount point with a space in its name, as mountinfo escapes it.
TEST_F(CgroupTree, EscapedMountPoint) {
    put("/proc/self/mountinfo", "30 23 0:26 / /cg\\040root rw - cgroup2 none rw\n");
    put("/proc/self/cgroup", "0::/a\n");
    put("/cg root/a/cpu.max", "100000 100000\n");
    EXPECT_EQ(limit(), 1);
}

// The affinity mask counts: a thread bound to one CPU has one to use.
TEST(UsableCpus, FollowTheAffinityMask) {
    int inMask = 0, usable = 0;
    std::thread bound([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        ASSERT_EQ(::sched_getaffinity(0, sizeof one, &one), 0);
        std::size_t first = 0;
        while (!CPU_ISSET(first, &one)) ++first;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
        inMask = affinityCpus();
        usable = usableCpus();
    });
    bound.join();
    EXPECT_EQ(inMask, 1);
    EXPECT_EQ(usable, 1);
    EXPECT_GE(usableCpus(), 1);
}

}  // namespace
}  // namespace kestrune
