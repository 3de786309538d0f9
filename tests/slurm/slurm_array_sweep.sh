#!/usr/bin/env bash
# The sweeps page's Slurm example run by a real Slurm: a one-node cluster of
# Debian's slurmctld and slurmd with a munged of its own, all in a new
# folder (configuration, ports, spool, state, munge key and socket), the
# array job submitted and waited for, then everything it started stopped.
# Checks that every index of the sweep has one manifest row, every file
# holds its row's pixels (and passes --verify), and each task's renderer
# ran on the CPUs Slurm gave the task, with as many draw threads.
#
#   slurm_array_sweep.sh RENDERER JOB_SCRIPT CHECKER SWEEPS_PAGE
# Exit 0 passed, 77 skipped (a line says why), anything else failed.
set -euo pipefail
renderer=$(realpath "$1")
job_script=$(realpath "$2")
checker=$(realpath "$3")

# The page shows the very script that runs here.
python3 - "$job_script" "$4" <<'PY' || exit 1
import sys
script, page = (open(p, encoding="utf-8").read() for p in sys.argv[1:])
if "```bash\n" + script + "```\n" not in page:
    sys.exit(f"FAILED: {sys.argv[2]} does not show {sys.argv[1]} as it is")
PY

skip() { echo "SKIPPED: $*"; exit 77; }
for tool in slurmctld slurmd sbatch sinfo scontrol scancel munged mungekey; do
    command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin command -v "$tool" >/dev/null ||
        { [ "$(id -u)" -eq 0 ] && { echo "FAILED: $tool is missing (scripts/setup.sh installs slurm-wlm and munge)"; exit 1; }
          skip "no $tool here, and not root to install Slurm (Debian's slurm-wlm and munge)"; }
done
# Run as root or not: the cluster's daemons and jobs are this user's.
user=$(id -un)
export PATH=$PATH:/usr/sbin

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrune-slurm-XXXXXX")
pids=()
stop() {
    # The jobs first (their steps are slurmd's children), then the daemons, newest first.
    [ -f "$work/slurm.conf" ] && SLURM_CONF=$work/slurm.conf timeout 10 scancel --full --quiet -u "$user" 2>/dev/null || true
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "${pids[i]}" 2>/dev/null || break; sleep 0.1; done
        kill -9 "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop EXIT
cd "$work"
mkdir -p munge state spool run/figures bin
chmod 700 munge

# munge: a key and a socket of this folder's own.
mungekey --create --keyfile="$work/munge/munge.key" --force
chmod 400 munge/munge.key
munged --foreground --force --socket="$work/munge/socket" --key-file="$work/munge/munge.key" \
    --pid-file="$work/munge/pid" --seed-file="$work/munge/seed" --log-file="$work/munge/log" \
    >"$work/munge/out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S munge/socket ] && break; sleep 0.1; done
[ -S munge/socket ] || { echo "FAILED: munged did not start"; cat munge/out; exit 1; }

# Two free ports on the loopback for the controller and the node.
read -r ctl_port node_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')
host=$(hostname -s)
cpus=$(nproc)
cat >slurm.conf <<CONF
ClusterName=kestrune
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctl_port
SlurmdPort=$node_port
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
SlurmUser=$user
SlurmdUser=$user
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/affinity
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm.conf
slurmctld -D -f "$SLURM_CONF" >ctl.out 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" -N "$host" >node.out 2>&1 &
pids+=($!)
for _ in $(seq 300); do
    [ "$(sinfo -h -o %T 2>/dev/null)" = idle ] && break
    sleep 0.2
done
[ "$(sinfo -h -o %T 2>/dev/null)" = idle ] ||
    { echo "FAILED: the node did not come up"; tail -n 20 ctl.out node.out slurmctld.log slurmd.log 2>/dev/null; exit 1; }

# The job's kestrune-render, on the PATH the job inherits: the renderer,
# watched for the CPUs it may run on and the threads it has at most.
cat >bin/kestrune-render <<WRAP
#!/bin/bash
"$renderer" "\$@" &
pid=\$!
most=0
cpus=
while kill -0 \$pid 2>/dev/null; do
    now=\$(awk '/^Threads:/ {print \$2}' /proc/\$pid/status 2>/dev/null || true)
    [ -n "\$now" ] && [ "\$now" -gt "\$most" ] && most=\$now
    [ -n "\$cpus" ] || cpus=\$(awk '/^Cpus_allowed_list:/ {print \$2}' /proc/\$pid/status 2>/dev/null || true)
    sleep 0.01
done
status=0
wait \$pid || status=\$?
given=\$(scontrol show job -d "\${SLURM_ARRAY_JOB_ID}_\${SLURM_ARRAY_TASK_ID}" | sed -n 's/.* CPU_IDs=\\([^ ]*\\).*/\\1/p' | head -n 1)
echo "\$SLURM_ARRAY_TASK_ID \$given \$cpus \$most" >>"$work/tasks.txt"
exit \$status
WRAP
chmod +x bin/kestrune-render
export PATH=$work/bin:$PATH

# 2 CPUs a task, as the example asks: on a machine with fewer, Slurm could
# never start one, so the tasks ask for what there is (on 2 CPUs they run
# one after another).
per_task=2
[ "$cpus" -ge 2 ] || per_task=$cpus
cd run
timeout 600 sbatch --wait --quiet --cpus-per-task="$per_task" "$job_script" ||
    { echo "FAILED: the array job did not finish well"; tail -n 5 sweep-*.log ../slurmctld.log ../slurmd.log; exit 1; }
cat sweep-*.log
# Slurm numbers the node's CPUs from 0: they are the system's own where this
# process may use CPUs 0 … N − 1; in a cpuset of other CPUs only their
# count can be compared.
mine=$(awk '/^Cpus_allowed_list:/ {print $2}' /proc/self/status)
same_numbers=no
[ "$mine" = "0-$((cpus - 1))" ] || [ "$mine" = 0 ] && same_numbers=yes
python3 "$checker" "$renderer" figures/manifest.csv "$work/tasks.txt" "$per_task" "$same_numbers"
