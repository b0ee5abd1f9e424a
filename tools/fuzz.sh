#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (seconds, default 30) on its seed corpus (fuzz/corpus/<name>/). New inputs
# go to a scratch folder, so the committed corpus stays small.
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-30}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DDRESSUP_FUZZ=ON -DDRESSUP_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null
status=0
for target in build-fuzz/bin/*_fuzz; do
    name="$(basename "$target" _fuzz)"
    corpus="fuzz/corpus/$name"
    scratch="build-fuzz/corpus-$name"
    artifacts="build-fuzz/artifacts-$name/"
    mkdir -p "$scratch" "$artifacts"
    dict=""
    [ -f "fuzz/$name.dict" ] && dict="-dict=fuzz/$name.dict"
    echo "fuzz: $name for ${seconds}s"
    if ! UBSAN_OPTIONS=halt_on_error=1 "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts" $dict "$scratch" "$corpus" >"build-fuzz/$name.log" 2>&1; then
        echo "fuzz: $name failed; see build-fuzz/$name.log and $artifacts" >&2
        tail -30 "build-fuzz/$name.log" >&2
        status=1
    fi
    grep -E "stat::number_of_executed_units" "build-fuzz/$name.log" || true
done
exit $status
