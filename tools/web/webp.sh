#!/bin/sh
# The game's pictures as WebP beside the PNGs, for the browser benchmark's
# comparison (not used by the site): OUT/lossless/ (exact pixels) and
# OUT/lossy/ (quality 90, the alpha kept lossless, sharp colour edges), one
# .webp for each .png of RESOURCE_DIR. Pictures already made and newer than
# their PNG are kept. Prints OUT.
#   tools/web/webp.sh RESOURCE_DIR OUT
set -eu
src="$1"
out="$2"
command -v cwebp >/dev/null || { echo "webp.sh: cwebp is missing (Debian's webp package)" >&2; exit 1; }
mkdir -p "$out/lossless" "$out/lossy"
for png in "$src"/*.png; do
    name="$(basename "$png" .png)"
    for kind in lossless lossy; do
        webp="$out/$kind/$name.webp"
        [ "$webp" -nt "$png" ] || printf '%s\n' "$kind $png $webp"
    done
done | xargs -r -n 3 -P "${DRESSUP_JOBS:-6}" sh -c '
    case "$0" in
        lossless) cwebp -quiet -mt -lossless -z 9 "$1" -o "$2.part" ;;
        *) cwebp -quiet -mt -q 90 -alpha_q 100 -m 6 -sharp_yuv "$1" -o "$2.part" ;;
    esac && mv "$2.part" "$2"' || { echo "webp.sh: cwebp failed" >&2; exit 1; }
echo "$out"
