#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan, and runs each for a
# bounded time on a scratch copy of its seed corpus (the repository's corpus
# stays as committed). Usage: scripts/fuzz.sh [seconds per target, default 45]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-45}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

# The records target reads whole files: longer inputs, a dictionary of keys
# and chunk names, and a few seconds at most for any one input (a hang).
declare -A extra=(
  [int_read]=""
  [draws]=""
  [records]="-max_len=65536 -timeout=10 -dict=fuzz/records.dict"
)
for target in int_read draws records; do
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$target/." "$work/"
  echo "== fuzzing $target for ${seconds}s"
  log="$work.log"
  if ! UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "build-fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 ${extra[$target]} \
      -artifact_prefix="build-fuzz/${target}-" "$work" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz target $target found a failure; the input is in build-fuzz/${target}-*"
    exit 1
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" | sed "s/^/$target: /"
  rm -rf "$work" "$log"
done
echo "fuzzing: 3 passed, 0 failed"
