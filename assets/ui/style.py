"""Shared drawing kit for Twirl & Twinkle's interface art.

Everything is drawn 1:1 in output pixels, so every outline stays exactly
4 px wide, in the same soft plum ink, with round joins.
"""
import math
import random

INK = '#3b2a3a'
LINE = 4

# base, highlight, shadow
PAL = {
    'pink':   ('#ff8cc0', '#ffc4de', '#e35d9d'),
    'rose':   ('#ff6f9f', '#ffb0c9', '#d9487c'),
    'lilac':  ('#b89af2', '#dccbff', '#8d6bd3'),
    'mint':   ('#6fdcb8', '#b8f4df', '#40b893'),
    'yellow': ('#ffd452', '#fff0a3', '#f0a52b'),
    'sky':    ('#72c3ff', '#bfe4ff', '#4496dd'),
    'green':  ('#7bd655', '#c1f19f', '#4ead36'),
    'orange': ('#ffa552', '#ffd09c', '#e87d2c'),
    'coral':  ('#ff7d74', '#ffbcb2', '#e0535a'),
    'cream':  ('#fff7ee', '#ffffff', '#f2dcd6'),
    'white':  ('#ffffff', '#ffffff', '#e8dcef'),
    'gold':   ('#ffc94a', '#fff1a6', '#e39a23'),
    'skin':   ('#ffd9c2', '#ffeadc', '#f3b89c'),
    'brown':  ('#b9784a', '#d9a173', '#8e5533'),
    'blond':  ('#ffcf5c', '#ffe9a6', '#e7a43a'),
    'plum':   ('#8a5a9e', '#b389c4', '#65407a'),
    'wood':   ('#f1b98a', '#fbd7b5', '#d4926a'),
}


def ink(fill, extra='', w=LINE):
    """Attributes for an outlined filled shape."""
    return (f'fill="{fill}" stroke="{INK}" stroke-width="{w}" '
            f'stroke-linejoin="round" stroke-linecap="round" {extra}')


def nofill_line(w=LINE, col=INK, extra=''):
    return (f'fill="none" stroke="{col}" stroke-width="{w}" '
            f'stroke-linejoin="round" stroke-linecap="round" {extra}')


def svg(w, h, body, defs=''):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" '
            f'xmlns:xlink="http://www.w3.org/1999/xlink" '
            f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            f'<defs>{defs}</defs>\n{body}\n</svg>\n')


def fmt(v):
    return f'{v:.2f}'.rstrip('0').rstrip('.')


def pts(seq):
    return ' '.join(f'{fmt(x)},{fmt(y)}' for x, y in seq)


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    out = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def round_star_path(cx, cy, r_out, r_in, n=5, rot=-90, soft=0.18):
    """Star with softly rounded tips (quadratic corners)."""
    p = star_points(cx, cy, r_out, r_in, n, rot)
    m = len(p)
    d = []
    for i in range(m):
        a, b, c = p[i - 1], p[i], p[(i + 1) % m]
        s = soft if i % 2 == 0 else soft * 0.6
        p1 = (b[0] + (a[0] - b[0]) * s, b[1] + (a[1] - b[1]) * s)
        p2 = (b[0] + (c[0] - b[0]) * s, b[1] + (c[1] - b[1]) * s)
        d.append(('M' if i == 0 else 'L') + f'{fmt(p1[0])},{fmt(p1[1])}')
        d.append(f'Q{fmt(b[0])},{fmt(b[1])} {fmt(p2[0])},{fmt(p2[1])}')
    return ' '.join(d) + ' Z'


def twinkle_path(cx, cy, r, thin=0.28):
    """Four-point twinkle with concave sides."""
    k = r * thin
    return (f'M{fmt(cx)},{fmt(cy - r)} Q{fmt(cx + k * 0.35)},{fmt(cy - k * 0.35)} '
            f'{fmt(cx + r)},{fmt(cy)} Q{fmt(cx + k * 0.35)},{fmt(cy + k * 0.35)} '
            f'{fmt(cx)},{fmt(cy + r)} Q{fmt(cx - k * 0.35)},{fmt(cy + k * 0.35)} '
            f'{fmt(cx - r)},{fmt(cy)} Q{fmt(cx - k * 0.35)},{fmt(cy - k * 0.35)} '
            f'{fmt(cx)},{fmt(cy - r)} Z')


def heart_path(cx, cy, s):
    """Heart about 2s wide, centred."""
    return (f'M{fmt(cx)},{fmt(cy + s * 0.95)} '
            f'C{fmt(cx - s * 1.45)},{fmt(cy + s * 0.05)} {fmt(cx - s * 1.0)},{fmt(cy - s * 1.15)} '
            f'{fmt(cx)},{fmt(cy - s * 0.45)} '
            f'C{fmt(cx + s * 1.0)},{fmt(cy - s * 1.15)} {fmt(cx + s * 1.45)},{fmt(cy + s * 0.05)} '
            f'{fmt(cx)},{fmt(cy + s * 0.95)} Z')


def outlined_stroke(d, w, col='#ffffff', extra=''):
    """A thick stroked path with a 4 px ink rim (ink stroke under a colour stroke)."""
    return (f'<path d="{d}" {nofill_line(w + 2 * LINE, INK)} {extra}/>'
            f'<path d="{d}" {nofill_line(w, col)} {extra}/>')


# ---------------------------------------------------------------- buttons

def button_disc(cx, cy, r, pal, face=None):
    """The glossy disc every button is built on.

    Ink ring, a shadow-tone rim that is thicker at the bottom, the face,
    and one glossy highlight across the top."""
    base, hi, sh = PAL[pal]
    fb = PAL[face][0] if face else base
    fh = PAL[face][1] if face else hi
    out = []
    # soft drop shadow
    out.append(f'<ellipse cx="{fmt(cx)}" cy="{fmt(cy + r * 0.12)}" rx="{fmt(r + 1)}" '
               f'ry="{fmt(r + 1)}" fill="{INK}" opacity="0.28"/>')
    out.append(f'<circle cx="{fmt(cx)}" cy="{fmt(cy)}" r="{fmt(r)}" {ink(sh)}/>')
    if face:
        # coloured ring around a light face
        out.append(f'<circle cx="{fmt(cx)}" cy="{fmt(cy - r * 0.05)}" r="{fmt(r * 0.9)}" fill="{base}"/>')
        out.append(f'<path d="M{fmt(cx - r * 0.86)},{fmt(cy - r * 0.2)} A{fmt(r * 0.86)},{fmt(r * 0.86)} 0 0 1 '
                   f'{fmt(cx + r * 0.86)},{fmt(cy - r * 0.2)}" {nofill_line(r * 0.09, hi)} opacity="0.9"/>')
        out.append(f'<circle cx="{fmt(cx)}" cy="{fmt(cy - r * 0.04)}" r="{fmt(r * 0.8)}" fill="{fb}"/>')
        out.append(f'<path d="M{fmt(cx - r * 0.8)},{fmt(cy - r * 0.04)} A{fmt(r * 0.8)},{fmt(r * 0.8)} 0 0 0 '
                   f'{fmt(cx + r * 0.8)},{fmt(cy - r * 0.04)} A{fmt(r * 0.86)},{fmt(r * 0.66)} 0 0 1 '
                   f'{fmt(cx - r * 0.8)},{fmt(cy - r * 0.04)} Z" fill="{PAL[face][2]}" opacity="0.55"/>')
        out.append(f'<circle cx="{fmt(cx)}" cy="{fmt(cy - r * 0.04)}" r="{fmt(r * 0.8)}" {ink("none")}/>')
    else:
        out.append(f'<circle cx="{fmt(cx)}" cy="{fmt(cy - r * 0.07)}" r="{fmt(r * 0.86)}" fill="{base}"/>')
    # gloss
    out.append(f'<path d="M{fmt(cx - r * 0.62)},{fmt(cy - r * 0.28)} '
               f'C{fmt(cx - r * 0.6)},{fmt(cy - r * 0.78)} {fmt(cx + r * 0.6)},{fmt(cy - r * 0.78)} '
               f'{fmt(cx + r * 0.62)},{fmt(cy - r * 0.28)} '
               f'C{fmt(cx + r * 0.3)},{fmt(cy - r * 0.42)} {fmt(cx - r * 0.3)},{fmt(cy - r * 0.42)} '
               f'{fmt(cx - r * 0.62)},{fmt(cy - r * 0.28)} Z" fill="#ffffff" opacity="{0.55 if face else 0.42}"/>')
    if not face:
        out.append(f'<ellipse cx="{fmt(cx - r * 0.52)}" cy="{fmt(cy - r * 0.05)}" rx="{fmt(r * 0.07)}" '
                   f'ry="{fmt(r * 0.12)}" fill="#ffffff" opacity="0.6" transform="rotate(20 {fmt(cx - r * 0.52)} {fmt(cy - r * 0.05)})"/>')
    return ''.join(out)


def pill_disc(cx, cy, w, h, pal):
    base, hi, sh = PAL[pal]
    r = h / 2
    x0, y0 = cx - w / 2, cy - h / 2
    out = [f'<rect x="{fmt(x0)}" y="{fmt(y0 + h * 0.1)}" width="{fmt(w)}" height="{fmt(h)}" rx="{fmt(r)}" fill="{INK}" opacity="0.28"/>',
           f'<rect x="{fmt(x0)}" y="{fmt(y0)}" width="{fmt(w)}" height="{fmt(h)}" rx="{fmt(r)}" {ink(sh)}/>',
           f'<rect x="{fmt(x0 + 5)}" y="{fmt(y0 + 3)}" width="{fmt(w - 10)}" height="{fmt(h - 13)}" rx="{fmt(r - 6)}" fill="{base}"/>',
           f'<rect x="{fmt(x0 + 14)}" y="{fmt(y0 + 8)}" width="{fmt(w - 28)}" height="{fmt(h * 0.26)}" rx="{fmt(h * 0.13)}" fill="#ffffff" opacity="0.45"/>']
    return ''.join(out)


def sparkle_field(rng, n, x0, y0, x1, y1, rmin, rmax, col='#ffffff', op=(0.35, 0.8), avoid=None):
    out = []
    tries = 0
    while len(out) < n and tries < n * 40:
        tries += 1
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        if avoid and any(ax0 < x < ax1 and ay0 < y < ay1 for ax0, ay0, ax1, ay1 in avoid):
            continue
        r = rng.uniform(rmin, rmax)
        o = rng.uniform(*op)
        if rng.random() < 0.6:
            out.append(f'<path d="{twinkle_path(x, y, r)}" fill="{col}" opacity="{o:.2f}"/>')
        else:
            out.append(f'<circle cx="{fmt(x)}" cy="{fmt(y)}" r="{fmt(r * 0.25)}" fill="{col}" opacity="{o:.2f}"/>')
    return ''.join(out)
