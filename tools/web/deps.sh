#!/bin/sh
# Builds the static WebAssembly libraries the browser build links against
# (SDL2, SDL2_image with WebP through libwebp's decoder, SDL2_mixer with MP3
# through libmpg123, pugixml, libpng, zlib) from Debian's source packages, at the versions the desktop
# build uses. The result goes to a cache folder outside the tree, keyed by
# this script, its recorded configure results and the versions, and is reused
# while that key holds. Prints the prefix on its last line.
#
# The two slow configure steps are seeded with recorded check results
# (tools/web/sdl2-checks.cmake, tools/web/mpg123-config.cache), each marked
# with the version it was recorded for; when a version changes, that library
# gets a full configure and its fresh results are left beside the prefix
# (record/) to be copied back into tools/web/.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"

SDL2_VERSION="2.26.5+dfsg-1"
SDL2_IMAGE_VERSION="2.6.3+dfsg-1"
SDL2_MIXER_VERSION="2.6.2+dfsg-2"
LIBPNG_VERSION="1.6.39-2+deb12u5"
ZLIB_VERSION="1:1.2.13.dfsg-1"
PUGIXML_VERSION="1.13-0.2"
MPG123_VERSION="1.31.2-1+deb12u1"
LIBWEBP_VERSION="1.2.4-0.2+deb12u1"

versions="libsdl2=$SDL2_VERSION libsdl2-image=$SDL2_IMAGE_VERSION libsdl2-mixer=$SDL2_MIXER_VERSION \
libpng1.6=$LIBPNG_VERSION zlib=$ZLIB_VERSION pugixml=$PUGIXML_VERSION mpg123=$MPG123_VERSION libwebp=$LIBWEBP_VERSION"

export NODE_PATH=/usr/share/nodejs
emcc_version="$(emcc --version | head -n 1)"
key="$( (cat "$0" "$here/sdl2-checks.cmake" "$here/mpg123-config.cache" 2>/dev/null; echo "$versions $emcc_version") |
    sha256sum | cut -c1-16)"
cache_root="${DRESSUP_WEB_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/twirl-and-twinkle}"
out="$cache_root/web-deps-$key"
prefix="$out/prefix"
if [ -f "$out/done" ]; then
    echo "$prefix"
    exit 0
fi

jobs="${DRESSUP_JOBS:-6}"
log() { echo "web-deps: $*" >&2; }
start=$(date +%s)
rm -rf "$out"
mkdir -p "$out/record" "$prefix"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Sources: one download of every pinned package. The archive does not serve
# some upstream signature files (.asc) any more; apt has checked the .dsc, so
# a missing .asc is dropped from it and the package unpacked without checks.
log "fetching sources ($versions)"
for v in $versions; do
    if ! (cd "$work" && apt-get source --download-only -qq "$v" >"$work/fetch.log" 2>&1) &&
        grep -v '\.asc .*404\|^W:\|Failed to fetch some archives' "$work/fetch.log" | grep -q .; then
        cat "$work/fetch.log" >&2
        log "could not fetch $v (is there a deb-src entry? tools/bootstrap.sh adds it)"
        exit 1
    fi
done
for dsc in "$work"/*.dsc; do
    for f in $(awk '/^ [0-9a-f]+ [0-9]+ / { print $3 }' "$dsc" | sort -u); do
        [ -f "$work/$f" ] || sed -i "/ $f\$/d" "$dsc"
    done
    (cd "$work" && dpkg-source --no-check -x "$dsc" >/dev/null 2>&1) || {
        log "could not unpack $dsc"
        exit 1
    }
done
src() { find "$work" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n 1; }

export CFLAGS="-Oz"
export CXXFLAGS="-Oz"
cmake_lib() { # name source-dir extra-args...
    name="$1"
    dir="$2"
    shift 2
    log "building $name"
    emcmake cmake -S "$dir" -B "$work/build-$name" -DCMAKE_BUILD_TYPE=MinSizeRel \
        -DCMAKE_C_FLAGS_MINSIZEREL="-Oz -DNDEBUG" -DCMAKE_CXX_FLAGS_MINSIZEREL="-Oz -DNDEBUG" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DSDL2_DIR="$prefix/lib/cmake/SDL2" \
        -DBUILD_SHARED_LIBS=OFF "$@" >"$work/$name.log" 2>&1 || {
        tail -n 40 "$work/$name.log" >&2
        exit 1
    }
    cmake --build "$work/build-$name" -j"$jobs" >>"$work/$name.log" 2>&1 &&
        cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 || {
        tail -n 40 "$work/$name.log" >&2
        exit 1
    }
}

# zlib: its CMake build wants files the Debian tarball drops; configure
# renames zconf.h in place, which is fine in the unpacked copy.
log "building zlib"
(cd "$(src zlib)" && emconfigure ./configure --static --prefix="$prefix" >"$work/zlib.log" 2>&1 &&
    emmake make -j"$jobs" libz.a >>"$work/zlib.log" 2>&1 && emmake make install >>"$work/zlib.log" 2>&1) || {
    tail -n 40 "$work/zlib.log" >&2
    exit 1
}

cmake_lib libpng "$(src libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"

cmake_lib pugixml "$(src pugixml)" -DPUGIXML_BUILD_TESTS=OFF

# SDL2: only what the game uses (video, events, audio, timers); the checks
# come from the recorded file when it matches this version. SDL's own text
# converter (UTF-8/16/32, Latin-1: all an MP3's tags need) in place of the
# C library's iconv, whose tables of Asian code pages add 150 KB to the program.
# Of the surface blitters only what the software renderer (the page's frame
# without WebGL) takes for the game's 32-bit pictures: the copy, the alpha
# blend and the generated blitters (scaling, colour and alpha modulation, any
# pair of 32-bit layouts, and the general one behind them). Not built:
# palette sources, RLE, the specialised format-pair converters and YUV, none
# of which the game's pictures ever need (about 150 KB of the program).
sdl_blitters="-DSDL_HAVE_BLIT_0=0 -DSDL_HAVE_BLIT_1=0 -DSDL_HAVE_BLIT_N=0 -DSDL_HAVE_BLIT_N_RGB565=0 \
-DSDL_HAVE_RLE=0 -DSDL_HAVE_YUV=0"
sdl_seed=""
if head -n 1 "$here/sdl2-checks.cmake" 2>/dev/null | grep -qF "# SDL2 $SDL2_VERSION $emcc_version"; then
    sdl_seed="-C$here/sdl2-checks.cmake"
    log "SDL2: configure seeded from tools/web/sdl2-checks.cmake"
else
    log "SDL2: no recorded checks for this version, full configure (a few minutes)"
fi
# shellcheck disable=SC2086
cmake_lib SDL2 "$(src libsdl2)" $sdl_seed -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_HIDAPI=OFF -DSDL_LOCALE=OFF \
    -DSDL_MISC=OFF -DSDL_SYSTEM_ICONV=OFF -DCMAKE_C_FLAGS="$CFLAGS $sdl_blitters"
{
    echo "# SDL2 $SDL2_VERSION $emcc_version"
    echo "# Configure check results recorded from a full configure of SDL2 for emscripten;"
    echo "# tools/web/deps.sh feeds them back with cmake -C when the first line matches."
    grep -E '^(HAVE_|LIBC_|COMPILER_|STDC_HEADERS)[A-Za-z0-9_]*:INTERNAL=' "$work/build-SDL2/CMakeCache.txt" |
        sed -E 's/^([^:]*):INTERNAL=(.*)$/set(\1 "\2" CACHE INTERNAL "")/' | sort
} >"$out/record/sdl2-checks.cmake"

# libwebp: its decoder library alone (the site's pictures are lossless WebP;
# the game decodes one itself only where the page's worker cannot), without
# threads, SIMD or the rescaler (WEBP_REDUCE_SIZE: the pictures are drawn at
# their own size), installed under the name SDL2_image looks for.
log "building libwebp"
emcmake cmake -S "$(src libwebp)" -B "$work/build-libwebp" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_C_FLAGS_MINSIZEREL="-Oz -DNDEBUG -DWEBP_REDUCE_SIZE" -DBUILD_SHARED_LIBS=OFF -DWEBP_ENABLE_SIMD=OFF \
    -DWEBP_USE_THREAD=OFF -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
    -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
    -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF >"$work/libwebp.log" 2>&1 &&
    cmake --build "$work/build-libwebp" -j"$jobs" --target webpdecoder >>"$work/libwebp.log" 2>&1 || {
    tail -n 40 "$work/libwebp.log" >&2
    exit 1
}
mkdir -p "$prefix/include/webp"
cp "$work/build-libwebp/libwebpdecoder.a" "$prefix/lib/libwebp.a"
cp "$(src libwebp)/src/webp/decode.h" "$(src libwebp)/src/webp/types.h" "$prefix/include/webp/"

cmake_lib SDL2_image "$(src libsdl2-image)" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_AVIF=OFF \
    -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=ON -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF \
    -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF \
    -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_PNG=ON \
    -DPNG_LIBRARY="$prefix/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include" \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
    -Dwebp_LIBRARY="$prefix/lib/libwebp.a" -Dwebp_INCLUDE_PATH="$prefix/include"

# libmpg123: the decoder library alone; its old config.sub refuses the
# emscripten triple, so it is told a bare wasm32 host. Only what the game's
# sounds take: layer III at its own rate into 16-bit samples (the first choice
# of both callers, so the samples are unchanged), fed from memory; an ID3v2
# tag is still skipped, only not read. No console messages (the callers
# report failures themselves), no stream metadata, equaliser or resampling
# (50 KB of the program).
log "building libmpg123"
mpg_cache=""
if head -n 1 "$here/mpg123-config.cache" 2>/dev/null | grep -qF "# mpg123 $MPG123_VERSION $emcc_version"; then
    cp "$here/mpg123-config.cache" "$work/mpg123-config.cache"
    mpg_cache="--cache-file=$work/mpg123-config.cache"
    log "libmpg123: configure seeded from tools/web/mpg123-config.cache"
else
    mpg_cache="--cache-file=$work/mpg123-config.cache"
    log "libmpg123: no recorded results for this version, full configure"
fi
(cd "$(src mpg123)" && emconfigure ./configure $mpg_cache --prefix="$prefix" --host=wasm32-unknown-none \
    --disable-shared --enable-static --with-cpu=generic_fpu --disable-components --enable-libmpg123 \
    --disable-modules --with-audio=dummy --disable-layer1 --disable-layer2 --disable-32bit \
    --disable-real --disable-ntom --disable-downsample --disable-equalizer --disable-icy --disable-id3v2 \
    --disable-messages --disable-moreinfo >"$work/mpg123.log" 2>&1 &&
    emmake make -j"$jobs" >>"$work/mpg123.log" 2>&1 && emmake make install >>"$work/mpg123.log" 2>&1) || {
    tail -n 40 "$work/mpg123.log" >&2
    exit 1
}
{
    echo "# mpg123 $MPG123_VERSION $emcc_version"
    echo "# autoconf results recorded from a full configure of libmpg123 for emscripten."
    grep -v '^#' "$work/mpg123-config.cache"
} >"$out/record/mpg123-config.cache"

cmake_lib SDL2_mixer "$(src libsdl2-mixer)" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF \
    -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=OFF \
    -DSDL2MIXER_MP3_MPG123=ON -DSDL2MIXER_MP3_MPG123_SHARED=OFF \
    -DMPG123_LIBRARY="$prefix/lib/libmpg123.a" -DMPG123_INCLUDE_PATH="$prefix/include"

echo "$versions" >"$out/versions"
date -u >"$out/done"
log "done in $(($(date +%s) - start)) s: $prefix"
echo "$prefix"
