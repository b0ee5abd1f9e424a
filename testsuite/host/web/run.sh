#!/bin/sh
# Builds the site and runs the browser tests in Chromium, Firefox ESR and
# WebKitGTK side by side (DRESSUP_WEB_ENGINES picks some): the reference
# pictures come from the desktop launcher (build/bin/dressup, made by ./test
# before this), puppeteer-core and selenium-webdriver from npm into a cache
# folder outside the tree. With --bench: the browser figures for ./benchmark.
set -eu
cd "$(dirname "$0")/../../.."
root="$(pwd)"
site="$(tools/web/build.sh)"

cache="${XDG_CACHE_HOME:-$HOME/.cache}/twirl-and-twinkle"
modules="$cache/node-$(cat testsuite/host/web/package.json testsuite/host/web/package-lock.json | sha256sum | cut -c1-16)"
if [ ! -f "$modules/done" ]; then
    rm -rf "$modules"
    mkdir -p "$modules"
    cp testsuite/host/web/package.json testsuite/host/web/package-lock.json "$modules/"
    (cd "$modules" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    touch "$modules/done"
fi

refs="$(mktemp -d)"
trap 'rm -rf "$refs"' EXIT
launcher="${DRESSUP_BUILD_DIR:-build}/bin/dressup"
launcher="$(cd "$(dirname "$launcher")" && pwd)/$(basename "$launcher")"
cat >"$refs/refs.script" <<'SCRIPT'
wait 0.5
shot title_a.png
wait 0.5
shot title_b.png
tap 527 797
wait 1.2
shot carousel_a.png
wait 0.5
shot carousel_b.png
tap 690 729
wait 1.2
shot carousel_second.png
wait 0.5
shot carousel_second_b.png
SCRIPT
# The walk to the photo: the first character's studio and its finished look,
# each twice, so the cases can tell what rests from what moves.
cat >"$refs/finish.script" <<'SCRIPT'
wait 0.5
tap 527 797
wait 1.2
tap 384 606
wait 1.5
shot studio_first_a.png
wait 0.5
shot studio_first_b.png
tap 68 964
wait 1.2
shot finished_a.png
wait 0.5
shot finished_b.png
SCRIPT
mkdir -p "$refs/studio"
for walk in refs finish; do
    (cd "$refs" && SDL_AUDIODRIVER=dummy "$launcher" --headless --size 768x1024 --writable-dir "$refs/w" \
        --script $walk.script >$walk.log 2>&1) || { cat "$refs/$walk.log" >&2; exit 1; }
done
# The desktop's photo of the same walk the browser plays.
(cd "$refs/studio" && SDL_AUDIODRIVER=dummy "$launcher" --headless --size 768x1024 --writable-dir "$refs/w" \
    --script "$root/play-scripts/studio.script" >../studio.log 2>&1) || { cat "$refs/studio.log" >&2; exit 1; }
cp "$refs/w/Image_Save.png" "$refs/photo.png"

if [ "${1:-}" = "--bench" ]; then
    # The floors the figures are set against, from the same build.
    cmake --build "$(dirname "$site")" -j"${DRESSUP_JOBS:-6}" --target web_floors >/dev/null
    NODE_PATH="$modules/node_modules" node testsuite/host/web/browser_bench.js "$site" "$refs"
else
    status=0
    for suite in ${DRESSUP_WEB_SUITES:-browser_test.js phone_test.js}; do
        NODE_PATH="$modules/node_modules" node "testsuite/host/web/$suite" "$site" "$refs" || status=1
    done
    exit $status
fi
