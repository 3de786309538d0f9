#!/usr/bin/env bash
# Installs what is missing, builds, and starts the Kestrune window. Without a
# display the program says so and how to run it on a virtual one.
#
# The build is the "default" preset (CMakePresets.json), the same folder and
# options as scripts/test.sh, so either command may follow the other.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target kestrune kestrune-render
exec build/src/app/kestrune "$@"
