#!/bin/sh
# Installs the Debian packages a command needs, when any is missing:
# directly as root, else through sudo, else it prints the command to run.
#   tools/bootstrap.sh play      building and playing the game (./play)
#   tools/bootstrap.sh package   that, and making the Debian package
#   tools/bootstrap.sh test      everything the tests use (./test; the default)
set -eu

# To build the game and play it: the compiler, the libraries' headers, a JDK
# for the host, and a full Java runtime for its dialogs.
PLAY="cmake g++ make pkg-config
libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libpugixml-dev libpng-dev zlib1g-dev libmpg123-dev
openjdk-17-jdk-headless openjdk-17-jre"
# To make the Debian package: dpkg-shlibdeps works out its dependencies.
PACKAGE="dpkg-dev"
# The tests: unit test and benchmark libraries, the fuzzing compiler, a
# display with a window manager and the tools to drive and photograph it,
# the desktop file checkers, and Mesa's GL for the window benchmarks.
TEST="libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
xvfb xauth openbox xdotool x11-utils imagemagick desktop-file-utils appstream libgl1-mesa-dri"

case "${1:-test}" in
    play) PACKAGES="$PLAY" ;;
    package) PACKAGES="$PLAY $PACKAGE" ;;
    test) PACKAGES="$PLAY $PACKAGE $TEST" ;;
    *) echo "bootstrap: unknown set '$1' (play, package or test)" >&2; exit 2 ;;
esac

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "bootstrap: installing:$missing" >&2
if [ "$(id -u)" = "0" ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    SUDO="sudo -n"
else
    echo "bootstrap: please run: sudo apt-get install -y$missing" >&2
    exit 1
fi
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
