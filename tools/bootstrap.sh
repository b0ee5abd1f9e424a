#!/bin/sh
# Installs the Debian packages a command needs, when any is missing:
# directly as root, else through sudo, else it prints the command to run.
#   tools/bootstrap.sh play      building and playing the game (./play)
#   tools/bootstrap.sh package   that, and making the Debian package
#   tools/bootstrap.sh web       that, and the browser build (./play --web)
#   tools/bootstrap.sh test      everything the tests use (./test; the default)
set -eu

# To build the game and play it: the compiler, the libraries' headers, a JDK
# for the host, and a full Java runtime for its dialogs.
PLAY="cmake g++ make pkg-config
libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libpugixml-dev libpng-dev zlib1g-dev libmpg123-dev
openjdk-17-jdk-headless openjdk-17-jre"
# To make the Debian package: dpkg-buildflags gives the build its flags,
# dpkg-shlibdeps works out its dependencies, lintian checks it.
PACKAGE="dpkg-dev lintian"
# The tests: unit test and benchmark libraries, the fuzzing compiler, a
# display with a window manager and the tools to drive and photograph it,
# the desktop file checkers and Mesa's GL for the window benchmarks.
TEST="libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
xvfb xauth openbox xdotool x11-utils imagemagick desktop-file-utils appstream libgl1-mesa-dri"

# The browser build and its tests: the WebAssembly compiler, the tools that
# unpack Debian's source packages (the libraries are built from them), the
# minifier of the program's script, cwebp (the site's pictures are WebP),
# zopfli (the program's packed copy) and the browser the tests drive from Node.js.
WEB="emscripten dpkg-dev node-terser webp zopfli chromium"
# The browser tests' other engines (Firefox ESR; WebKitGTK, Safari's engine,
# with its WebDriver), the display they draw WebGL on and the sound server
# they play into (a null sink: no sound device is needed).
BROWSERS="firefox-esr webkit2gtk-driver xvfb pulseaudio pulseaudio-utils gstreamer1.0-pulseaudio
gstreamer1.0-plugins-base gstreamer1.0-plugins-good"

case "${1:-test}" in
    play) PACKAGES="$PLAY" ;;
    package) PACKAGES="$PLAY $PACKAGE" ;;
    web) PACKAGES="$PLAY $WEB" ;;
    test) PACKAGES="$PLAY $PACKAGE $TEST $WEB $BROWSERS" ;;
    *) echo "bootstrap: unknown set '$1' (play, package, web or test)" >&2; exit 2 ;;
esac

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
need_src=0
case "${1:-test}" in
    web | test)
        # Node.js with npm drives the browser (any Node.js with npm will do).
        command -v npm >/dev/null 2>&1 || missing="$missing nodejs npm"
        # apt needs a source entry beside the binary one for the libraries' sources.
        grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/ || need_src=1
        ;;
esac
[ -z "$missing" ] && [ "$need_src" = 0 ] && exit 0

[ -n "$missing" ] && echo "bootstrap: installing:$missing" >&2
if [ "$(id -u)" = "0" ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    SUDO="sudo -n"
else
    echo "bootstrap: please run: sudo apt-get install -y$missing" >&2
    exit 1
fi
if [ "$need_src" = 1 ] && [ -f /etc/apt/sources.list.d/debian.sources ]; then
    echo "bootstrap: adding the Debian source-package entry" >&2
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        $SUDO tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
elif [ "$need_src" = 1 ] && [ -f /etc/apt/sources.list ]; then
    echo "bootstrap: adding the Debian source-package entry" >&2
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $SUDO tee /etc/apt/sources.list.d/debian-src.list >/dev/null
fi
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
if [ -n "$missing" ]; then
    # shellcheck disable=SC2086
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
