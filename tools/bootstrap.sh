#!/bin/sh
# Installs the Debian packages the build, the game and the tests need, when
# any is missing: directly as root, else through sudo, else it prints the
# command to run.
set -eu

PACKAGES="cmake g++ make pkg-config
libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libpugixml-dev libpng-dev zlib1g-dev libmpg123-dev
libgtest-dev libgmock-dev libbenchmark-dev openjdk-17-jdk-headless
clang libclang-rt-14-dev xvfb xauth"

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
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
