#!/usr/bin/env python3
"""Render every interface picture of Twirl & Twinkle.

    python3 assets/ui/build.py          # from the repo root (or anywhere)

Writes the SVG sources to assets/ui/svg/, renders them with rsvg-convert
into resources/, squeezes them with optipng, then draws the contact sheets
into assets/ui/contact/.
"""
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..'))
sys.path.insert(0, HERE)

import buttons      # noqa: E402
import grownups     # noqa: E402
import lettering    # noqa: E402
import scenes       # noqa: E402
import sparkles     # noqa: E402

SVG_DIR = os.path.join(HERE, 'svg')
OUT_DIR = os.path.join(ROOT, 'resources')


def render(item):
    name, text, out_dir = item
    src = os.path.join(SVG_DIR, name + '.svg')
    with open(src, 'w') as f:
        f.write(text)
    dst = os.path.join(out_dir, name + '.png')
    subprocess.run(['rsvg-convert', '-o', dst, src], check=True)
    subprocess.run(['optipng', '-quiet', '-o2', '-strip', 'all', dst], check=True)
    return dst


def main():
    os.makedirs(SVG_DIR, exist_ok=True)
    os.makedirs(OUT_DIR, exist_ok=True)
    items = []
    items += buttons.all_buttons()
    items += [lettering.title(), lettering.carousel_title()]
    items += scenes.all_scenes()
    items += sparkles.all_textures()
    items += grownups.all_pictures()
    only = set(sys.argv[1:])
    jobs = [(n, t, OUT_DIR) for n, t in items if not only or n in only]
    with ThreadPoolExecutor(8) as ex:
        for p in ex.map(render, jobs):
            print('wrote', os.path.relpath(p, ROOT))
    import contact
    contact.main()


if __name__ == '__main__':
    main()
