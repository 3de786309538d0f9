#!/usr/bin/env bash
# Rewrites the README's field table from the field table in the code (the
# test `readme_field_table` fails until the two agree).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-fields -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_APP=OFF -DKESTRUNE_TESTS=OFF \
  -DKESTRUNE_BENCH=OFF -DKESTRUNE_FUZZ=OFF -DKESTRUNE_SANITIZE=OFF >/dev/null
cmake --build build-fields --target kestrune-fields >/dev/null
build-fields/src/kestrune-fields readme README.md > README.md.new
mv README.md.new README.md
echo "README.md: field table rewritten"
