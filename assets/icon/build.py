"""The game's icon: the title screen's star, head and shoulders, on the
glossy pink disc every button of the game is built on.

    python3 assets/icon/build.py      # needs rsvg-convert (librsvg2-bin)

Writes icon.svg and one PNG per size desktops ask for (hicolor theme)
into assets/icon/, the window's own icon into resources/, and the browser
version's icons into assets/icon/web/; the PNGs are committed, so building
never needs it.
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, 'assets', 'ui'))
import style  # noqa: E402

WINDOW_ICON = 'twirl-and-twinkle.png'
SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
CHARACTER = os.path.join(ROOT, 'assets', 'character', 'svg', 'mainscreen_charector.svg')
# The head with its tiara, in the character drawing's own coordinates.
HEAD = (236, 30, 300, 300)


def character_body():
    text = open(CHARACTER, encoding='utf-8').read()
    inner = re.sub(r'^\s*<svg[^>]*>', '', text, count=1)
    return re.sub(r'</svg>\s*$', '', inner)


def icon_svg():
    size, cx, cy, r = 512, 256, 250, 236
    x, y, w, h = HEAD
    face = r * 0.86
    disc = style.button_disc(cx, cy, r, 'pink')
    clip = f'<clipPath id="icon-face"><circle cx="{cx}" cy="{cy - r * 0.07:.1f}" r="{face:.1f}"/></clipPath>'
    head = (f'<g clip-path="url(#icon-face)"><svg x="{cx - face:.1f}" y="{cy - r * 0.07 - face:.1f}" '
            f'width="{2 * face:.1f}" height="{2 * face:.1f}" viewBox="{x} {y} {w} {h}">'
            f'{character_body()}</svg></g>')
    ring = f'<circle cx="{cx}" cy="{cy - r * 0.07:.1f}" r="{face:.1f}" {style.ink("none")}/>'
    return style.svg(size, size, disc + head + ring, clip)


# The browser version's icons: (file, size, backdrop, how much of it the disc
# takes). A home screen that masks the icon to its own shape needs the disc
# inside the middle 80% on a backdrop to the edges; iOS shows transparent
# corners black, so its icon is opaque too. The tab's icon is small: the
# page's first bytes go to what the title shows.
WEB_ICONS = (
    ('icon-32.png', 32, None, 1.0),
    ('icon-192.png', 192, None, 1.0),
    ('icon-512.png', 512, None, 1.0),
    ('icon-maskable-512.png', 512, '#ffc2dc', 0.78),
    ('apple-touch-icon.png', 180, '#ffc2dc', 0.9),
)


def web_icon_svg(icon, backdrop, share):
    inner = re.sub(r'^\s*<svg[^>]*>', '', icon, count=1)
    inner = re.sub(r'</svg>\s*$', '', inner)
    back = f'<rect width="512" height="512" fill="{backdrop}"/>' if backdrop else ''
    return ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="512" height="512" viewBox="0 0 512 512">'
            f'{back}<g transform="translate(256 256) scale({share}) translate(-256 -256)">{inner}</g></svg>\n')


def main():
    source = os.path.join(HERE, 'icon.svg')
    with open(source, 'w', encoding='utf-8') as out:
        out.write(icon_svg())
    for s in SIZES:
        subprocess.run(['rsvg-convert', '-w', str(s), '-h', str(s), '-o',
                        os.path.join(HERE, f'twirl-and-twinkle-{s}.png'), source], check=True)
    subprocess.run(['rsvg-convert', '-w', '128', '-h', '128', '-o',
                    os.path.join(ROOT, 'resources', WINDOW_ICON), source], check=True)
    with open(source, encoding='utf-8') as f:
        web_icons(f.read())


def web_icons(icon):
    web = os.path.join(HERE, 'web')
    os.makedirs(web, exist_ok=True)
    for name, size, backdrop, share in WEB_ICONS:
        svg = os.path.join(web, name.replace('.png', '.svg'))
        with open(svg, 'w', encoding='utf-8') as out:
            out.write(web_icon_svg(icon, backdrop, share))
        subprocess.run(['rsvg-convert', '-w', str(size), '-h', str(size), '-o', os.path.join(web, name), svg],
                       check=True)
        os.remove(svg)


if __name__ == '__main__':
    main()
