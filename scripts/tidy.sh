#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy (bugprone, cognitive
# complexity, and no function longer than 60 lines) over the project's own
# sources, and fails on any finding. It reads the compile commands of a
# configured and built folder (default build/, whose preset writes them;
# the window's sources need the files its build generates).
#
# Usage: scripts/tidy.sh [BUILD_FOLDER] [FOLDER...]
# The folders default to every folder of src/; name them to check fewer
# or others.
# TIDY_CHECKS replaces the checks: TIDY_CHECKS=-*,readability-function-size
# scripts/tidy.sh build src lists every function longer than 60 lines.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(src/app src/cli src/kit src/panel src/picture src/python src/record src/render src/sweep src/tools)

if [ ! -f "$build/compile_commands.json" ]; then
    echo "tidy: $build/compile_commands.json is missing; configure and build first (cmake --preset default)" >&2
    exit 2
fi
mapfile -t files < <(find "${folders[@]}" -name '*.cpp' | sort)
if [ ${#files[@]} -eq 0 ]; then
    echo "tidy: no C++ sources in ${folders[*]}" >&2
    exit 2
fi
# Headers of the same folders, for their inline functions.
headers="$PWD/($(IFS='|'; echo "${folders[*]}"))/"

# One file per clang-tidy, as many at once as there are cores; each file's
# findings printed whole, without the count of suppressed warnings.
check() {
    local out
    if ! out=$(clang-tidy -p "$1" --quiet --warnings-as-errors='*' --header-filter="$2" \
        ${TIDY_CHECKS:+"--checks=$TIDY_CHECKS"} "$3" 2>&1); then
        grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' <<<"$out" || true
        echo
        return 1
    fi
}
export -f check
if ! printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 1 bash -c 'check "$@"' _ "$build" "$headers"; then
    echo "tidy: findings above (checks in .clang-tidy)" >&2
    exit 1
fi
echo "tidy: ${#files[@]} files in ${folders[*]}, no findings"
