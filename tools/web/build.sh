#!/bin/sh
# Builds the browser version of the game into build-web/site/: the static
# libraries first (cached outside the tree, see deps.sh), then the program
# and the site. Prints nothing but errors and the site's folder.
set -eu
cd "$(dirname "$0")/../.."
prefix="$(tools/web/deps.sh | tail -n 1)"
export NODE_PATH=/usr/share/nodejs
jobs="${DRESSUP_JOBS:-6}"
mkdir -p build-web
# Libraries of other versions: their found paths in the cache are stale.
if [ "$(cat build-web/libraries 2>/dev/null)" != "$prefix" ]; then
    rm -rf build-web/CMakeCache.txt build-web/CMakeFiles
fi
log=build-web/build.log
cmake -S . -B build-web -DCMAKE_BUILD_TYPE=MinSizeRel -DDRESSUP_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$(pwd)/host/web/toolchain.cmake" -DDRESSUP_WEB_DEPS="$prefix" >"$log" 2>&1 || {
    cat "$log" >&2
    exit 1
}
echo "$prefix" >build-web/libraries
cmake --build build-web -j"$jobs" >>"$log" 2>&1 || {
    grep -E 'error|Error' "$log" | head -n 40 >&2
    exit 1
}
echo "$(pwd)/build-web/site"
