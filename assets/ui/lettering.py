"""Game name and heading lettering, set in Lobster Two (Debian fonts-lobster).

Layers, bottom to top: soft drop shadow, ink outer rim, white sticker
border, ink letter outline, two-tone fill with a top highlight band."""
import random
from style import INK, PAL, svg, fmt, twinkle_path, round_star_path, heart_path, ink

FONT = "font-family=\"Lobster Two\" font-weight=\"bold\" font-style=\"italic\""


def grad(gid, pal, y0, y1):
    base, hi, sh = PAL[pal]
    return (f'<linearGradient id="{gid}" gradientUnits="userSpaceOnUse" x1="0" y1="{fmt(y0)}" x2="0" y2="{fmt(y1)}">'
            f'<stop offset="0" stop-color="{hi}"/><stop offset="0.42" stop-color="{hi}"/>'
            f'<stop offset="0.42" stop-color="{base}"/><stop offset="0.8" stop-color="{base}"/>'
            f'<stop offset="0.8" stop-color="{sh}"/><stop offset="1" stop-color="{sh}"/></linearGradient>')


def word(x, y, size, text, gid, anchor='middle', rot=0, spacing=0):
    t = f'x="{fmt(x)}" y="{fmt(y)}" font-size="{size}" {FONT} text-anchor="{anchor}" letter-spacing="{spacing}"'
    tr = f' transform="rotate({rot} {fmt(x)} {fmt(y)})"' if rot else ''
    layers = [
        f'<g transform="translate(0 8)" opacity="0.3"><text {t}{tr} fill="{INK}" stroke="{INK}" stroke-width="30" stroke-linejoin="round">{text}</text></g>',
        f'<text {t}{tr} fill="{INK}" stroke="{INK}" stroke-width="30" stroke-linejoin="round">{text}</text>',
        f'<text {t}{tr} fill="#ffffff" stroke="#ffffff" stroke-width="22" stroke-linejoin="round">{text}</text>',
        f'<text {t}{tr} fill="{INK}" stroke="{INK}" stroke-width="8" stroke-linejoin="round">{text}</text>',
        f'<text {t}{tr} fill="url(#{gid})">{text}</text>',
    ]
    return ''.join(layers)


def deco_star(x, y, r, pal):
    base, hi, sh = PAL[pal]
    return (f'<path d="{round_star_path(x, y, r, r * 0.46)}" {ink(base)}/>'
            f'<path d="{twinkle_path(x - r * 0.22, y - r * 0.2, r * 0.22)}" fill="#ffffff"/>')


def title():
    w, h = 620, 280
    defs = grad('gp', 'pink', 40, 125) + grad('gl', 'lilac', 150, 245) + grad('gy', 'yellow', 60, 125)
    body = ''
    body += word(262, 122, 122, 'Twirl', 'gp', rot=-4)
    body += word(476, 118, 100, '&amp;', 'gy', rot=6)
    body += word(328, 246, 136, 'Twinkle', 'gl', rot=-3)
    body += deco_star(560, 50, 26, 'yellow')
    body += deco_star(48, 196, 20, 'sky')
    body += f'<path d="{twinkle_path(586, 124, 16)}" {ink("#ffffff")}/>'
    body += f'<path d="{twinkle_path(96, 50, 14)}" {ink(PAL["pink"][1])}/>'
    body += f'<path d="{heart_path(574, 214, 12)}" {ink(PAL["rose"][0])}/>'
    return 'mainscreen_title', svg(w, h, body, defs)


def carousel_title():
    w, h = 580, 150
    defs = grad('gc', 'pink', 30, 105)
    body = word(284, 100, 72, 'Choose your star!', 'gc', rot=-2)
    body += deco_star(560, 30, 16, 'yellow')
    body += f'<path d="{twinkle_path(20, 34, 12)}" {ink("#ffffff")}/>'
    return 'select_character_titl', svg(w, h, body, defs)
