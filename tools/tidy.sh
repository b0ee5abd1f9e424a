#!/bin/sh
# Runs clang-tidy with the repository's .clang-tidy over every C++ source in
# the dev build's compile commands (configured here if need be): the engine,
# the game, the tests and the benchmarks; the fuzz targets are not in that
# build. Any finding fails the run.
set -eu
cd "$(dirname "$0")/.."
cmake --preset dev >/dev/null
# The build's GCC-only warning flags mean nothing to clang.
run-clang-tidy -p build -j 6 -quiet -extra-arg=-Wno-unknown-warning-option \
    "$(pwd)/(engine|game|host|testsuite|benchsuite)/.*\.cpp$"
