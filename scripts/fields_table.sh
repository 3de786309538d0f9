#!/usr/bin/env bash
# Rewrites the field table of docs/fields.md from the field table in the code (the
# test `readme_field_table` fails until the two agree).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-fields -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_APP=OFF -DKESTRUNE_TESTS=OFF \
  -DKESTRUNE_BENCH=OFF -DKESTRUNE_FUZZ=OFF -DKESTRUNE_SANITIZE=OFF >/dev/null
cmake --build build-fields --target kestrune-fields >/dev/null
build-fields/src/kestrune-fields readme docs/fields.md > docs/fields.md.new
mv docs/fields.md.new docs/fields.md
echo "docs/fields.md: field table rewritten"
