"""What the Slurm example's array job left: every index of the sweep once
in the manifest, each file holding its row's pixels (and passing
--verify), and each task's renderer on the CPUs Slurm gave the task, with
as many draw threads and its sweep's writer.

Run as: check_array_sweep.py RENDERER MANIFEST TASKS CPUS_PER_TASK SAME_NUMBERS
TASKS holds a line per task: its index, the CPUs Slurm gave it, the CPUs
its renderer could run on, and the most threads the renderer had.
SAME_NUMBERS is yes where Slurm's CPU numbers are the system's (else
only their count is compared)."""

import csv
import struct
import subprocess
import sys
import zlib

FIGURES = 40 * 3  # k1=100:4000:100 times n1=4,8,16
TASKS = 4


def cpu_set(text):
    """The CPUs of a list such as 0-1,4."""
    cpus = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


def carried_sha256(path):
    """The pixels' SHA-256 a PNG's text chunk carries."""
    with open(path, "rb") as f:
        data = f.read()
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if zlib.crc32(kind + body) != struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0]:
            raise ValueError(f"{path}: a chunk's CRC is wrong")
        if kind == b"tEXt" and body.startswith(b"pixels SHA-256\0"):
            return body.split(b"\0", 1)[1].decode()
        at += 12 + length
    return None


def main():
    renderer, manifest, tasks_file, per_task = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    same_numbers = sys.argv[5] == "yes"
    failures = []
    with open(manifest, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    if rows[0] != ["index", "file", "k1 (Edit3)", "n1 (Edit2)", "status", "error", "sha256"]:
        failures.append(f"header {rows[0]}")
    indexes = sorted(int(r[0]) for r in rows[1:])
    if indexes != list(range(FIGURES)):
        failures.append(f"the indexes are not each of 0 to {FIGURES - 1} once: {indexes}")
    for index, file, k1, n1, status, error, sha in rows[1:]:
        if status != "0" or error:
            failures.append(f"figure {index}: status {status}, {error}")
        if file != f"figures/k{k1}-n{n1}.png" or int(k1) != 100 * (int(index) // 3 + 1):
            failures.append(f"figure {index}: file {file} for k1={k1}, n1={n1}")
        if carried_sha256(file) != sha:
            failures.append(f"figure {index}: {file} does not carry its row's SHA-256 {sha}")
    files = [r[1] for r in rows[1:]]
    verified = subprocess.run([renderer, "--verify", *files], capture_output=True, text=True)
    if verified.returncode != 0:
        failures.append(f"--verify: {verified.stdout}{verified.stderr}")

    with open(tasks_file, encoding="utf-8") as f:
        tasks = [line.split() for line in f if line.strip()]
    if sorted(int(t[0]) for t in tasks) != list(range(TASKS)):
        failures.append(f"tasks {tasks}")
    for task, given, allowed, threads in tasks:
        if len(cpu_set(allowed)) != per_task or len(cpu_set(given)) != per_task or (
                same_numbers and cpu_set(allowed) != cpu_set(given)):
            failures.append(f"task {task}: Slurm gave CPUs {given}, its renderer could run on {allowed}")
        # The draw pool's threads, one a CPU, and the sweep's writer.
        if int(threads) != per_task + 1:
            failures.append(f"task {task}: {threads} threads on {per_task} CPUs")
        print(f"task {task}: CPUs {given}, renderer on {allowed}, {threads} threads")

    for failure in failures:
        print("FAILED:", failure)
    print(f"{FIGURES} figures in {TASKS} tasks: {len(failures)} failures")
    sys.exit(1 if failures else 0)


main()
