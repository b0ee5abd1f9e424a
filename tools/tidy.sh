#!/bin/sh
# Runs clang-tidy with the repository's .clang-tidy over every C++ source of
# the game, its tests, benchmarks and fuzz targets, from the compile commands
# of the dev build (configured here if need be). Any finding fails the run.
set -eu
cd "$(dirname "$0")/.."
cmake --preset dev >/dev/null
# The build's GCC-only warning flags mean nothing to clang.
run-clang-tidy -p build -j 6 -quiet -extra-arg=-Wno-unknown-warning-option \
    "$(pwd)/(engine|game|tests|bench|fuzz)/.*\.cpp$"
