"""Buttons and icons: one glossy family.

Tool buttons: coloured glossy disc with a white, ink-rimmed icon.
Wardrobe category buttons: pink ring around a cream face with a colourful icon.
"""
import math
from style import (INK, LINE, PAL, ink, nofill_line, svg, fmt, pts, round_star_path,
                   twinkle_path, heart_path, outlined_stroke, button_disc, pill_disc)

W = 'white'
WH = PAL['white']


def tone(name):
    return PAL[name]


def toned_shape(d, pal, hi_d=None, sh_d=None, clip_id=None):
    """Fill + highlight + shadow + ink outline for a path."""
    base, hi, sh = PAL[pal]
    out = [f'<path d="{d}" fill="{base}"/>']
    if clip_id:
        out.append(f'<clipPath id="{clip_id}"><path d="{d}"/></clipPath>')
        g = f'<g clip-path="url(#{clip_id})">'
        if sh_d:
            g += f'<path d="{sh_d}" fill="{sh}"/>'
        if hi_d:
            g += f'<path d="{hi_d}" fill="{hi}"/>'
        out.append(g + '</g>')
    out.append(f'<path d="{d}" {ink("none")}/>')
    return ''.join(out)


# ---------------------------------------------------------------- tool icons

def icon_play(cx, cy, k):
    # rounded triangle pointing right, slightly right of centre for optical balance
    x0, x1 = cx - 26 * k, cx + 36 * k
    h = 36 * k
    d = (f'M{fmt(x0 + 6 * k)},{fmt(cy - h)} Q{fmt(x0)},{fmt(cy - h - 4 * k)} {fmt(x0)},{fmt(cy - h + 8 * k)} '
         f'L{fmt(x0)},{fmt(cy + h - 8 * k)} Q{fmt(x0)},{fmt(cy + h + 4 * k)} {fmt(x0 + 6 * k)},{fmt(cy + h)} '
         f'L{fmt(x1 - 4 * k)},{fmt(cy + 5 * k)} Q{fmt(x1 + 4 * k)},{fmt(cy)} {fmt(x1 - 4 * k)},{fmt(cy - 5 * k)} Z')
    sh = f'M{fmt(x0)},{fmt(cy + h * 0.35)} L{fmt(x1 + 10)},{fmt(cy)} L{fmt(x1 + 10)},{fmt(cy + h + 20)} L{fmt(x0)},{fmt(cy + h + 20)} Z'
    return toned_shape(d, 'white', sh_d=sh, clip_id='playclip')


def icon_star(cx, cy, k):
    d = round_star_path(cx, cy + 2 * k, 34 * k, 15 * k, soft=0.16)
    sh = f'M{fmt(cx - 50)},{fmt(cy + 8 * k)} L{fmt(cx + 50)},{fmt(cy + 8 * k)} L{fmt(cx + 50)},{fmt(cy + 60)} L{fmt(cx - 50)},{fmt(cy + 60)} Z'
    hi = f'<path d="{twinkle_path(cx - 8 * k, cy - 8 * k, 6 * k)}" fill="#ffffff"/>'
    return toned_shape(d, 'yellow', sh_d=sh, clip_id='starclip') + hi


def icon_more(cx, cy, k):
    out = []
    s, g = 24 * k, 6 * k
    cols = ['pink', 'yellow', 'mint', 'sky']
    i = 0
    for iy in (-1, 1):
        for ix in (-1, 1):
            x = cx + (ix * (s + g) - s) / 2 if False else cx + (g / 2 if ix > 0 else -g / 2 - s)
            y = cy + (g / 2 if iy > 0 else -g / 2 - s)
            b, h, sh = PAL[cols[i]]
            out.append(f'<rect x="{fmt(x)}" y="{fmt(y)}" width="{fmt(s)}" height="{fmt(s)}" rx="7" fill="{b}"/>')
            out.append(f'<rect x="{fmt(x + 3)}" y="{fmt(y + s * 0.62)}" width="{fmt(s - 6)}" height="{fmt(s * 0.3)}" rx="4" fill="{sh}"/>')
            out.append(f'<rect x="{fmt(x + 5)}" y="{fmt(y + 4)}" width="{fmt(s * 0.35)}" height="{fmt(s * 0.2)}" rx="3" fill="#ffffff" opacity="0.8"/>')
            out.append(f'<rect x="{fmt(x)}" y="{fmt(y)}" width="{fmt(s)}" height="{fmt(s)}" rx="7" {ink("none")}/>')
            i += 1
    return ''.join(out)


def arrow_shape(cx, cy, k, direction=1):
    """Fat rounded arrow pointing right (direction 1) or left (-1)."""
    pts_r = [(-28, -9), (2, -9), (2, -26), (32, 0), (2, 26), (2, 9), (-28, 9)]
    p = [(cx + direction * x * k, cy + y * k) for x, y in pts_r]
    # rounded-ish corners via a small stroke-linejoin round outline and soft path
    d = 'M' + ' L'.join(f'{fmt(x)},{fmt(y)}' for x, y in p) + ' Z'
    return d


def icon_arrow(cx, cy, k, direction=1):
    d = arrow_shape(cx, cy, k, direction)
    out = [f'<path d="{d}" fill="#ffffff" stroke="#ffffff" stroke-width="8" stroke-linejoin="round"/>',
           f'<clipPath id="arrclip{direction}"><path d="{d}"/></clipPath>',
           f'<g clip-path="url(#arrclip{direction})"><rect x="{fmt(cx - 60)}" y="{fmt(cy + 4 * k)}" width="120" height="60" fill="{WH[2]}"/></g>',
           f'<path d="{d}" fill="none" stroke="{INK}" stroke-width="{LINE + 8}" stroke-linejoin="round"/>',
           f'<path d="{d}" fill="#ffffff" stroke="#ffffff" stroke-width="8" stroke-linejoin="round"/>',
           f'<g clip-path="url(#arrclip{direction})"><rect x="{fmt(cx - 60)}" y="{fmt(cy + 5 * k)}" width="120" height="60" fill="{WH[2]}"/></g>']
    return ''.join(out)


def icon_back(cx, cy, k):
    # curved "go back" arrow
    d = (f'M{fmt(cx + 24 * k)},{fmt(cy + 22 * k)} C{fmt(cx + 30 * k)},{fmt(cy - 4 * k)} '
         f'{fmt(cx + 10 * k)},{fmt(cy - 10 * k)} {fmt(cx - 8 * k)},{fmt(cy - 10 * k)}')
    head = [(cx - 30 * k, cy - 10 * k), (cx - 6 * k, cy - 30 * k), (cx - 6 * k, cy + 10 * k)]
    hd = 'M' + ' L'.join(f'{fmt(x)},{fmt(y)}' for x, y in head) + ' Z'
    return (f'<path d="{d}" {nofill_line(16 * k + 8, INK)}/>'
            f'<path d="{hd}" fill="{INK}" stroke="{INK}" stroke-width="{LINE + 8}" stroke-linejoin="round"/>'
            f'<path d="{d}" {nofill_line(16 * k, "#ffffff")}/>'
            f'<path d="{hd}" fill="#ffffff" stroke="#ffffff" stroke-width="8" stroke-linejoin="round"/>')


def icon_tick(cx, cy, k):
    d = f'M{fmt(cx - 24 * k)},{fmt(cy + 2 * k)} L{fmt(cx - 7 * k)},{fmt(cy + 19 * k)} L{fmt(cx + 26 * k)},{fmt(cy - 19 * k)}'
    return outlined_stroke(d, 17 * k)


def icon_camera(cx, cy, k):
    out = []
    # flash bump
    out.append(f'<rect x="{fmt(cx - 16 * k)}" y="{fmt(cy - 28 * k)}" width="{fmt(22 * k)}" height="{fmt(14 * k)}" rx="4" {ink("#ffffff")}/>')
    out.append(f'<rect x="{fmt(cx - 34 * k)}" y="{fmt(cy - 18 * k)}" width="{fmt(68 * k)}" height="{fmt(46 * k)}" rx="12" fill="#ffffff"/>')
    out.append(f'<rect x="{fmt(cx - 34 * k)}" y="{fmt(cy + 14 * k)}" width="{fmt(68 * k)}" height="{fmt(14 * k)}" rx="8" fill="{WH[2]}"/>')
    out.append(f'<rect x="{fmt(cx - 34 * k)}" y="{fmt(cy - 18 * k)}" width="{fmt(68 * k)}" height="{fmt(46 * k)}" rx="12" {ink("none")}/>')
    b, h, s = PAL['lilac']
    out.append(f'<circle cx="{fmt(cx)}" cy="{fmt(cy + 5 * k)}" r="{fmt(16 * k)}" {ink(b)}/>')
    out.append(f'<circle cx="{fmt(cx)}" cy="{fmt(cy + 5 * k)}" r="{fmt(8 * k)}" fill="{s}"/>')
    out.append(f'<circle cx="{fmt(cx - 4 * k)}" cy="{fmt(cy + 1 * k)}" r="{fmt(4 * k)}" fill="#ffffff"/>')
    out.append(f'<circle cx="{fmt(cx + 24 * k)}" cy="{fmt(cy - 9 * k)}" r="{fmt(3.5 * k)}" fill="{PAL["coral"][0]}"/>')
    return ''.join(out)


def icon_share(cx, cy, k):
    a = (cx - 20 * k, cy)
    b = (cx + 18 * k, cy - 20 * k)
    c = (cx + 18 * k, cy + 20 * k)
    d = f'M{fmt(b[0])},{fmt(b[1])} L{fmt(a[0])},{fmt(a[1])} L{fmt(c[0])},{fmt(c[1])}'
    out = [f'<path d="{d}" {nofill_line(8 + 8, INK)}/>', f'<path d="{d}" {nofill_line(8, "#ffffff")}/>']
    for p in (a, b, c):
        out.append(f'<circle cx="{fmt(p[0])}" cy="{fmt(p[1])}" r="{fmt(12 * k)}" {ink("#ffffff")}/>')
        out.append(f'<path d="M{fmt(p[0] - 8 * k)},{fmt(p[1] + 5 * k)} A{fmt(10 * k)},{fmt(10 * k)} 0 0 0 {fmt(p[0] + 8 * k)},{fmt(p[1] + 5 * k)}" {nofill_line(3, WH[2])}/>')
    return ''.join(out)


def icon_home(cx, cy, k):
    out = []
    # body
    out.append(f'<rect x="{fmt(cx - 22 * k)}" y="{fmt(cy - 6 * k)}" width="{fmt(44 * k)}" height="{fmt(34 * k)}" rx="5" fill="#ffffff"/>')
    out.append(f'<rect x="{fmt(cx - 22 * k)}" y="{fmt(cy + 18 * k)}" width="{fmt(44 * k)}" height="{fmt(10 * k)}" rx="5" fill="{WH[2]}"/>')
    out.append(f'<rect x="{fmt(cx - 22 * k)}" y="{fmt(cy - 6 * k)}" width="{fmt(44 * k)}" height="{fmt(34 * k)}" rx="5" {ink("none")}/>')
    # door
    b, h, s = PAL['yellow']
    out.append(f'<path d="M{fmt(cx - 8 * k)},{fmt(cy + 28 * k)} L{fmt(cx - 8 * k)},{fmt(cy + 10 * k)} '
               f'A{fmt(8 * k)},{fmt(8 * k)} 0 0 1 {fmt(cx + 8 * k)},{fmt(cy + 10 * k)} L{fmt(cx + 8 * k)},{fmt(cy + 28 * k)} Z" {ink(b)}/>')
    # roof
    rb, rh, rs = PAL['coral']
    roof = (f'M{fmt(cx - 34 * k)},{fmt(cy - 2 * k)} L{fmt(cx)},{fmt(cy - 32 * k)} '
            f'L{fmt(cx + 34 * k)},{fmt(cy - 2 * k)}')
    out.append(f'<path d="{roof}" {nofill_line(12 + 8, INK)}/>')
    out.append(f'<path d="{roof}" {nofill_line(12, rb)}/>')
    out.append(f'<path d="M{fmt(cx - 20 * k)},{fmt(cy - 17 * k)} L{fmt(cx - 4 * k)},{fmt(cy - 30 * k)}" {nofill_line(3, rh)}/>')
    return ''.join(out)


def speaker(cx, cy, k):
    d = (f'M{fmt(cx - 30 * k)},{fmt(cy - 10 * k)} L{fmt(cx - 18 * k)},{fmt(cy - 10 * k)} '
         f'L{fmt(cx - 2 * k)},{fmt(cy - 25 * k)} L{fmt(cx - 2 * k)},{fmt(cy + 25 * k)} '
         f'L{fmt(cx - 18 * k)},{fmt(cy + 10 * k)} L{fmt(cx - 30 * k)},{fmt(cy + 10 * k)} Z')
    sh = f'M{fmt(cx - 40)},{fmt(cy + 4 * k)} L{fmt(cx + 10)},{fmt(cy + 4 * k)} L{fmt(cx + 10)},{fmt(cy + 40)} L{fmt(cx - 40)},{fmt(cy + 40)} Z'
    return toned_shape(d, 'white', sh_d=sh, clip_id=f'spk{int(cx)}{int(cy)}')


def note(x, y, k, col, flip=False):
    out = [f'<line x1="{fmt(x + 6 * k)}" y1="{fmt(y)}" x2="{fmt(x + 6 * k)}" y2="{fmt(y - 22 * k)}" {nofill_line(4 + 8, INK)}/>',
           f'<path d="M{fmt(x + 6 * k)},{fmt(y - 22 * k)} q{fmt(6 * k)},{fmt(2 * k)} {fmt(10 * k)},{fmt(9 * k)}" {nofill_line(4 + 8, INK)}/>',
           f'<line x1="{fmt(x + 6 * k)}" y1="{fmt(y)}" x2="{fmt(x + 6 * k)}" y2="{fmt(y - 22 * k)}" {nofill_line(4, col)}/>',
           f'<path d="M{fmt(x + 6 * k)},{fmt(y - 22 * k)} q{fmt(6 * k)},{fmt(2 * k)} {fmt(10 * k)},{fmt(9 * k)}" {nofill_line(4, col)}/>',
           f'<ellipse cx="{fmt(x)}" cy="{fmt(y)}" rx="{fmt(8 * k)}" ry="{fmt(6.5 * k)}" transform="rotate(-20 {fmt(x)} {fmt(y)})" {ink(col)}/>']
    return ''.join(out)


def icon_music_on(cx, cy, k):
    out = speaker(cx - 8 * k, cy, k)
    y = PAL['yellow'][0]
    x1, x2 = cx + 16 * k, cx + 32 * k
    stems = f'M{fmt(x1)},{fmt(cy + 12 * k)} L{fmt(x1)},{fmt(cy - 18 * k)} L{fmt(x2)},{fmt(cy - 22 * k)} L{fmt(x2)},{fmt(cy + 8 * k)}'
    out += f'<path d="{stems}" {nofill_line(5 + 8, INK)}/><path d="{stems}" {nofill_line(5, y)}/>'
    for x, yy in ((x1, cy + 12 * k), (x2, cy + 8 * k)):
        out += f'<ellipse cx="{fmt(x - 5 * k)}" cy="{fmt(yy)}" rx="{fmt(8 * k)}" ry="{fmt(6.5 * k)}" transform="rotate(-20 {fmt(x - 5 * k)} {fmt(yy)})" {ink(y)}/>'
    return out


def icon_music_off(cx, cy, k):
    out = speaker(cx - 6 * k, cy, k)
    b = PAL['coral'][0]
    x = cx + 20 * k
    for d in (f'M{fmt(x - 10 * k)},{fmt(cy - 10 * k)} L{fmt(x + 10 * k)},{fmt(cy + 10 * k)}',
              f'M{fmt(x + 10 * k)},{fmt(cy - 10 * k)} L{fmt(x - 10 * k)},{fmt(cy + 10 * k)}'):
        out += f'<path d="{d}" {nofill_line(9 + 8, INK)}/>'
    for d in (f'M{fmt(x - 10 * k)},{fmt(cy - 10 * k)} L{fmt(x + 10 * k)},{fmt(cy + 10 * k)}',
              f'M{fmt(x + 10 * k)},{fmt(cy - 10 * k)} L{fmt(x - 10 * k)},{fmt(cy + 10 * k)}'):
        out += f'<path d="{d}" {nofill_line(9, b)}/>'
    return out


def icon_refresh(cx, cy, k):
    r = 21 * k
    a0, a1 = math.radians(-40), math.radians(230)
    p0 = (cx + r * math.cos(a0), cy + r * math.sin(a0))
    p1 = (cx + r * math.cos(a1), cy + r * math.sin(a1))
    d = f'M{fmt(p0[0])},{fmt(p0[1])} A{fmt(r)},{fmt(r)} 0 1 1 {fmt(p1[0])},{fmt(p1[1])}'
    tx, ty = -math.sin(a1), math.cos(a1)   # direction of travel (clockwise on screen)
    nx, ny = math.cos(a1), math.sin(a1)
    tip = (p1[0] + tx * 15 * k, p1[1] + ty * 15 * k)
    b1 = (p1[0] + nx * 15 * k - tx * 3 * k, p1[1] + ny * 15 * k - ty * 3 * k)
    b2 = (p1[0] - nx * 15 * k - tx * 3 * k, p1[1] - ny * 15 * k - ty * 3 * k)
    hd = f'M{fmt(tip[0])},{fmt(tip[1])} L{fmt(b1[0])},{fmt(b1[1])} L{fmt(b2[0])},{fmt(b2[1])} Z'
    return (f'<path d="{d}" {nofill_line(13 + 8, INK)}/>'
            f'<path d="{hd}" fill="{INK}" stroke="{INK}" stroke-width="{LINE + 8}" stroke-linejoin="round"/>'
            f'<path d="{d}" {nofill_line(13, "#ffffff")}/>'
            f'<path d="{hd}" fill="#ffffff" stroke="#ffffff" stroke-width="8" stroke-linejoin="round"/>')


def icon_chevron(cx, cy, k, up=True):
    s = -1 if up else 1
    d = f'M{fmt(cx - 20 * k)},{fmt(cy - s * 9 * k)} L{fmt(cx)},{fmt(cy + s * 11 * k)} L{fmt(cx + 20 * k)},{fmt(cy - s * 9 * k)}'
    return outlined_stroke(d, 13 * k)


# ---------------------------------------------------------------- wardrobe icons

def cat_hair(cx, cy, k):
    out = []
    b, h, s = PAL['blond']
    # back hair
    back = (f'M{fmt(cx - 27)},{fmt(cy + 30)} C{fmt(cx - 36)},{fmt(cy + 5)} {fmt(cx - 36)},{fmt(cy - 34)} {fmt(cx)},{fmt(cy - 34)} '
            f'C{fmt(cx + 36)},{fmt(cy - 34)} {fmt(cx + 36)},{fmt(cy + 5)} {fmt(cx + 27)},{fmt(cy + 30)} '
            f'Q{fmt(cx + 14)},{fmt(cy + 36)} {fmt(cx + 10)},{fmt(cy + 26)} L{fmt(cx - 10)},{fmt(cy + 26)} Q{fmt(cx - 14)},{fmt(cy + 36)} {fmt(cx - 27)},{fmt(cy + 30)} Z')
    out.append(f'<path d="{back}" {ink(s)}/>')
    # face
    sb, sh_, ss = PAL['skin']
    out.append(f'<ellipse cx="{fmt(cx)}" cy="{fmt(cy + 2)}" rx="17" ry="19" {ink(sb)}/>')
    out.append(f'<circle cx="{fmt(cx - 9)}" cy="{fmt(cy + 9)}" r="3.5" fill="{PAL["pink"][0]}" opacity="0.7"/>')
    out.append(f'<circle cx="{fmt(cx + 9)}" cy="{fmt(cy + 9)}" r="3.5" fill="{PAL["pink"][0]}" opacity="0.7"/>')
    out.append(f'<circle cx="{fmt(cx - 6)}" cy="{fmt(cy + 3)}" r="2.4" fill="{INK}"/>')
    out.append(f'<circle cx="{fmt(cx + 6)}" cy="{fmt(cy + 3)}" r="2.4" fill="{INK}"/>')
    out.append(f'<path d="M{fmt(cx - 4)},{fmt(cy + 11)} Q{fmt(cx)},{fmt(cy + 14)} {fmt(cx + 4)},{fmt(cy + 11)}" {nofill_line(2.5)}/>')
    # fringe
    fr = (f'M{fmt(cx - 22)},{fmt(cy + 2)} C{fmt(cx - 26)},{fmt(cy - 26)} {fmt(cx + 24)},{fmt(cy - 30)} {fmt(cx + 22)},{fmt(cy + 2)} '
          f'Q{fmt(cx + 10)},{fmt(cy - 6)} {fmt(cx + 4)},{fmt(cy - 14)} Q{fmt(cx - 6)},{fmt(cy - 2)} {fmt(cx - 22)},{fmt(cy + 2)} Z')
    out.append(f'<path d="{fr}" {ink(b)}/>')
    out.append(f'<path d="M{fmt(cx - 14)},{fmt(cy - 14)} Q{fmt(cx - 6)},{fmt(cy - 22)} {fmt(cx + 4)},{fmt(cy - 22)}" {nofill_line(4, h)}/>')
    # bow
    pb, ph, ps = PAL['pink']
    bx, by = cx + 20, cy - 22
    out.append(f'<path d="M{fmt(bx)},{fmt(by)} L{fmt(bx - 12)},{fmt(by - 9)} L{fmt(bx - 12)},{fmt(by + 8)} Z" {ink(pb)}/>')
    out.append(f'<path d="M{fmt(bx)},{fmt(by)} L{fmt(bx + 12)},{fmt(by - 9)} L{fmt(bx + 12)},{fmt(by + 8)} Z" {ink(pb)}/>')
    out.append(f'<circle cx="{fmt(bx)}" cy="{fmt(by)}" r="4.5" {ink(ps)}/>')
    return ''.join(out)


def cat_dress(cx, cy, k):
    b, h, s = PAL['pink']
    d = (f'M{fmt(cx - 10)},{fmt(cy - 34)} L{fmt(cx - 8)},{fmt(cy - 22)} Q{fmt(cx - 14)},{fmt(cy - 14)} {fmt(cx - 12)},{fmt(cy - 4)} '
         f'L{fmt(cx - 32)},{fmt(cy + 28)} Q{fmt(cx)},{fmt(cy + 38)} {fmt(cx + 32)},{fmt(cy + 28)} '
         f'L{fmt(cx + 12)},{fmt(cy - 4)} Q{fmt(cx + 14)},{fmt(cy - 14)} {fmt(cx + 8)},{fmt(cy - 22)} L{fmt(cx + 10)},{fmt(cy - 34)} '
         f'Q{fmt(cx)},{fmt(cy - 26)} {fmt(cx - 10)},{fmt(cy - 34)} Z')
    sh = f'M{fmt(cx + 4)},{fmt(cy - 6)} L{fmt(cx + 40)},{fmt(cy - 6)} L{fmt(cx + 40)},{fmt(cy + 40)} L{fmt(cx + 10)},{fmt(cy + 40)} Z'
    hi = f'M{fmt(cx - 9)},{fmt(cy - 2)} L{fmt(cx - 24)},{fmt(cy + 24)} L{fmt(cx - 17)},{fmt(cy + 27)} L{fmt(cx - 4)},{fmt(cy - 2)} Z'
    out = toned_shape(d, 'pink', hi_d=hi, sh_d=sh, clip_id='dressclip')
    yb = PAL['yellow'][0]
    out += f'<rect x="{fmt(cx - 14)}" y="{fmt(cy - 7)}" width="28" height="8" rx="4" {ink(yb)}/>'
    out += f'<path d="{heart_path(cx, cy - 16, 4)}" fill="#ffffff"/>'
    # scallop hem dots
    for i in range(-2, 3):
        out += f'<circle cx="{fmt(cx + i * 11)}" cy="{fmt(cy + 24 + abs(i) * -0.5)}" r="2.6" fill="#ffffff"/>'
    return out


def cat_coat(cx, cy, k):
    """Tops: an open jacket over a striped tee."""
    out = ''
    # the tee showing between the open fronts
    tee = (f'M{fmt(cx - 13)},{fmt(cy - 28)} Q{fmt(cx)},{fmt(cy - 20)} {fmt(cx + 13)},{fmt(cy - 28)} '
           f'L{fmt(cx + 15)},{fmt(cy + 31)} L{fmt(cx - 15)},{fmt(cy + 31)} Z')
    out += f'<clipPath id="teeclip"><path d="{tee}"/></clipPath><path d="{tee}" fill="#ffffff"/>'
    out += '<g clip-path="url(#teeclip)">'
    for i in range(6):
        y = cy - 22 + i * 10
        out += f'<rect x="{fmt(cx - 20)}" y="{fmt(y)}" width="40" height="5" fill="{PAL["sky"][2]}"/>'
    out += '</g>' + f'<path d="{tee}" {ink("none")}/>'
    # the jacket: two fronts and the sleeves
    for sgn in (-1, 1):
        def X(v):
            return fmt(cx + sgn * v)
        front = (f'M{X(12)},{fmt(cy - 31)} L{X(27)},{fmt(cy - 25)} Q{X(33)},{fmt(cy - 21)} {X(34)},{fmt(cy - 10)} '
                 f'L{X(37)},{fmt(cy + 22)} L{X(27)},{fmt(cy + 24)} L{X(25)},{fmt(cy + 2)} L{X(25)},{fmt(cy + 33)} '
                 f'L{X(9)},{fmt(cy + 33)} L{X(8)},{fmt(cy - 6)} Z')
        clip = 'coatclip%d' % (sgn + 1)
        sh = f'M{X(22)},{fmt(cy - 40)} L{X(44)},{fmt(cy - 40)} L{X(44)},{fmt(cy + 40)} L{X(22)},{fmt(cy + 40)} Z'
        out += toned_shape(front, 'coral', sh_d=sh, clip_id=clip)
        lapel = f'M{X(12)},{fmt(cy - 31)} L{X(17)},{fmt(cy - 16)} L{X(10)},{fmt(cy - 10)} L{X(8)},{fmt(cy - 6)} Z'
        out += f'<path d="{lapel}" {ink(PAL["coral"][1], w=3)}/>'
        out += f'<path d="M{X(14)},{fmt(cy + 16)} L{X(21)},{fmt(cy + 16)}" {nofill_line(3)}/>'
    out += f'<circle cx="{fmt(cx - 12)}" cy="{fmt(cy + 6)}" r="3.4" {ink(PAL["yellow"][0], w=3)}/>'
    return out


def cat_topskirt(cx, cy, k):
    """Skirts and trousers: jeans with a skirt in front."""
    out = ''
    jeans = (f'M{fmt(cx - 4)},{fmt(cy - 34)} L{fmt(cx + 32)},{fmt(cy - 34)} L{fmt(cx + 36)},{fmt(cy + 34)} '
             f'L{fmt(cx + 21)},{fmt(cy + 34)} L{fmt(cx + 14)},{fmt(cy - 8)} L{fmt(cx + 9)},{fmt(cy + 34)} '
             f'L{fmt(cx - 6)},{fmt(cy + 34)} Z')
    sh = f'M{fmt(cx + 18)},{fmt(cy - 40)} L{fmt(cx + 44)},{fmt(cy - 40)} L{fmt(cx + 44)},{fmt(cy + 40)} L{fmt(cx + 22)},{fmt(cy + 40)} Z'
    out += toned_shape(jeans, 'sky', sh_d=sh, clip_id='jeansclip')
    out += f'<rect x="{fmt(cx - 5)}" y="{fmt(cy - 36)}" width="38" height="9" rx="3" {ink(PAL["sky"][2], w=3)}/>'
    out += f'<path d="M{fmt(cx + 26)},{fmt(cy - 22)} L{fmt(cx + 26)},{fmt(cy - 12)}" {nofill_line(2.5, PAL["sky"][1])}/>'
    skirt = (f'M{fmt(cx - 24)},{fmt(cy - 12)} L{fmt(cx + 4)},{fmt(cy - 12)} L{fmt(cx + 16)},{fmt(cy + 26)} '
             f'Q{fmt(cx - 10)},{fmt(cy + 33)} {fmt(cx - 36)},{fmt(cy + 26)} Z')
    sh2 = f'M{fmt(cx - 6)},{fmt(cy - 16)} L{fmt(cx + 24)},{fmt(cy - 16)} L{fmt(cx + 24)},{fmt(cy + 40)} L{fmt(cx)},{fmt(cy + 40)} Z'
    out += toned_shape(skirt, 'pink', sh_d=sh2, clip_id='skclip')
    out += f'<rect x="{fmt(cx - 25)}" y="{fmt(cy - 16)}" width="30" height="8" rx="3" {ink(PAL["yellow"][0], w=3)}/>'
    for x in (-18, -10, -2):
        out += f'<path d="M{fmt(cx + x + 1)},{fmt(cy - 4)} L{fmt(cx + x * 1.45)},{fmt(cy + 24)}" {nofill_line(2.5, PAL["pink"][2])}/>'
    return out


def cat_hat(cx, cy, k):
    b, h, s = PAL['yellow']
    out = ''
    brim = f'M{fmt(cx - 38)},{fmt(cy + 12)} Q{fmt(cx)},{fmt(cy - 4)} {fmt(cx + 38)},{fmt(cy + 12)} Q{fmt(cx + 40)},{fmt(cy + 26)} {fmt(cx)},{fmt(cy + 26)} Q{fmt(cx - 40)},{fmt(cy + 26)} {fmt(cx - 38)},{fmt(cy + 12)} Z'
    out += f'<path d="{brim}" {ink(s)}/>'
    out += f'<path d="M{fmt(cx - 30)},{fmt(cy + 16)} Q{fmt(cx)},{fmt(cy + 4)} {fmt(cx + 30)},{fmt(cy + 16)}" {nofill_line(4, b)}/>'
    crown = f'M{fmt(cx - 22)},{fmt(cy + 12)} C{fmt(cx - 24)},{fmt(cy - 30)} {fmt(cx + 24)},{fmt(cy - 30)} {fmt(cx + 22)},{fmt(cy + 12)} Q{fmt(cx)},{fmt(cy + 18)} {fmt(cx - 22)},{fmt(cy + 12)} Z'
    hi = f'M{fmt(cx - 16)},{fmt(cy - 2)} C{fmt(cx - 16)},{fmt(cy - 16)} {fmt(cx - 6)},{fmt(cy - 20)} {fmt(cx - 2)},{fmt(cy - 20)} L{fmt(cx - 4)},{fmt(cy - 14)} C{fmt(cx - 8)},{fmt(cy - 12)} {fmt(cx - 10)},{fmt(cy - 6)} {fmt(cx - 10)},{fmt(cy - 2)} Z'
    out += toned_shape(crown, 'yellow', hi_d=hi, clip_id='hatclip')
    pb, ph, ps = PAL['pink']
    band = f'M{fmt(cx - 22.5)},{fmt(cy + 2)} Q{fmt(cx)},{fmt(cy + 9)} {fmt(cx + 22.5)},{fmt(cy + 2)} L{fmt(cx + 22)},{fmt(cy + 12)} Q{fmt(cx)},{fmt(cy + 18)} {fmt(cx - 22)},{fmt(cy + 12)} Z'
    out += f'<path d="{band}" {ink(pb)}/>'
    # flower
    fx, fy = cx + 14, cy + 6
    for i in range(5):
        a = math.radians(i * 72 - 90)
        out += f'<circle cx="{fmt(fx + 6 * math.cos(a))}" cy="{fmt(fy + 6 * math.sin(a))}" r="5" {ink("#ffffff", w=3)}/>'
    out += f'<circle cx="{fmt(fx)}" cy="{fmt(fy)}" r="4" fill="{b}" stroke="{INK}" stroke-width="3"/>'
    return out


def cat_necklace(cx, cy, k):
    out = ''
    # pearl chain as a U
    n = 13
    for i in range(n):
        t = i / (n - 1)
        a = math.radians(180 - 180 * t)
        x = cx + 30 * math.cos(a)
        y = cy - 22 + 34 * math.sin(a)
        if 5 <= i <= 7:
            continue
        out += f'<circle cx="{fmt(x)}" cy="{fmt(y)}" r="5.2" {ink("#ffffff", w=3)}/>'
        out += f'<circle cx="{fmt(x - 1.6)}" cy="{fmt(y - 1.6)}" r="1.6" fill="{PAL["lilac"][1]}"/>'
    # heart pendant
    d = heart_path(cx, cy + 18, 13)
    sh = f'M{fmt(cx + 2)},{fmt(cy)} L{fmt(cx + 30)},{fmt(cy)} L{fmt(cx + 30)},{fmt(cy + 40)} L{fmt(cx + 2)},{fmt(cy + 40)} Z'
    out += toned_shape(d, 'rose', sh_d=sh, clip_id='neckclip')
    out += f'<ellipse cx="{fmt(cx - 6)}" cy="{fmt(cy + 12)}" rx="3" ry="4" fill="#ffffff" opacity="0.9"/>'
    out += f'<circle cx="{fmt(cx)}" cy="{fmt(cy + 4)}" r="4" {ink(PAL["gold"][0], w=3)}/>'
    return out


def cat_earrings(cx, cy, k):
    out = ''
    for dx, col in ((-15, 'sky'), (15, 'sky')):
        x = cx + dx
        out += f'<path d="M{fmt(x - 7)},{fmt(cy - 22)} A8,8 0 1 1 {fmt(x)},{fmt(cy - 12)}" {nofill_line(4 + 6, INK)}/>'
        out += f'<path d="M{fmt(x - 7)},{fmt(cy - 22)} A8,8 0 1 1 {fmt(x)},{fmt(cy - 12)}" {nofill_line(4, PAL["gold"][0])}/>'
        out += f'<circle cx="{fmt(x)}" cy="{fmt(cy - 9)}" r="5" {ink(PAL["gold"][0], w=3)}/>'
        drop = f'M{fmt(x)},{fmt(cy - 4)} C{fmt(x + 14)},{fmt(cy + 10)} {fmt(x + 12)},{fmt(cy + 30)} {fmt(x)},{fmt(cy + 30)} C{fmt(x - 12)},{fmt(cy + 30)} {fmt(x - 14)},{fmt(cy + 10)} {fmt(x)},{fmt(cy - 4)} Z'
        sh = f'M{fmt(x + 1)},{fmt(cy - 10)} L{fmt(x + 20)},{fmt(cy - 10)} L{fmt(x + 20)},{fmt(cy + 40)} L{fmt(x + 1)},{fmt(cy + 40)} Z'
        out += toned_shape(drop, col, sh_d=sh, clip_id=f'ear{dx + 50}')
        out += f'<ellipse cx="{fmt(x - 4)}" cy="{fmt(cy + 14)}" rx="2.6" ry="4.5" fill="#ffffff"/>'
    return out


def cat_bag(cx, cy, k):
    out = ''
    handle = f'M{fmt(cx - 16)},{fmt(cy - 8)} C{fmt(cx - 16)},{fmt(cy - 38)} {fmt(cx + 16)},{fmt(cy - 38)} {fmt(cx + 16)},{fmt(cy - 8)}'
    out += f'<path d="{handle}" {nofill_line(7 + 8, INK)}/><path d="{handle}" {nofill_line(7, PAL["lilac"][2])}/>'
    body = f'M{fmt(cx - 30)},{fmt(cy - 6)} L{fmt(cx + 30)},{fmt(cy - 6)} Q{fmt(cx + 36)},{fmt(cy + 30)} {fmt(cx + 24)},{fmt(cy + 30)} L{fmt(cx - 24)},{fmt(cy + 30)} Q{fmt(cx - 36)},{fmt(cy + 30)} {fmt(cx - 30)},{fmt(cy - 6)} Z'
    sh = f'M{fmt(cx - 40)},{fmt(cy + 20)} L{fmt(cx + 40)},{fmt(cy + 20)} L{fmt(cx + 40)},{fmt(cy + 40)} L{fmt(cx - 40)},{fmt(cy + 40)} Z'
    out += toned_shape(body, 'lilac', sh_d=sh, clip_id='bagclip')
    flap = f'M{fmt(cx - 30)},{fmt(cy - 6)} L{fmt(cx + 30)},{fmt(cy - 6)} L{fmt(cx + 26)},{fmt(cy + 6)} Q{fmt(cx)},{fmt(cy + 18)} {fmt(cx - 26)},{fmt(cy + 6)} Z'
    out += f'<path d="{flap}" {ink(PAL["lilac"][1])}/>'
    out += f'<path d="{heart_path(cx, cy + 11, 6.5)}" {ink(PAL["pink"][0], w=3)}/>'
    return out


def cat_pants(cx, cy, k):
    """Tights and leggings: a pair of striped tights."""
    out = ''
    legs = (f'M{fmt(cx - 22)},{fmt(cy - 34)} L{fmt(cx + 22)},{fmt(cy - 34)} L{fmt(cx + 21)},{fmt(cy - 20)} '
            f'L{fmt(cx + 15)},{fmt(cy + 22)} Q{fmt(cx + 30)},{fmt(cy + 24)} {fmt(cx + 30)},{fmt(cy + 31)} '
            f'Q{fmt(cx + 30)},{fmt(cy + 36)} {fmt(cx + 20)},{fmt(cy + 36)} L{fmt(cx + 5)},{fmt(cy + 35)} '
            f'L{fmt(cx + 3)},{fmt(cy - 12)} L{fmt(cx - 3)},{fmt(cy - 12)} L{fmt(cx - 5)},{fmt(cy + 35)} '
            f'L{fmt(cx - 20)},{fmt(cy + 36)} Q{fmt(cx - 30)},{fmt(cy + 36)} {fmt(cx - 30)},{fmt(cy + 31)} '
            f'Q{fmt(cx - 30)},{fmt(cy + 24)} {fmt(cx - 15)},{fmt(cy + 22)} L{fmt(cx - 21)},{fmt(cy - 20)} Z')
    out += f'<clipPath id="tightclip"><path d="{legs}"/></clipPath><path d="{legs}" fill="#ffffff"/>'
    out += '<g clip-path="url(#tightclip)">'
    for i in range(8):
        y = cy - 30 + i * 9
        out += f'<rect x="{fmt(cx - 40)}" y="{fmt(y)}" width="80" height="4.6" fill="{PAL["pink"][0]}"/>'
    out += f'<rect x="{fmt(cx + 6)}" y="{fmt(cy - 40)}" width="40" height="80" fill="{PAL["pink"][2]}" opacity="0.25"/>'
    out += '</g>' + f'<path d="{legs}" {ink("none")}/>'
    out += f'<rect x="{fmt(cx - 23)}" y="{fmt(cy - 36)}" width="46" height="8" rx="3" {ink(PAL["lilac"][0], w=3)}/>'
    return out


def cat_shoes(cx, cy, k):
    """A party pump, toe to the left."""
    b, h, s = PAL['rose']
    def P(x, y):
        return f'{fmt(cx + x)},{fmt(cy + y)}'
    heel = f'M{P(18, 8)} L{P(31, 8)} L{P(29, 33)} L{P(23, 33)} Z'
    out = f'<path d="{heel}" {ink(s)}/>'
    shoe = (f'M{P(-37, 18)} C{P(-39, 6)} {P(-28, 0)} {P(-16, -2)} Q{P(-4, -4)} {P(2, 0)} '
            f'Q{P(14, 8)} {P(26, -16)} Q{P(36, -20)} {P(36, -8)} Q{P(37, 4)} {P(31, 12)} '
            f'Q{P(12, 10)} {P(-4, 22)} Q{P(-22, 27)} {P(-37, 18)} Z')
    hi = f'M{P(-33, 10)} Q{P(-30, 2)} {P(-18, 1)} L{P(-20, 6)} Q{P(-28, 8)} {P(-29, 13)} Z'
    sh = f'M{P(-40, 15)} Q{P(-10, 18)} {P(34, 4)} L{P(40, 30)} L{P(-40, 30)} Z'
    out += toned_shape(shoe, 'rose', hi_d=hi, sh_d=sh, clip_id='shoeclip')
    # inside of the shoe
    out += f'<path d="M{P(2, 0)} Q{P(14, 8)} {P(26, -16)} Q{P(20, -4)} {P(2, 0)} Z" fill="{s}" stroke="{INK}" stroke-width="3" stroke-linejoin="round"/>'
    # bow on the toe
    bx, by = -12, -1
    yb = PAL['yellow'][0]
    out += f'<path d="M{P(bx, by)} L{P(bx - 10, by - 8)} L{P(bx - 10, by + 7)} Z" {ink(yb, w=3)}/>'
    out += f'<path d="M{P(bx, by)} L{P(bx + 10, by - 8)} L{P(bx + 10, by + 7)} Z" {ink(yb, w=3)}/>'
    out += f'<circle cx="{fmt(cx + bx)}" cy="{fmt(cy + by)}" r="3.5" fill="{PAL["orange"][0]}" stroke="{INK}" stroke-width="3"/>'
    return out


# ---------------------------------------------------------------- building

# Every button picture is trimmed to what it draws, and small enough that the
# game's rows and corners keep a gap between any two boxes even while one pops
# (x 1.1). The screen squeezes pictures sideways on phones (down to 0.62 of
# their width at 9:19.5), so the discs are drawn a little wider than tall:
# that keeps them 70 points wide there and near-round on most phones.
BUTTON_W, BUTTON_H = 116, 100


def round_button(name, pal, icon, W=BUTTON_W, H=BUTTON_H, face=None, icon_scale=1.0):
    r = (H - 4) / 2.12          # outline top to drop-shadow bottom fills H
    cx, cy = W / 2, r + 3
    sx = (W - 2) / (2 * r + 4)  # the disc's stretch to fill W
    k = r / 53 * icon_scale     # icons are drawn for a disc of radius 53
    disc = button_disc(cx, cy, r, pal, face=face)
    body = (f'<g transform="translate({fmt(cx)} 0) scale({sx:.4f} 1) translate({fmt(-cx)} 0)">{disc}</g>'
            f'<g transform="translate({fmt(cx)} {fmt(cy - r * 0.04)}) scale({k:.4f}) '
            f'translate({fmt(-cx)} {fmt(-(cy - r * 0.04))})">{icon(cx, cy - r * 0.04, 1.0)}</g>')
    return name, svg(W, H, body)


def pill_button(name, pal, up, W=118, H=72):
    w = W - 6
    h = (H - 6) / 1.1
    cx, cy = W / 2, 2 + h / 2
    body = pill_disc(cx, cy, w, h, pal) + icon_chevron(cx, cy - 3, 0.9, up)
    return name, svg(W, H, body)


def all_buttons():
    out = []
    out.append(round_button('mainscreen_play_btn', 'pink', icon_play, W=200, H=200))
    out.append(round_button('more', 'lilac', icon_more))
    out.append(round_button('star', 'sky', icon_star))
    out.append(round_button('back', 'coral', icon_back))
    out.append(round_button('next_btn', 'yellow', lambda x, y, k: icon_arrow(x, y, k, 1)))
    out.append(round_button('prev_btn', 'yellow', lambda x, y, k: icon_arrow(x, y, k, -1)))
    out.append(round_button('right', 'green', icon_tick))
    out.append(round_button('camera', 'sky', icon_camera))
    out.append(round_button('share', 'orange', icon_share))
    out.append(round_button('home', 'pink', icon_home))
    out.append(round_button('music_on', 'lilac', icon_music_on))
    out.append(round_button('music_off', 'lilac', icon_music_off))
    out.append(round_button('Refresh', 'mint', icon_refresh))
    out.append(pill_button('dressup_up', 'yellow', True))
    out.append(pill_button('dressup_down', 'yellow', False))
    cats = [('dressup_hairstyles_btn', cat_hair), ('dressup_dress_btn', cat_dress),
            ('dressup_top_03', cat_coat), ('DressupBtb_Topbottom_04', cat_topskirt),
            ('dressup_capBtn', cat_hat), ('dressup_necklace_btn', cat_necklace),
            ('dressup_erring', cat_earrings), ('dressup_bag_btn', cat_bag),
            ('dressup_bottomBtn_04', cat_pants), ('dressup_shoes_btn', cat_shoes)]
    for name, fn in cats:
        out.append(round_button(name, 'pink', fn, face='cream', icon_scale=1.08))
    return out
