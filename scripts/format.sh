#!/usr/bin/env bash
# Checks that every C++ file of the tree is formatted as .clang-format says
# (hand-aligned tables are fenced with // clang-format off / on), or with
# --fix formats them in place. Usage: scripts/format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find src tests fuzz bench -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if [ ${#files[@]} -eq 0 ]; then
    echo "format: no C++ files found" >&2
    exit 2
fi
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "format: the files above are not formatted; bash scripts/format.sh --fix formats them" >&2
    exit 1
fi
echo "format: ${#files[@]} C++ files formatted"
