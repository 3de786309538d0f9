#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test: the
# format check, the full build (strict warnings as errors) and clang-tidy,
# the tests (the browser package's among them, after npm ci in web/), then
# the engine's tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then bounded fuzzing.
#
# Each build is a preset of CMakePresets.json, which sets every option it
# relies on, so an earlier `bash scripts/run.sh` (same "default" folder)
# changes nothing here. ctest fails when it finds no tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# Formatting first: a slip fails in a second, before any build.
bash scripts/format.sh

jobs=$(nproc)

cmake --preset default
cmake --build --preset default -j "$jobs"
# bugprone checks, cognitive complexity and function length over every
# folder of src/ (about 100 s on two cores).
bash scripts/tidy.sh build
# The browser package's development dependencies, exactly as its lockfile
# names them; no package's install script runs, and none downloads a
# browser: the tests drive Debian's.
(cd web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund)
ctest --preset default --no-tests=error -j "$jobs"

cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize --no-tests=error -j "$jobs"

# Bounded fuzzing of the integer read, every draw, and the readers of
# parameter files, records and PNGs.
bash scripts/fuzz.sh 45
