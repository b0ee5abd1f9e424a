"""Backgrounds, the wardrobe panel and the carousel stage.

SVG y grows downwards; the game's design space has y up, so a design
point (x, y) sits at (x, 1024 - y) here."""
import math
import random
from style import (INK, PAL, ink, nofill_line, svg, fmt, pts, twinkle_path, heart_path,
                   round_star_path, sparkle_field)

W, H = 768, 1024


def planks(y0, y1, base, line, hi, rng, w=W, step=46):
    out = [f'<rect x="0" y="{y0}" width="{w}" height="{y1 - y0}" fill="{base}"/>']
    y = y0
    row = 0
    while y < y1:
        h = step + row * 6
        out.append(f'<rect x="0" y="{fmt(y + 3)}" width="{w}" height="5" fill="{hi}" opacity="0.6"/>')
        out.append(f'<line x1="0" y1="{fmt(y + h)}" x2="{w}" y2="{fmt(y + h)}" stroke="{line}" stroke-width="3"/>')
        off = rng.uniform(0, 160)
        x = off
        while x < w:
            out.append(f'<line x1="{fmt(x)}" y1="{fmt(y)}" x2="{fmt(x)}" y2="{fmt(y + h)}" stroke="{line}" stroke-width="3"/>')
            x += rng.uniform(170, 260)
        y += h
        row += 1
    return ''.join(out)


def bunting(x0, x1, y, sag, n, rng, cols=('pink', 'yellow', 'mint', 'sky', 'lilac')):
    out = []
    d = f'M{x0},{y} Q{(x0 + x1) / 2},{y + sag * 2} {x1},{y}'
    out.append(f'<path d="{d}" {nofill_line(4)}/>')
    for i in range(n):
        t = (i + 0.5) / n
        # point on quadratic
        px = (1 - t) ** 2 * x0 + 2 * (1 - t) * t * (x0 + x1) / 2 + t * t * x1
        py = (1 - t) ** 2 * y + 2 * (1 - t) * t * (y + sag * 2) + t * t * y
        slope = 2 * (1 - t) * ((y + sag * 2) - y) + 2 * t * (y - (y + sag * 2))
        slope /= 2 * (1 - t) * ((x0 + x1) / 2 - x0) + 2 * t * (x1 - (x0 + x1) / 2)
        ang = math.degrees(math.atan(slope))
        b, h, s = PAL[cols[i % len(cols)]]
        fw, fh = 38, 46
        out.append(f'<g transform="translate({fmt(px)} {fmt(py)}) rotate({fmt(ang)})">'
                   f'<path d="M{-fw / 2},0 L{fw / 2},0 L0,{fh} Z" {ink(b)}/>'
                   f'<path d="M{fw / 2 - 6},3 L3,{fh - 8} L0,{fh - 2}" fill="{s}" opacity="0.9"/>'
                   f'<circle cx="-4" cy="12" r="4" fill="{h}"/>'
                   f'<path d="M{-fw / 2},0 L{fw / 2},0 L0,{fh} Z" {ink("none")}/></g>')
    return ''.join(out)


def plant(x, y, s=1.0, pot='coral'):
    """Potted plant, pot bottom centre at (x, y)."""
    out = []
    g = PAL['green']
    leaves = [(-34, -120, -30), (30, -130, 28), (-10, -160, -6), (-48, -80, -55), (44, -86, 50), (8, -110, 10)]
    for dx, dy, rot in leaves:
        cx, cy = x + dx * s, y - 70 * s + dy * s * 0.6
        out.append(f'<ellipse cx="{fmt(cx)}" cy="{fmt(cy)}" rx="{fmt(18 * s)}" ry="{fmt(40 * s)}" '
                   f'transform="rotate({rot} {fmt(cx)} {fmt(cy)})" {ink(g[0])}/>')
        out.append(f'<path d="M{fmt(cx)},{fmt(cy + 30 * s)} L{fmt(cx)},{fmt(cy - 26 * s)}" '
                   f'transform="rotate({rot} {fmt(cx)} {fmt(cy)})" {nofill_line(3, g[2])}/>')
    b, h, sh = PAL[pot]
    pw, ph = 54 * s, 70 * s
    out.append(f'<path d="M{fmt(x - pw)},{fmt(y - ph)} L{fmt(x + pw)},{fmt(y - ph)} L{fmt(x + pw * 0.75)},{fmt(y)} '
               f'L{fmt(x - pw * 0.75)},{fmt(y)} Z" {ink(b)}/>')
    out.append(f'<path d="M{fmt(x + pw * 0.3)},{fmt(y - ph + 18 * s)} L{fmt(x + pw - 4)},{fmt(y - ph + 18 * s)} '
               f'L{fmt(x + pw * 0.75 - 2)},{fmt(y - 2)} L{fmt(x + pw * 0.2)},{fmt(y - 2)} Z" fill="{sh}"/>')
    out.append(f'<rect x="{fmt(x - pw - 6 * s)}" y="{fmt(y - ph - 8 * s)}" width="{fmt(2 * pw + 12 * s)}" height="{fmt(22 * s)}" rx="{fmt(8 * s)}" {ink(h)}/>')
    return ''.join(out)


def garment(x, y, kind, pal):
    """Clothes on a hanger, hook at (x, y)."""
    b, h, s = PAL[pal]
    out = [f'<path d="M{x},{y + 16} Q{x},{y} {x + 9},{y + 2} Q{x + 14},{y + 8} {x + 8},{y + 12}" {nofill_line(4)}/>',
           f'<path d="M{x},{y + 16} L{x - 30},{y + 34} L{x + 30},{y + 34} Z" fill="none" stroke="{INK}" stroke-width="4" stroke-linejoin="round"/>']
    if kind == 'dress':
        d = (f'M{x - 14},{y + 30} L{x + 14},{y + 30} L{x + 12},{y + 64} L{x + 40},{y + 160} '
             f'Q{x},{y + 172} {x - 40},{y + 160} L{x - 12},{y + 64} Z')
        shd = f'M{x + 6},{y + 60} L{x + 14},{y + 62} L{x + 40},{y + 158} Q{x + 26},{y + 164} {x + 14},{y + 166} Z'
        out.append(f'<path d="{d}" fill="{b}"/><path d="{shd}" fill="{s}"/>'
                   f'<path d="M{x - 8},{y + 70} L{x - 26},{y + 150}" {nofill_line(6, h)}/>'
                   f'<path d="{d}" {ink("none")}/>'
                   f'<rect x="{x - 14}" y="{y + 58}" width="28" height="9" rx="4" {ink(PAL["yellow"][0])}/>')
    elif kind == 'top':
        d = (f'M{x - 24},{y + 30} L{x + 24},{y + 30} L{x + 40},{y + 70} L{x + 28},{y + 76} L{x + 22},{y + 62} '
             f'L{x + 22},{y + 118} L{x - 22},{y + 118} L{x - 22},{y + 62} L{x - 28},{y + 76} L{x - 40},{y + 70} Z')
        out.append(f'<path d="{d}" fill="{b}"/>'
                   f'<path d="M{x + 8},{y + 34} L{x + 24},{y + 32} L{x + 22},{y + 118} L{x + 8},{y + 118} Z" fill="{s}"/>'
                   f'<path d="{d}" {ink("none")}/>'
                   f'<path d="{heart_path(x - 4, y + 76, 9)}" {ink("#ffffff", w=3)}/>')
    elif kind == 'skirt':
        d = f'M{x - 20},{y + 32} L{x + 20},{y + 32} L{x + 40},{y + 110} Q{x},{y + 120} {x - 40},{y + 110} Z'
        out.append(f'<path d="{d}" fill="{b}"/>'
                   f'<path d="M{x + 8},{y + 34} L{x + 20},{y + 34} L{x + 40},{y + 110} L{x + 22},{y + 114} Z" fill="{s}"/>'
                   f'<path d="{d}" {ink("none")}/>'
                   f'<rect x="{x - 22}" y="{y + 30}" width="44" height="10" rx="4" {ink(h)}/>')
        for i in (-2, -1, 0, 1, 2):
            out.append(f'<circle cx="{x + i * 13}" cy="{y + 96 + abs(i)}" r="3.5" fill="#ffffff"/>')
    return ''.join(out)


def hatbox(x, y, w, h, pal, lid='white'):
    b, hi, s = PAL[pal]
    out = [f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="6" fill="{b}"/>',
           f'<rect x="{x + w * 0.62}" y="{y}" width="{w * 0.38}" height="{h}" rx="6" fill="{s}"/>',
           f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="6" {ink("none")}/>',
           f'<rect x="{x - 6}" y="{y - 14}" width="{w + 12}" height="20" rx="7" {ink(PAL[lid][0])}/>',
           f'<rect x="{x + w * 0.42}" y="{y + 6}" width="10" height="{h - 6}" fill="{hi}"/>']
    return ''.join(out)


def soft_glow(cx, cy, rx, ry, gid, col='#ffffff', op=0.6):
    return (f'<radialGradient id="{gid}" cx="0.5" cy="0.5" r="0.5">'
            f'<stop offset="0" stop-color="{col}" stop-opacity="{op}"/>'
            f'<stop offset="1" stop-color="{col}" stop-opacity="0"/></radialGradient>',
            f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="url(#{gid})"/>')


# ---------------------------------------------------------------- title screen

def mainscreen_bg():
    rng = random.Random(11)
    defs, body = [], []
    # striped wall
    body.append(f'<rect width="{W}" height="{H}" fill="#ffd6ea"/>')
    for x in range(0, W, 64):
        body.append(f'<rect x="{x + 16}" y="0" width="32" height="700" fill="#ffe5f1"/>')
    # window with sky
    wx0, wx1, wy0, wy1 = 150, 618, 70, 470
    arch = f'M{wx0},{wy1} L{wx0},{wy0 + 234} A234,234 0 0 1 {wx1},{wy0 + 234} L{wx1},{wy1} Z'
    defs.append('<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#a9dcff"/>'
                '<stop offset="1" stop-color="#e6f6ff"/></linearGradient>')
    body.append(f'<path d="{arch}" fill="#fff6fb" stroke="{INK}" stroke-width="4" stroke-linejoin="round"/>')
    inner = f'M{wx0 + 22},{wy1 - 14} L{wx0 + 22},{wy0 + 234} A212,212 0 0 1 {wx1 - 22},{wy0 + 234} L{wx1 - 22},{wy1 - 14} Z'
    body.append(f'<path d="{inner}" fill="url(#sky)"/>')
    body.append(f'<clipPath id="win"><path d="{inner}"/></clipPath><g clip-path="url(#win)">')
    for cx, cy, s in ((250, 230, 1.0), (500, 170, 0.8), (420, 360, 1.2), (190, 400, 0.9)):
        body.append(f'<g transform="translate({cx} {cy}) scale({s})" opacity="0.95">'
                    f'<ellipse cx="0" cy="0" rx="60" ry="22" fill="#ffffff"/><circle cx="-18" cy="-14" r="24" fill="#ffffff"/>'
                    f'<circle cx="16" cy="-20" r="30" fill="#ffffff"/></g>')
    body.append(sparkle_field(rng, 18, wx0, wy0, wx1, wy1, 5, 11, '#ffffff', (0.6, 1.0)))
    body.append('</g>')
    body.append(f'<path d="{inner}" {ink("none")}/>')
    body.append(f'<path d="M384,{wy0 + 22} L384,{wy1 - 14} M{wx0 + 22},300 L{wx1 - 22},300" {nofill_line(14 + 8, INK)}/>')
    body.append(f'<path d="M384,{wy0 + 22} L384,{wy1 - 14} M{wx0 + 22},300 L{wx1 - 22},300" {nofill_line(14, "#fff6fb")}/>')
    # sill
    body.append(f'<rect x="{wx0 - 24}" y="{wy1 - 6}" width="{wx1 - wx0 + 48}" height="26" rx="10" {ink("#ffffff")}/>')
    body.append(f'<rect x="{wx0 - 20}" y="{wy1 + 10}" width="{wx1 - wx0 + 40}" height="6" rx="3" fill="{PAL["white"][2]}"/>')
    # curtains either side of the window
    for side in (-1, 1):
        x = 384 + side * 262
        b, h, s = PAL['lilac']
        d = (f'M{x - side * 40},40 L{x + side * 56},40 L{x + side * 60},{wy1 + 40} '
             f'Q{x + side * 10},{wy1 + 50} {x - side * 20},{wy1 + 40} Q{x + side * 4},330 {x - side * 8},290 '
             f'Q{x - side * 40},150 {x - side * 40},40 Z')
        body.append(f'<path d="{d}" fill="{b}"/>')
        body.append(f'<path d="M{x + side * 26},48 Q{x + side * 20},300 {x + side * 34},{wy1 + 40}" {nofill_line(12, s)}/>')
        body.append(f'<path d="M{x - side * 16},60 Q{x - side * 20},200 {x},300" {nofill_line(8, h)}/>')
        body.append(f'<path d="{d}" {ink("none")}/>')
        body.append(f'<ellipse cx="{x - side * 6}" cy="296" rx="30" ry="12" {ink(PAL["yellow"][0])}/>')
    # curtain rail
    body.append(f'<rect x="90" y="30" width="588" height="16" rx="8" {ink(PAL["gold"][0])}/>')
    for x in (90, 678):
        body.append(f'<circle cx="{x}" cy="38" r="15" {ink(PAL["gold"][0])}/><circle cx="{x - 4}" cy="33" r="4" fill="#ffffff"/>')
    # bunting across the top
    body.append(bunting(-10, 778, 4, 14, 16, rng))
    # wainscot
    body.append(f'<rect x="-10" y="600" width="{W + 20}" height="104" fill="#fff1f7" stroke="{INK}" stroke-width="4"/>')
    for x in range(20, W, 124):
        body.append(f'<rect x="{x}" y="620" width="100" height="64" rx="10" fill="none" stroke="#f7c6dc" stroke-width="4"/>')
    body.append(f'<rect x="-10" y="592" width="{W + 20}" height="16" rx="6" {ink("#ffffff")}/>')
    # floor
    body.append(planks(704, H, '#f7d5b6', '#e8b993', '#ffe6cf', rng))
    body.append(f'<line x1="0" y1="704" x2="{W}" y2="704" stroke="{INK}" stroke-width="4"/>')
    # rug where the star of the show stands
    body.append(f'<ellipse cx="250" cy="950" rx="230" ry="62" {ink(PAL["mint"][0])}/>')
    body.append(f'<ellipse cx="250" cy="946" rx="200" ry="48" fill="{PAL["mint"][1]}"/>')
    body.append(f'<ellipse cx="250" cy="946" rx="200" ry="48" fill="none" stroke="#ffffff" stroke-width="4" stroke-dasharray="10 10"/>')
    # clothes rail on the right
    rx0, rx1, ry = 428, 662, 452
    for x in (rx0 + 6, rx1 - 6):
        body.append(f'<rect x="{x - 7}" y="{ry - 14}" width="14" height="{712 - ry}" rx="6" {ink(PAL["gold"][0])}/>')
        body.append(f'<rect x="{x - 30}" y="706" width="60" height="14" rx="7" {ink(PAL["gold"][2])}/>')
    body.append(f'<rect x="{rx0 - 8}" y="{ry - 8}" width="{rx1 - rx0 + 16}" height="14" rx="7" {ink(PAL["gold"][0])}/>')
    for i, (kind, pal) in enumerate((('dress', 'sky'), ('top', 'yellow'), ('dress', 'mint'), ('skirt', 'pink'))):
        body.append(garment(470 + i * 56, ry - 12, kind, pal))
    # hat boxes at the far right, plant at the far left
    body.append(hatbox(690, 640, 76, 70, 'sky', 'white'))
    body.append(hatbox(700, 584, 58, 44, 'pink', 'white'))
    body.append(plant(48, 716, 0.85, 'coral'))
    # dreamy glow + sparkles
    d, e = soft_glow(384, 520, 420, 380, 'glow', '#ffffff', 0.35)
    defs.append(d)
    body.append(e)
    body.append(sparkle_field(rng, 26, 0, 480, W, 1000, 6, 14, '#ffffff', (0.45, 0.9),
                              avoid=[(40, 380, 400, 990), (410, 690, 650, 910)]))
    return 'mainscreen_bg', svg(W, H, ''.join(body), ''.join(defs))


# ---------------------------------------------------------------- carousel

def curtain(side):
    """Stage curtain; side -1 = left, 1 = right."""
    b, h, s = PAL['rose']
    x_out = -10 if side < 0 else W + 10
    def X(v):  # distance in from the outer edge
        return x_out - side * v
    d = (f'M{X(0)},60 L{X(150)},60 Q{X(130)},330 {X(84)},560 Q{X(120)},700 {X(150)},900 '
         f'L{X(0)},900 Z')
    out = [f'<path d="{d}" fill="{b}"/>']
    for v, col, wdt in ((40, s, 14), (96, s, 10), (68, h, 8), (20, h, 6)):
        out.append(f'<path d="M{X(v)},70 Q{X(v * 0.8)},330 {X(v * 0.55)},560 Q{X(v * 0.8)},720 {X(v)},890" {nofill_line(wdt, col)}/>')
    out.append(f'<path d="{d}" {ink("none")}/>')
    # tie-back
    g = PAL['gold']
    out.append(f'<path d="M{X(-4)},548 Q{X(60)},572 {X(94)},558" {nofill_line(12 + 8, INK)}/>')
    out.append(f'<path d="M{X(-4)},548 Q{X(60)},572 {X(94)},558" {nofill_line(12, g[0])}/>')
    out.append(f'<circle cx="{X(92)}" cy="566" r="13" {ink(g[0])}/>')
    out.append(f'<path d="M{X(84)},578 L{X(80)},616 L{X(104)},616 L{X(100)},578 Z" {ink(g[2])}/>')
    return ''.join(out)


def select_character_bg():
    rng = random.Random(23)
    defs, body = [], []
    defs.append('<linearGradient id="wall" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#b79ff0"/>'
                '<stop offset="1" stop-color="#e2d4ff"/></linearGradient>')
    body.append(f'<rect width="{W}" height="{H}" fill="url(#wall)"/>')
    # quilted wall: soft diamond grid with tiny stars
    for i in range(-8, 20):
        body.append(f'<line x1="{i * 64}" y1="0" x2="{i * 64 + 820}" y2="820" stroke="#ffffff" stroke-width="3" opacity="0.22"/>')
        body.append(f'<line x1="{i * 64}" y1="0" x2="{i * 64 - 820}" y2="820" stroke="#ffffff" stroke-width="3" opacity="0.22"/>')
    for r in range(0, 14):
        for c in range(-1, 14):
            x = c * 64 + (32 if r % 2 else 0)
            y = r * 32 * 2 // 2 * 1 + r * 32
            if y > 800:
                continue
            body.append(f'<path d="{twinkle_path(x, y, 5)}" fill="#ffffff" opacity="0.55"/>')
    # spotlight
    body.append(f'<path d="M300,0 L468,0 L660,860 L108,860 Z" fill="#ffffff" opacity="0.18"/>')
    body.append(f'<path d="M340,0 L428,0 L560,860 L208,860 Z" fill="#ffffff" opacity="0.14"/>')
    # stage floor
    body.append(planks(800, H, '#f4bf92', '#dc9c6e', '#ffdcbc', rng, step=34))
    body.append(f'<line x1="0" y1="800" x2="{W}" y2="800" stroke="{INK}" stroke-width="4"/>')
    d, e = soft_glow(384, 850, 300, 60, 'pool', '#fffbe6', 0.75)
    defs.append(d)
    body.append(e)
    # hanging stars beside the curtains
    for x, y, pal, r in ((170, 300, 'yellow', 22), (212, 220, 'pink', 16), (598, 300, 'yellow', 22), (556, 220, 'sky', 16)):
        body.append(f'<line x1="{x}" y1="100" x2="{x}" y2="{y - r}" {nofill_line(3)}/>')
        bb, hh, ss = PAL[pal]
        body.append(f'<path d="{round_star_path(x, y, r, r * 0.46)}" {ink(bb)}/>')
        body.append(f'<path d="{twinkle_path(x - r * 0.25, y - r * 0.2, r * 0.25)}" fill="#ffffff"/>')
    body.append(curtain(-1))
    body.append(curtain(1))
    # valance with scallops and a gold trim
    b, h, s = PAL['rose']
    sc = 'M-10,0 L778,0 L778,80 '
    n = 9
    wdt = 788 / n
    for i in range(n):
        x1 = 778 - (i + 1) * wdt
        sc += f'Q{fmt(778 - (i + 0.5) * wdt)},150 {fmt(x1)},80 '
    sc += 'Z'
    body.append(f'<path d="{sc}" fill="{b}"/>')
    body.append(f'<rect x="-10" y="0" width="{W + 20}" height="40" fill="{s}"/>')
    body.append(f'<path d="{sc}" {ink("none")}/>')
    g = PAL['gold']
    for i in range(n):
        cx = -10 + (i + 0.5) * wdt
        body.append(f'<path d="M{fmt(cx)},112 l-9,0 l9,26 l9,-26 Z" {ink(g[0])}/>')
        body.append(f'<circle cx="{fmt(cx)}" cy="110" r="9" {ink(g[0])}/>')
    body.append(f'<rect x="-10" y="36" width="{W + 20}" height="14" {ink(g[0])}/>')
    body.append(sparkle_field(rng, 20, 130, 160, 640, 780, 5, 12, '#ffffff', (0.4, 0.9),
                              avoid=[(200, 200, 570, 800)]))
    return 'select_character_bg', svg(W, H, ''.join(body), ''.join(defs))


def table():
    w, h = 880, 170
    defs, body = [], []
    b, hh, s = PAL['pink']
    # front skirt with pleats
    body.append(f'<rect x="22" y="40" width="{w - 44}" height="{h}" fill="{b}"/>')
    for x in range(22, w - 22, 44):
        body.append(f'<rect x="{x + 28}" y="40" width="16" height="{h}" fill="{s}"/>')
        body.append(f'<rect x="{x + 6}" y="40" width="8" height="{h}" fill="{hh}"/>')
    body.append(f'<rect x="22" y="40" width="{w - 44}" height="{h}" {ink("none")}/>')
    # swags
    n = 10
    sw = (w - 44) / n
    l = PAL['lilac']
    for i in range(n):
        x0 = 22 + i * sw
        d = f'M{fmt(x0)},46 Q{fmt(x0 + sw / 2)},120 {fmt(x0 + sw)},46 Q{fmt(x0 + sw / 2)},86 {fmt(x0)},46 Z'
        body.append(f'<path d="{d}" {ink(l[0])}/>')
        body.append(f'<path d="M{fmt(x0 + sw * 0.2)},64 Q{fmt(x0 + sw / 2)},94 {fmt(x0 + sw * 0.8)},64" {nofill_line(4, l[1])}/>')
    for i in range(n + 1):
        x = 22 + i * sw
        body.append(f'<circle cx="{fmt(x)}" cy="50" r="11" {ink(PAL["yellow"][0])}/>'
                    f'<circle cx="{fmt(x - 3)}" cy="46" r="3" fill="#ffffff"/>')
    # table top
    body.append(f'<rect x="8" y="10" width="{w - 16}" height="40" rx="20" {ink(PAL["wood"][0])}/>')
    body.append(f'<rect x="24" y="16" width="{w - 48}" height="10" rx="5" fill="{PAL["wood"][1]}"/>')
    body.append(f'<rect x="20" y="34" width="{w - 40}" height="12" rx="6" fill="{PAL["wood"][2]}"/>')
    body.append(f'<rect x="8" y="10" width="{w - 16}" height="40" rx="20" {ink("none")}/>')
    return 'table', svg(w, h, ''.join(body), ''.join(defs))


# ---------------------------------------------------------------- studio

def dressup_bg():
    rng = random.Random(37)
    defs, body = [], []
    body.append(f'<rect width="{W}" height="{H}" fill="#cff3e6"/>')
    # polka-dot wallpaper
    for r in range(0, 12):
        for c in range(0, 14):
            x = c * 60 + (30 if r % 2 else 0)
            y = 20 + r * 56
            body.append(f'<circle cx="{x}" cy="{y}" r="7" fill="#ffffff" opacity="0.6"/>')
    # lower wall + rail
    body.append(f'<rect x="-10" y="660" width="{W + 20}" height="180" fill="#a9e7d2" stroke="{INK}" stroke-width="4"/>')
    for x in range(0, W, 48):
        body.append(f'<rect x="{x + 24}" y="672" width="24" height="160" fill="#bdeedd"/>')
    body.append(f'<rect x="-10" y="652" width="{W + 20}" height="16" rx="6" {ink("#ffffff")}/>')
    # studio backdrop arch behind the character
    defs.append('<linearGradient id="arch" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#fff7fb"/>'
                '<stop offset="1" stop-color="#ffe3ef"/></linearGradient>')
    body.append(f'<path d="M150,838 L150,300 A225,225 0 0 1 600,300 L600,838 Z" {ink("url(#arch)")}/>')
    body.append(f'<path d="M172,836 L172,300 A203,203 0 0 1 578,300 L578,836" fill="none" stroke="#ffd0e3" stroke-width="8"/>')
    # vanity bulbs round the arch
    yb = PAL['yellow']
    bulbs = [(150, y) for y in range(790, 330, -70)] + [
        (375 + 225 * math.cos(math.radians(a)), 300 - 225 * math.sin(math.radians(a))) for a in range(180, -1, -30)] + [
        (600, y) for y in range(370, 800, 70)]
    for x, y in bulbs:
        body.append(f'<circle cx="{fmt(x)}" cy="{fmt(y)}" r="11" {ink(yb[0])}/>'
                    f'<circle cx="{fmt(x - 3)}" cy="{fmt(y - 3)}" r="3.5" fill="#ffffff"/>')
    d, e = soft_glow(375, 420, 220, 300, 'glow', '#ffffff', 0.8)
    defs.append(d)
    body.append(e)
    # floor
    body.append(planks(836, H, '#fbd9bd', '#ebbb96', '#ffeedd', rng))
    body.append(f'<line x1="0" y1="836" x2="{W}" y2="836" stroke="{INK}" stroke-width="4"/>')
    # round rug under the character
    body.append(f'<ellipse cx="375" cy="948" rx="250" ry="60" {ink(PAL["pink"][0])}/>')
    body.append(f'<ellipse cx="375" cy="944" rx="218" ry="46" fill="{PAL["pink"][1]}"/>')
    body.append(f'<ellipse cx="375" cy="944" rx="218" ry="46" fill="none" stroke="#ffffff" stroke-width="4" stroke-dasharray="10 10"/>')
    # bunting and a few props at the edges
    # across the whole width: after the finish the panel is gone and the top right shows
    body.append(bunting(-10, W + 10, 6, 18, 15, rng))
    body.append(plant(66, 836, 0.8, 'sky'))
    body.append(hatbox(540, 760, 70, 64, 'lilac', 'white'))
    body.append(sparkle_field(rng, 14, 0, 100, 600, 650, 5, 11, '#ffffff', (0.5, 0.9),
                              avoid=[(150, 60, 600, 840)]))
    return 'dressup_bg', svg(W, H, ''.join(body), ''.join(defs))


def dressup_pnl():
    w, h = 170, 780
    cxl = 85 + (690 - 685.503662)
    body = []
    b, hi, s = PAL['pink']
    body.append(f'<rect x="12" y="10" width="{w - 16}" height="{h - 16}" rx="46" fill="{INK}" opacity="0.25"/>')
    body.append(f'<rect x="8" y="4" width="{w - 12}" height="{h - 16}" rx="46" {ink(s)}/>')
    body.append(f'<rect x="14" y="8" width="{w - 24}" height="{h - 30}" rx="40" fill="{b}"/>')
    body.append(f'<rect x="26" y="20" width="{w - 48}" height="{h - 54}" rx="32" fill="#fff0f7" stroke="{INK}" stroke-width="4"/>')
    body.append(f'<rect x="34" y="28" width="{w - 64}" height="{h - 70}" rx="26" fill="none" stroke="{hi}" stroke-width="4" stroke-dasharray="10 9"/>')
    body.append(f'<rect x="22" y="12" width="{w - 44}" height="6" rx="3" fill="#ffffff" opacity="0.55"/>')
    # recessed wells for the five category buttons
    centre = 502.01651
    for y in (746, 626, 507, 383, 260):
        cy = h / 2 - (y - centre)
        # wells the size of the 116 x 100 buttons, with a little rim
        body.append(f'<ellipse cx="{fmt(cxl)}" cy="{fmt(cy)}" rx="62" ry="55" fill="#ffd3e6"/>')
        body.append(f'<path d="M{fmt(cxl - 62)},{fmt(cy)} A62,55 0 0 1 {fmt(cxl + 62)},{fmt(cy)} A62,47 0 0 0 {fmt(cxl - 62)},{fmt(cy)} Z" fill="#f5b3cf"/>')
    for y in (842, 167):
        cy = h / 2 - (y - centre)
        body.append(f'<rect x="{fmt(cxl - 62)}" y="{fmt(cy - 39)}" width="124" height="78" rx="39" fill="#ffd3e6"/>')
    return 'dressup_pnl', svg(w, h, ''.join(body))


def all_scenes():
    return [mainscreen_bg(), select_character_bg(), table(), dressup_bg(), dressup_pnl()]
