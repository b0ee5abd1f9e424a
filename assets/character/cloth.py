"""Building blocks for garments: bodices, skirts, sleeves, prints."""
import math
import random
from geom import *
from body import pants_pts, pants_path, torso_side


def neck_pts(neck):
    if neck == 'round':
        return [(CX, 701), (384, 705), (392, 718, 's')]
    if neck == 'v':
        return [(CX, 668, 's'), (384, 694), (392, 719, 's')]
    if neck == 'square':
        return [(CX, 688), (392, 688, 's'), (396, 718, 's')]
    if neck == 'high':
        return [(CX, 716), (384, 718), (389, 731, 's')]
    if neck == 'sweet':
        return [(CX, 684, 's'), (383, 697), (394, 697), (398, 716, 's')]
    if neck == 'boat':
        return [(CX, 708), (395, 714), (402, 721, 's')]
    raise ValueError(neck)


def bodice_pts(neck='round', ease=3.0, hem=545, hem_flare=0.0):
    pts = neck_pts(neck)
    pts += [(410, 716 + ease * 0.3), (428, 708 + ease * 0.3), (436 + ease, 692),
            (433 + ease, 664), (torso_side(630, ease), 630), (torso_side(590, ease), 590)]
    for y in (545, 505, 470, 440):
        if y > hem + 1:
            pts.append((torso_side(y, ease), y))
    pts.append((torso_side(hem, ease) + hem_flare, hem, 's'))
    pts.append((CX, hem - 2))
    return pts


def bodice(neck='round', ease=3.0, hem=545, hem_flare=0.0):
    return sym(bodice_pts(neck, ease, hem, hem_flare))


def strap_bodice(top=694, ease=3.0, hem=545, strap=(394, 418)):
    """Sleeveless bodice with shoulder straps (covers the vest straps)."""
    a, b = strap
    pts = [(CX, top), (a - 6, top + 3), (a, top + 7, 's'), (a + 1, 719, 's'), (b, 717, 's'),
           (b + 2, 700), (432 + ease, 672, 's'), (torso_side(630, ease), 630), (torso_side(590, ease), 590)]
    for y in (505, 470):
        if y > hem + 1:
            pts.append((torso_side(y, ease), y))
    pts += [(torso_side(hem, ease), hem, 's'), (CX, hem - 2)]
    return sym(pts)


def skirt_pts(top=552, hem=300, hw_top=None, hw_hem=100, p=1.0, wave=0, amp=4, curve=8,
              sharp_hem=True):
    if hw_top is None:
        hw_top = torso_hw(top) + 4
    pts = [(CX, top), (CX + hw_top, top, 's')]
    n = 5
    for k in range(1, n):
        t = k / n
        y = top + (hem - top) * t
        pts.append((CX + hw_top + (hw_hem - hw_top) * (t ** p), y))
    pts.append((CX + hw_hem, hem, 's' if sharp_hem else ''))
    if wave:
        m = wave * 2
        for k in range(1, m):
            t = k / m
            x = CX + hw_hem * (1 - t)
            yc = hem - curve * math.sin(t * math.pi / 2)
            yy = yc - (amp if k % 2 else 0) + (amp / 2)
            pts.append((x, yy, '' if k % 2 else 's'))
        pts.append((CX, hem - curve - (amp if m % 2 else 0) + amp / 2, '' if m % 2 else 's'))
    else:
        pts.append((CX + hw_hem * 0.5, hem - curve * 0.8))
        pts.append((CX, hem - curve))
    pts = [p if len(p) == 3 and p[2] else (p[0], p[1]) for p in pts]
    return pts


def skirt(**kw):
    return sym(skirt_pts(**kw), 0.17)


def sleeve(side, end=505, ease=5.0, flare=0.0, top=708):
    sp = cut_spine(arm(side), top, end)
    sp = [(x, y, w + flare * ((top - y) / (top - end)) ** 2 * 2) for x, y, w in sp]
    return tube(sp, ease)


def puff(side, r=1.0):
    s = 1 if side == 'R' else -1
    x, y = CX + 60 * s, 676
    pts = [(x - 14 * s, 712), (x + 6 * s, 716), (x + 22 * s, 700), (x + 26 * s, 676),
           (x + 22 * s, 652), (x + 6 * s, 642), (x - 10 * s, 648), (x - 16 * s, 668)]
    pts = [(x + (px - x) * r, y + (py - y) * r) for px, py in pts]
    return smooth(pts)


def sleeve_cuff(side, y, ease=6.0, h=12):
    x, w = spine_at(arm(side), y)
    hw = w / 2 + ease
    return smooth([(x - hw, y + h / 2), (x + hw, y + h / 2, ''), (x + hw + 1, y - h / 2),
                   (x - hw - 1, y - h / 2)], True, 0.12)


def folds(d, lines, col, lw=3):
    for l in lines:
        d.line(l, col, lw)


def dots(box, r, col, step=22, seed=1, jitter=0.0):
    x0, y0, x1, y1 = box
    out = []
    rnd = random.Random(seed)
    j = 0
    y = y0
    while y < y1:
        x = x0 + (step / 2 if j % 2 else 0)
        while x < x1:
            dx = rnd.uniform(-jitter, jitter)
            dy = rnd.uniform(-jitter, jitter)
            out.append('<path d="%s" fill="%s"/>' % (circle(x + dx, y + dy, r), col))
            x += step
        y += step * 0.8
        j += 1
    return ''.join(out)


def stripes_h(box, h, col, gap):
    x0, y0, x1, y1 = box
    out = []
    y = y0
    while y < y1:
        out.append('<rect x="%s" y="%s" width="%s" height="%s" fill="%s"/>' % (f(x0), f(y), f(x1 - x0), f(h), col))
        y += h + gap
    return ''.join(out)


def stripes_v(box, w, col, gap):
    x0, y0, x1, y1 = box
    out = []
    x = x0
    while x < x1:
        out.append('<rect x="%s" y="%s" width="%s" height="%s" fill="%s"/>' % (f(x), f(y0), f(w), f(y1 - y0), col))
        x += w + gap
    return ''.join(out)


def star_pts(x, y, r1, r2, n=5, rot=0):
    pts = []
    for k in range(n * 2):
        a = math.pi / 2 + rot + k * math.pi / n
        r = r1 if k % 2 == 0 else r2
        pts.append((x + r * math.cos(a), y + r * math.sin(a)))
    return pts


def star(x, y, r1, r2=None, rot=0):
    return smooth([p + ('s',) for p in star_pts(x, y, r1, r2 or r1 * 0.45, 5, rot)], True)


def heart(x, y, s):
    """Heart with its point at the bottom, centred near (x, y)."""
    pts = [(x, y - s * 0.95, 's'), (x + s * 0.75, y - s * 0.15), (x + s * 0.9, y + s * 0.45),
           (x + s * 0.5, y + s * 0.85), (x + s * 0.12, y + s * 0.65), (x, y + s * 0.45, 's'),
           (x - s * 0.12, y + s * 0.65), (x - s * 0.5, y + s * 0.85), (x - s * 0.9, y + s * 0.45),
           (x - s * 0.75, y - s * 0.15)]
    return smooth(pts, True, 0.17)


def flower(x, y, r, n=5, rot=0):
    """Round-petalled flower outline."""
    pts = []
    for k in range(n):
        a = rot + math.pi / 2 + k * 2 * math.pi / n
        pts.append((x + r * 0.5 * math.cos(a), y + r * 0.5 * math.sin(a)))
    pr = r * 0.5 * math.sin(math.pi / n) * 1.25
    s = 'M%s %s' % (f(pts[0][0]), f(pts[0][1]))
    for k in range(1, n + 1):
        p = pts[k % n]
        s += ' A%s %s 0 1 1 %s %s' % (f(pr), f(pr), f(p[0]), f(p[1]))
    return s + 'Z'


def bow(d, x, y, s, col, tails=True):
    c = tones(col) if isinstance(col, str) else col
    if tails:
        d.shape(smooth([(x - 2 * s, y - 2 * s), (x - 9 * s, y - 16 * s), (x - 4 * s, y - 15 * s, 's'),
                        (x - 1 * s, y - 18 * s, 's'), (x + 3 * s, y - 3 * s)], True), c, hi=(-2, 2), sh=(4, -4))
        d.shape(smooth([(x + 2 * s, y - 2 * s), (x + 9 * s, y - 16 * s), (x + 4 * s, y - 15 * s, 's'),
                        (x + 1 * s, y - 18 * s, 's'), (x - 3 * s, y - 3 * s)], True), c, hi=(-2, 2), sh=(4, -4))
    for sg in (-1, 1):
        d.shape(smooth([(x, y + 1 * s, 's'), (x + 9 * sg * s, y + 8 * s), (x + 14 * sg * s, y + 5 * s),
                        (x + 14 * sg * s, y - 5 * s), (x + 9 * sg * s, y - 7 * s), (x, y - 1 * s, 's')], True, 0.2),
                c, hi=(-2, 2), sh=(4, -4))
    d.shape(ellipse(x, y, 4 * s, 5 * s), c, hi=(-1, 1), sh=(2, -2))
