// How many CPUs this process may run on, which is how many threads a draw
// is worth spreading over: the CPUs of its affinity mask (what taskset,
// numactl, a container's cpuset or a batch scheduler's binding leave it),
// and no more than its control group's CPU quota grants in CPU time (a
// container's --cpus, systemd's CPUQuota=, a scheduler's cgroup).
//
// The quota is read the way the kernel applies it: every control group on
// the path from the process's own up to the hierarchy's root may limit it,
// and the least limit holds. cgroup v2 says "QUOTA PERIOD" in cpu.max
// ("max" for none); cgroup v1 has cpu.cfs_quota_us (-1 for none) and
// cpu.cfs_period_us. A quota of 1.5 CPUs' time counts as 2 CPUs: the
// threads of a draw wait for each other at its end, and rounding down
// would leave the half unused.
//
// Hand-written: no library in Debian reads them for C++. The files' forms
// are the kernel's (Documentation/admin-guide/cgroup-v2.rst for cpu.max,
// Documentation/scheduler/sched-bwc.rst for v1's pair).
#pragma once

#include <optional>
#include <string>

namespace kestrune {

// The CPUs in the process's affinity mask; 1 at least.
int affinityCpus();

// The CPUs' worth of time the process's control groups allow it, rounded
// up; nullopt where none limits it. root is put before every path read
// (/proc/self/mountinfo, /proc/self/cgroup and the control groups' files),
// "" for the running system's.
std::optional<int> cgroupCpuLimit(const std::string& root = "");

// The lesser of the two: how many threads the process's work is spread
// over unless told otherwise. 1 at least.
int usableCpus();

}  // namespace kestrune
