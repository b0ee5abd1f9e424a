"""The questions for grown-ups: "Leave the game?" and the sum before a web page.

Two cream cards in the game's sticker look, their buttons, a number pad and
the digits and words the game cannot set itself (it has no font library):
every word and digit is a picture. Headings in Lobster Two like the game's
titles; digits and the small print in URW Gothic, which reads at a glance.
"""
from style import INK, PAL, svg, fmt, ink, nofill_line, twinkle_path, heart_path, button_disc, outlined_stroke
from lettering import grad
import buttons

LOBSTER = 'font-family="Lobster Two" font-weight="bold" font-style="italic"'
GOTHIC = 'font-family="URW Gothic" font-weight="600"'


def sticker(x, y, size, text, fill, font=LOBSTER, rim=1.0, spacing=0):
    """A word with the game's sticker layers, scaled to its size: shadow,
    ink rim, white border, ink outline, fill (a colour or a gradient)."""
    k = size / 100 * rim
    t = f'x="{fmt(x)}" y="{fmt(y)}" font-size="{size}" {font} text-anchor="middle" letter-spacing="{spacing}"'
    return (f'<g transform="translate(0 {fmt(6 * k)})" opacity="0.3"><text {t} fill="{INK}" stroke="{INK}" '
            f'stroke-width="{fmt(26 * k)}" stroke-linejoin="round">{text}</text></g>'
            f'<text {t} fill="{INK}" stroke="{INK}" stroke-width="{fmt(26 * k)}" stroke-linejoin="round">{text}</text>'
            f'<text {t} fill="#ffffff" stroke="#ffffff" stroke-width="{fmt(18 * k)}" stroke-linejoin="round">{text}</text>'
            f'<text {t} fill="{INK}" stroke="{INK}" stroke-width="{fmt(7 * k)}" stroke-linejoin="round">{text}</text>'
            f'<text {t} fill="{fill}">{text}</text>')


def inked(x, y, size, text, fill='#ffffff', font=GOTHIC, w=7):
    """A glyph filled with a colour inside an ink outline (digits, signs)."""
    t = f'x="{fmt(x)}" y="{fmt(y)}" font-size="{size}" {font} text-anchor="middle"'
    return (f'<text {t} fill="{INK}" stroke="{INK}" stroke-width="{w * 2}" stroke-linejoin="round">{text}</text>'
            f'<text {t} fill="{fill}">{text}</text>')


def card(name, w, h, heading, gid, pal, deco):
    """A cream card with a soft shadow, a coloured band for the heading and a few twinkles."""
    base, hi, sh = PAL[pal]
    r = 46
    x0, y0, cw, ch = 10, 6, w - 20, h - 24
    defs = grad(gid, pal, 18, 96)
    body = (f'<rect x="{x0}" y="{y0 + 12}" width="{cw}" height="{ch}" rx="{r}" fill="{INK}" opacity="0.3"/>'
            f'<rect x="{x0}" y="{y0}" width="{cw}" height="{ch}" rx="{r}" {ink(PAL["cream"][0])}/>'
            f'<clipPath id="band"><rect x="{x0}" y="{y0}" width="{cw}" height="{ch}" rx="{r}"/></clipPath>'
            f'<g clip-path="url(#band)"><rect x="{x0}" y="{y0}" width="{cw}" height="112" fill="{hi}"/>'
            f'<path d="M{x0},{y0 + 112} Q{w / 2},{y0 + 140} {x0 + cw},{y0 + 112} L{x0 + cw},{y0 + 100} '
            f'L{x0},{y0 + 100} Z" fill="{hi}"/>'
            f'<path d="M{x0},{y0 + 112} Q{w / 2},{y0 + 140} {x0 + cw},{y0 + 112}" {nofill_line(4, base)}/></g>'
            f'<rect x="{x0}" y="{y0}" width="{cw}" height="{ch}" rx="{r}" {ink("none")}/>')
    body += sticker(w / 2, 86, 64, heading, f'url(#{gid})', spacing=3)
    for x, y, s, col in deco:
        body += f'<path d="{twinkle_path(x, y, s)}" {ink(col)}/>'
    return name, svg(w, h, body, defs)


def pill(name, pal, word, W=250, H=124):
    """A big glossy pill with one word on it (Yes, No)."""
    base, hi, sh = PAL[pal]
    w, h = W - 8, (H - 8) / 1.1
    x0, y0 = 4, 3
    rr = h / 2
    body = (f'<rect x="{x0}" y="{fmt(y0 + h * 0.1)}" width="{w}" height="{fmt(h)}" rx="{fmt(rr)}" fill="{INK}" opacity="0.28"/>'
            f'<rect x="{x0}" y="{y0}" width="{w}" height="{fmt(h)}" rx="{fmt(rr)}" {ink(sh)}/>'
            f'<rect x="{x0 + 6}" y="{y0 + 4}" width="{w - 12}" height="{fmt(h - 16)}" rx="{fmt(rr - 7)}" fill="{base}"/>'
            f'<rect x="{x0 + 24}" y="{y0 + 10}" width="{w - 48}" height="{fmt(h * 0.24)}" rx="{fmt(h * 0.12)}" '
            f'fill="#ffffff" opacity="0.45"/>')
    body += sticker(W / 2, y0 + h / 2 + 22, 64, word, '#ffffff' if pal != 'yellow' else PAL['yellow'][0], rim=0.8)
    return name, svg(W, H, body)


def focus_ring(name, W, H, rx):
    """The keyboard's focus: a thick yellow ring with ink rims, drawn around a button."""
    body = (f'<rect x="8" y="8" width="{W - 16}" height="{H - 16}" rx="{rx}" {nofill_line(14, INK)}/>'
            f'<rect x="8" y="8" width="{W - 16}" height="{H - 16}" rx="{rx}" {nofill_line(7, PAL["yellow"][0])}/>')
    return name, svg(W, H, body)


def key(name, pal, icon=None, W=128, H=108):
    """A number pad key: a rounded square in the game's glossy style; the
    digit keys share one blank key and get their digit on top in the game."""
    base, hi, sh = PAL[pal]
    w, h = W - 8, H - 14
    x0, y0, rr = 4, 3, 28
    body = (f'<rect x="{x0}" y="{y0 + 8}" width="{w}" height="{h}" rx="{rr}" fill="{INK}" opacity="0.28"/>'
            f'<rect x="{x0}" y="{y0}" width="{w}" height="{h}" rx="{rr}" {ink(sh)}/>'
            f'<rect x="{x0 + 6}" y="{y0 + 4}" width="{w - 12}" height="{h - 14}" rx="{rr - 6}" fill="{base}"/>'
            f'<rect x="{x0 + 18}" y="{y0 + 9}" width="{w - 36}" height="{fmt(h * 0.2)}" rx="{fmt(h * 0.1)}" '
            f'fill="#ffffff" opacity="0.45"/>')
    if icon:
        body += icon(W / 2, y0 + h / 2 - 4, 1.0)
    return name, svg(W, H, body)


def icon_erase(cx, cy, k):
    """Backspace: a tag pointing left with a small cross in it."""
    d = (f'M{fmt(cx - 34 * k)},{fmt(cy)} L{fmt(cx - 14 * k)},{fmt(cy - 22 * k)} L{fmt(cx + 32 * k)},{fmt(cy - 22 * k)} '
         f'Q{fmt(cx + 38 * k)},{fmt(cy - 22 * k)} {fmt(cx + 38 * k)},{fmt(cy - 16 * k)} L{fmt(cx + 38 * k)},{fmt(cy + 16 * k)} '
         f'Q{fmt(cx + 38 * k)},{fmt(cy + 22 * k)} {fmt(cx + 32 * k)},{fmt(cy + 22 * k)} L{fmt(cx - 14 * k)},{fmt(cy + 22 * k)} Z')
    x = (f'M{fmt(cx - 2 * k)},{fmt(cy - 9 * k)} L{fmt(cx + 16 * k)},{fmt(cy + 9 * k)} '
         f'M{fmt(cx + 16 * k)},{fmt(cy - 9 * k)} L{fmt(cx - 2 * k)},{fmt(cy + 9 * k)}')
    return (f'<path d="{d}" fill="#ffffff" stroke="{INK}" stroke-width="5" stroke-linejoin="round"/>'
            f'<path d="{x}" {nofill_line(6, PAL["coral"][2])}/>')


def icon_cross(cx, cy, k):
    d = (f'M{fmt(cx - 17 * k)},{fmt(cy - 17 * k)} L{fmt(cx + 17 * k)},{fmt(cy + 17 * k)} '
         f'M{fmt(cx + 17 * k)},{fmt(cy - 17 * k)} L{fmt(cx - 17 * k)},{fmt(cy + 17 * k)}')
    return outlined_stroke(d, 13 * k)


def close_button():
    """The sum card's way out: a round coral button with a white cross."""
    W = H = 92
    r = 40
    cx, cy = W / 2, r + 3
    return 'grownups_close', svg(W, H, button_disc(cx, cy, r, 'coral') + icon_cross(cx, cy - 2, 0.95))


def glyph(name, text, W=60, H=86, size=84, fill='#ffffff'):
    return name, svg(W, H, inked(W / 2, H - 14, size, text, fill))


def answer_box():
    """Where the typed answer shows: a white well with an ink rim."""
    W, H = 196, 112
    body = (f'<rect x="5" y="5" width="{W - 10}" height="{H - 10}" rx="26" fill="#ffffff" stroke="{INK}" stroke-width="5"/>'
            f'<path d="M22,16 L{W - 22},16" {nofill_line(8, PAL["lilac"][1])} opacity="0.7"/>'
            f'<rect x="5" y="5" width="{W - 10}" height="{H - 10}" rx="26" fill="none" '
            f'stroke="{PAL["lilac"][0]}" stroke-width="2" opacity="0.6" transform="translate(0 3)"/>')
    return 'grownups_answer', svg(W, H, body)


def caret():
    W, H = 14, 70
    return 'grownups_caret', svg(W, H, f'<rect x="3" y="3" width="8" height="{H - 6}" rx="4" fill="{PAL["pink"][2]}"/>')


def small_print(name, lines, W=540, H=86, col=None):
    col = col or PAL['plum'][2]
    body = ''
    for i, line in enumerate(lines):
        body += (f'<text x="{W / 2}" y="{32 + i * 38}" font-size="29" {GOTHIC} text-anchor="middle" '
                 f'fill="{col}">{line}</text>')
    return name, svg(W, H, body)


def not_quite():
    W, H = 420, 110
    defs = grad('gq', 'coral', 20, 90)
    body = sticker(W / 2, 80, 70, 'Not quite!', 'url(#gq)', spacing=3)
    body += f'<path d="{heart_path(W - 26, 34, 13)}" {ink(PAL["pink"][0])}/>'
    return 'grownups_not_quite', svg(W, H, body, defs)


def all_pictures():
    cream_deco = [(58, 150, 12, PAL['yellow'][0]), (540, 156, 10, PAL['sky'][0])]
    out = [
        card('grownups_card_leave', 620, 440, 'Leave the game?', 'gl', 'pink',
             cream_deco + [(46, 392, 9, PAL['mint'][0]), (574, 386, 12, PAL['lilac'][0])]),
        card('grownups_card_sum', 620, 860, 'For grown-ups', 'gs', 'lilac',
             cream_deco + [(40, 812, 10, PAL['pink'][0]), (580, 806, 12, PAL['yellow'][0])]),
        pill('grownups_no', 'mint', 'No'),
        pill('grownups_yes', 'coral', 'Yes'),
        focus_ring('grownups_focus', 276, 150, 60),
        key('grownups_key', 'sky'),
        key('grownups_key_erase', 'orange', icon_erase),
        key('grownups_key_ok', 'green', lambda x, y, k: buttons.icon_tick(x, y, 1.15)),
        close_button(),
        answer_box(),
        caret(),
        small_print('grownups_hint', ['This opens a web page.', 'Grown-ups: what is the answer?']),
        not_quite(),
        glyph('grownups_plus', '+'),
        glyph('grownups_equals', '='),
    ]
    out += [glyph(f'grownups_digit_{d}', str(d)) for d in range(10)]
    return out
