#!/bin/sh
# Makes the Debian package as a distribution would: a build folder of its own
# (build-package/, or the one given) configured for the package (Debian's
# build flags, the command in /usr/games, no tests), the game and its
# screenshots built, cpack, then lintian, which must find no error or
# warning. Prints the package's path last.
#   tools/package.sh [BUILD_DIR]
set -eu
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$source_dir/build-package}"
jobs="${DRESSUP_JOBS:-$(nproc)}"
command -v lintian >/dev/null 2>&1 || {
    echo "package: lintian is missing (tools/bootstrap.sh package installs it)" >&2
    exit 1
}
mkdir -p "$build"
echo "package: configuring ($build/configure.log)" >&2
if ! cmake -S "$source_dir" -B "$build" -DDRESSUP_PACKAGE=ON -DCMAKE_BUILD_TYPE=None \
        -DDRESSUP_TESTS=OFF -DDRESSUP_BENCH=OFF > "$build/configure.log" 2>&1; then
    cat "$build/configure.log" >&2
    exit 1
fi
echo "package: building ($build/build.log)" >&2
if ! cmake --build "$build" -j"$jobs" > "$build/build.log" 2>&1; then
    cat "$build/build.log" >&2
    exit 1
fi
echo "package: making the package ($build/cpack.log)" >&2
rm -f "$build"/"twirl-and-twinkle_"*.deb
if ! (cd "$build" && cpack -G DEB) > "$build/cpack.log" 2>&1; then
    cat "$build/cpack.log" >&2
    exit 1
fi
deb="$(ls "$build"/twirl-and-twinkle_*.deb)"
echo "package: lintian" >&2
lintian --fail-on error,warning --display-info "$deb" >&2
echo "$deb"
