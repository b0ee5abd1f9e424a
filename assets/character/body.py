"""The studio body, the hands and the six face layers."""
import math
from geom import *

VEST = '#f3ecfb'
SHORTS = '#a9c8f2'


def pants_pts(ease, hem_y, flare=0.0, waist_y=548, rise=0.0):
    """Right half (axis -> crotch) of anything worn on the legs: the shared
    cut for shorts, leggings, trousers.  flare widens towards the hem."""
    pts = [(CX, waist_y + rise)]
    for y in (waist_y, 505, 470):
        if y <= waist_y:
            pts.append((CX + torso_hw(y) + ease, y))
    top = 440
    ys = [y for y in (440, 400, 320, 250, 175, 120, 86) if y > hem_y + 6]
    span = max(top - hem_y, 1)
    for y in ys:
        x, w = spine_at(LEG_R, y)
        t = (top - y) / span
        pts.append((x + w / 2 + ease + flare * t * t, y))
    x, w = spine_at(LEG_R, hem_y)
    xo = x + w / 2 + ease + flare
    xi = x - w / 2 - ease - flare * 0.5
    pts.append((xo, hem_y, 's'))
    if hem_y > 360:
        pts.append(((CX + 2 + xo) / 2, hem_y - 3))
        pts.append((CX + 2, hem_y, 's'))
        pts.append((CX, hem_y + 10, 's'))
        return pts
    xi = max(x - w / 2 - ease, CX + 3)
    pts.append(((xi + xo) / 2, hem_y - 3))
    pts.append((xi, hem_y, 's'))
    # climb the inner leg; the two legs stay apart right up to the crotch
    for y in (120, 175, 250, 320):
        if y <= hem_y + 6:
            continue
        x, w = spine_at(LEG_R, y)
        pts.append((max(x - w / 2 - ease, CX + 3), y))
    pts.append((CX + 3, 380))
    pts.append((CX, 404, 's'))
    return pts


def pants_path(ease, hem_y, flare=0.0, waist_y=548, rise=0.0):
    return sym(pants_pts(ease, hem_y, flare, waist_y, rise))


def torso_side(y, ease):
    return CX + torso_hw(y) + ease


def arm_path(side, y0=700, y1=None, ease=0.0):
    sp = arm(side)
    if y1 is None:
        return tube(sp, ease)
    return tube(cut_spine(sp, y0, y1), ease)


def foot_path(side, grow=0.0):
    cx = FOOT_R[0] if side == 'R' else FOOT_L[0]
    g = grow
    pts = [(cx - 14 - g, 92), (cx + 14 + g, 92), (cx + 19 + g, 60),
           (cx + 18 + g, 40), (cx + 7, 33 - g), (cx - 7, 33 - g), (cx - 18 - g, 40),
           (cx - 19 - g, 60)]
    if side == 'L':
        pts = [(2 * cx - x, y) for x, y in pts]
    return smooth(pts)


def hand_path(side):
    hx, hy = HAND_R if side == 'R' else HAND_L
    s = 1 if side == 'R' else -1
    pts = [(hx - 11 * s, 504), (hx + 11 * s, 504), (hx + 15 * s, 484), (hx + 14 * s, 462),
           (hx + 5 * s, 449), (hx - 7 * s, 450), (hx - 14 * s, 462), (hx - 15 * s, 482)]
    return smooth(pts)


def thumb_path(side):
    hx, hy = HAND_R if side == 'R' else HAND_L
    s = 1 if side == 'R' else -1
    return ellipse(hx - 11 * s, 474, 7, 10, -12 * s)


def draw_skin_hands(d, skin):
    for side in 'LR':
        d.shape(hand_path(side), skin)
        d.shape(thumb_path(side), skin)
        hx, hy = HAND_R if side == 'R' else HAND_L
        d.line('M%s 462 L%s 470' % (f(hx + 1), f(hx + 1)), skin[2], 3)
        d.line('M%s 462 L%s 469' % (f(hx + 6 * (1 if side == 'R' else -1)),
                                   f(hx + 6 * (1 if side == 'R' else -1))), skin[2], 3)


GLOVE = ('#fffbf7', '#ffffff', '#e9dcea')
CUFF = tones('#ff9fc0')


def draw_gloves(d):
    """Little white party gloves with a pink frilled cuff."""
    for side in 'LR':
        hx, hy = HAND_R if side == 'R' else HAND_L
        s = 1 if side == 'R' else -1
        d.shape(hand_path(side), GLOVE)
        d.shape(thumb_path(side), GLOVE)
        d.line('M%s 458 L%s 470' % (f(hx + 1 * s), f(hx + 1 * s)), GLOVE[2], 3)
        d.line('M%s 459 L%s 469' % (f(hx + 7 * s), f(hx + 7 * s)), GLOVE[2], 3)
        # frilled cuff
        pts = []
        for i in range(9):
            t = i / 8.0
            pts.append((hx - 18 + 36 * t, 496 - (3 if i % 2 else 0)))
        path = smooth([(hx - 18, 514), (hx - 19, 498, 's')] + pts[1:-1] +
                      [(hx + 19, 498, 's'), (hx + 18, 514)], True, 0.12)
        d.shape(path, CUFF, hi=(-3, 3), sh=(5, -5))
        d.fill(circle(hx, 506, 2.8), '#ffffff')


# What makes each of the three girls herself, inside what the body picture can
# carry (the face layers and the hair lie on top): the line of the cheeks and
# chin, the nose, freckles, a cheekbone shine.
# Right half of the head from the temple (y 826) down to the chin.
JAWS = {
    'oval': [(435, 826), (429, 797), (416, 770), (397, 752), (373, 745)],
    'round': [(437, 826), (434, 796), (424, 769), (403, 751), (373, 746)],
    'heart': [(435, 826), (429, 797), (416, 770), (398, 753), (373, 740)],
}
CHARACTERS = {
    'main': dict(jaw='oval', nose='button', freckles=False, shine=False, mole=True),
    'black': dict(jaw='round', nose='wide', freckles=False, shine=True, mole=False),
    'white': dict(jaw='heart', nose='small', freckles=True, shine=False, mole=False),
}


def head_half(jaw):
    return HEAD_HALF[:4] + JAWS[jaw]


def draw_face_marks(d, skin, who):
    c = CHARACTERS[who]
    if c['nose'] == 'wide':
        d.line('M364 809 Q368 803 373 806 Q378 803 382 809', skin[2], 3.5)
    elif c['nose'] == 'small':
        d.line('M369 807 Q373 803 377 807', skin[2], 3)
    else:
        d.line('M367 808 Q373 802 379 808', skin[2], 3.5)
    if c['freckles']:
        for x, y, r in ((349, 810, 2.4), (357, 815, 2.0), (342, 816, 2.0), (362, 808, 1.8), (351, 821, 1.7),
                        (397, 810, 2.4), (389, 815, 2.0), (404, 816, 2.0), (384, 808, 1.8), (395, 821, 1.7)):
            d.fill(circle(x, y, r), '#b8744c', 0.85)
    if c['shine']:
        for x, s in ((338, -1), (408, 1)):
            d.fill(ellipse(x, 812, 9, 4, -20 * s), skin[1], 0.75)
    if c['mole']:
        d.fill(circle(393, 774, 1.8), skin[2])


def draw_body(d, skin, outfit=True, hands=True, who='main'):
    # feet and legs
    for side in 'LR':
        d.shape(foot_path(side), skin)
        d.line('M%s 42 L%s 50' % (f((FOOT_R if side == 'R' else FOOT_L)[0] + 5),
                                 f((FOOT_R if side == 'R' else FOOT_L)[0] + 5)), skin[2], 3)
    for side in 'LR':
        d.shape(tube(leg(side)), skin)
        kx = spine_at(leg(side), KNEE_Y)[0]
        d.line('M%s %s Q%s %s %s %s' % (f(kx - 6), KNEE_Y + 2, f(kx), KNEE_Y - 3, f(kx + 6),
                                         KNEE_Y + 2), skin[2], 3)
    # arms
    for side in 'LR':
        d.shape(arm_path(side), skin)
        if hands:
            d.shape(hand_path(side), skin)
            d.shape(thumb_path(side), skin)
    # torso and neck, with the chin shadow
    tor = sym(TORSO_HALF)
    d.shape(tor, skin, inner='<path d="%s" fill="%s"/>' % (ellipse(CX, 748, 22, 12), skin[2]))
    if outfit:
        d.shape(pants_path(1.5, 418), SHORTS)
        d.line('M%s 532 L%s 532' % (f(torso_side(532, 1.5) - 2), f(2 * CX - torso_side(532, 1.5) + 2)),
               tones(SHORTS)[2], 3)
        vest = [(CX, 684), (388, 690), (398, 701), (401, 713, 's'), (412, 713, 's'),
                (420, 690), (433, 668), (torso_side(630, 2), 630), (torso_side(590, 2), 590),
                (torso_side(545, 2), 545), (torso_side(505, 2), 505), (torso_side(490, 2.5), 490, 's'),
                (CX, 486)]
        d.shape(sym(vest), VEST)
    # ears then head
    for (ex, ey), s in ((EAR_L, -1), (EAR_R, 1)):
        d.shape(ellipse(ex, ey, 12, 17, -8 * s), skin)
        d.line('M%s %s Q%s %s %s %s' % (f(ex - 3 * s), ey + 7, f(ex + 4 * s), ey, f(ex - 2 * s), ey - 8),
               skin[2], 3)
    d.shape(sym(head_half(CHARACTERS[who]['jaw'])), skin, sh=(8, -9))
    draw_face_marks(d, skin, who)


# ------------------------------------------------------------------ face

EYE_WHITE = ('#ffffff', '#ffffff', '#e4def0')


def eye_shape(ex):
    return ellipse(ex, EYE_Y, EYE_RX, EYE_RY)


def draw_eyeback(d):
    for ex in (EYE_L, EYE_R):
        d.shape(eye_shape(ex), EYE_WHITE, hi=(-3, 3), sh=(-5, -6))


IRIS = ['#6b4226', '#3f8fd8', '#3aa864', '#8a55d6', '#b07a2e', '#6d7f95', '#e09a1c',
        '#e45c9a', '#1fa3a3']


def draw_eye(d, i):
    c = IRIS[i]
    base, hc, sc = tones(c, 0.45, 0.45)
    for ex in (EYE_L, EYE_R):
        clip = d.clip(ellipse(ex, EYE_Y, EYE_RX - 1, EYE_RY - 1))
        g = []
        cy = EYE_Y - 2
        r = 11 if i != 6 else 12
        g.append('<path d="%s" fill="%s"/>' % (circle(ex, cy, r), sc))
        g.append('<path d="%s" fill="%s"/>' % (circle(ex, cy - 1.5, r - 2.5), base))
        g.append('<path d="%s" fill="%s"/>' % (ellipse(ex, cy - 5, r - 4, 4), hc))
        pup = '#2a1a2c'
        if i == 7:      # heart pupils
            g.append('<path d="M%s %s c-7 -5 -7 -11 -3 -11 c2 0 3 2 3 3 c0 -1 1 -3 3 -3 c4 0 4 6 -3 11z" fill="%s"/>'
                     % (f(ex), f(cy - 5), pup))
        elif i == 3:    # star pupils
            pts = []
            for k in range(10):
                a = math.pi / 2 + k * math.pi / 5
                rr = 6.5 if k % 2 == 0 else 3
                pts.append((ex + rr * math.cos(a), cy + rr * math.sin(a)))
            g.append('<path d="%s" fill="%s"/>' % (poly(pts), pup))
        elif i == 5:    # sleepy wide pupil
            g.append('<path d="%s" fill="%s"/>' % (ellipse(ex, cy, 7, 7.5), pup))
        elif i == 8:    # cat-slit
            g.append('<path d="%s" fill="%s"/>' % (ellipse(ex, cy, 3, 8), pup))
        else:
            g.append('<path d="%s" fill="%s"/>' % (circle(ex, cy, 5.5 if i != 1 else 6.5), pup))
        if i == 4:      # ring of gold
            g.append('<path d="%s" %s/>' % (circle(ex, cy, 8), ln(hc, 1.6)))
        g.append('<path d="%s" fill="#ffffff"/>' % circle(ex - 4, cy + 4.5, 3.6))
        g.append('<path d="%s" fill="#ffffff"/>' % circle(ex + 4, cy - 4, 1.7))
        if i in (2, 6):
            g.append('<path d="M%s %s l1.2 3 3 1.2 -3 1.2 -1.2 3 -1.2 -3 -3 -1.2 3 -1.2z" fill="#ffffff"/>'
                     % (f(ex + 4.5), f(cy + 1)))
        d.add('<g clip-path="url(#%s)">%s</g>' % (clip, ''.join(g)))


LASH = INK


def _lid(ex, s, thick=3.0, lift=0.0):
    """Upper lid crescent on an eye centred at ex; s = +1 right eye, -1 left."""
    y = EYE_Y
    a = [(ex - 15 * s, y + 1), (ex - 9 * s, y + 12 + lift), (ex, y + 15.5 + lift),
         (ex + 9 * s, y + 12.5 + lift), (ex + 15 * s, y + 3 + lift)]
    b = [(ex + 15 * s, y + 3 + lift + thick), (ex + 9 * s, y + 13 + lift + thick),
         (ex, y + 16 + lift + thick), (ex - 9 * s, y + 12 + lift + thick * 0.7),
         (ex - 15 * s, y + 1.5)]
    return smooth(a + b, True, 0.16)


def draw_eyelash(d, i):
    for ex, s in ((EYE_L, -1), (EYE_R, 1)):
        y = EYE_Y
        oc = (ex + 14 * s, y + 4)   # outer corner
        thick = [2.5, 3.5, 4.5, 3, 5, 3, 4, 3.5, 3][i]
        d.fill(_lid(ex, s, thick), LASH)
        def flick(x0, y0, dx, dy, w=3.2):
            d.add('<path d="M%s %s q%s %s %s %s" %s/>' % (f(x0), f(y0), f(dx * 0.3), f(dy * 0.9),
                                                          f(dx), f(dy), ln(LASH, w)))
        if i == 0:   # two soft flicks
            flick(ex + 11 * s, y + 11, 4 * s, 7)
            flick(ex + 14 * s, y + 6, 6 * s, 4)
        elif i == 1:  # three lashes
            for k, (dx, dy) in enumerate(((4, 7), (6, 4), (7, 0))):
                flick(ex + (7 + 4 * k) * s, y + 14 - 4.5 * k, dx * s, dy)
        elif i == 2:  # cat wing
            d.fill(poly([(ex + 12 * s, y + 7), (ex + 23 * s, y + 13), (ex + 14 * s, y + 2)]), LASH)
        elif i == 3:  # top + bottom lashes
            flick(ex + 13 * s, y + 8, 6 * s, 3)
            for k in range(3):
                x0 = ex + (-4 + 5 * k) * s
                d.add('<path d="M%s %s l%s -4" %s/>' % (f(x0), f(y - 14), f(1 * s), ln(LASH, 2.4)))
        elif i == 4:  # doll fan
            for k in range(5):
                a = math.radians(100 - 22 * k) if s > 0 else math.radians(80 + 22 * k)
                x0 = ex + 12 * math.cos(a)
                y0 = y + 14 * math.sin(a)
                d.add('<path d="M%s %s l%s %s" %s/>' % (f(x0), f(y0), f(6 * math.cos(a)),
                                                        f(6 * math.sin(a)), ln(LASH, 2.6)))
        elif i == 5:  # single big curl
            d.add('<path d="M%s %s q%s %s %s %s" %s/>' % (f(ex + 13 * s), f(y + 7), f(7 * s), f(1),
                                                          f(8 * s), f(9), ln(LASH, 3.4)))
        elif i == 6:  # coloured liner (violet) wing
            d.fill(_lid(ex, s, 2.2, 3.2), '#8a4fd0')
            d.fill(poly([(ex + 12 * s, y + 9), (ex + 22 * s, y + 16), (ex + 15 * s, y + 5)]), '#8a4fd0')
            flick(ex + 14 * s, y + 6, 5 * s, 2)
        elif i == 7:  # sparkle lashes
            flick(ex + 13 * s, y + 8, 6 * s, 4)
            sx, sy = ex + 20 * s, y + 15
            d.add('<path d="M%s %s l1.4 3.6 3.6 1.4 -3.6 1.4 -1.4 3.6 -1.4 -3.6 -3.6 -1.4 3.6 -1.4z" fill="#ffd23f" stroke="%s" stroke-width="1.2"/>'
                  % (f(sx), f(sy - 5), INK))
        elif i == 8:  # lower lash line only + tiny flicks
            flick(ex + 13 * s, y + 8, 5 * s, 3)
            d.add('<path d="M%s %s Q%s %s %s %s" %s/>' % (f(ex - 9 * s), f(y - 11), f(ex), f(y - 16.5),
                                                          f(ex + 10 * s), f(y - 11), ln(LASH, 2)))


SHADOW_COLS = ['#f4a6c0', '#b79be8', '#7fb8f0', '#8fd6a0', '#f2c45a', '#ffb08a',
               None, '#e879c6', '#4fc6c0']


def draw_eye_shadow(d, i):
    col = SHADOW_COLS[i]
    op = 0.5 if i == 0 else 0.72
    for ex, s in ((EYE_L, -1), (EYE_R, 1)):
        y = EYE_Y
        pts = [(ex - 15 * s, y + 2), (ex - 9 * s, y + 13), (ex, y + 16), (ex + 9 * s, y + 13.5),
               (ex + 16 * s, y + 4), (ex + 17 * s, y + 10), (ex + 11 * s, y + 21),
               (ex, y + 24), (ex - 10 * s, y + 20)]
        path = smooth(pts, True, 0.16)
        if col is None:   # rainbow
            clip = d.clip(path)
            bands = ''.join('<rect x="%s" y="%d" width="40" height="30" fill="%s"/>'
                            % (f(ex - 20 + 8 * k if s > 0 else ex + 12 - 8 * k - 0), y, c)
                            for k, c in enumerate(['#ff8fb1', '#ffc46b', '#fff176', '#8fe3a0', '#8fc4ff']))
            d.add('<g clip-path="url(#%s)" opacity="0.75">%s</g>' % (clip, bands))
        else:
            d.fill(path, col, op)
            d.fill(ellipse(ex - 2 * s, y + 19, 5, 2), '#ffffff', 0.35 if i else 0.25)
        if i in (4, 7):   # glitter
            for k in range(3):
                d.fill(circle(ex + (-6 + 6 * k) * s, y + 18 + (k % 2) * 2, 1.2), '#ffffff', 0.9)


BROW_COLS = ['#6b4226', '#3a2a2a', '#a8743a', '#8c3b22', '#5a3b2a', '#d8a860',
             '#2c2030', '#7a5230', '#9a6a48']


# Brows are drawn a shade deeper than their colour and ringed with a faint
# warm light, so they read on the darkest skin as well as on the fairest.
BROW_RIM = '#ffe6cf'


def _brow(d, path, c):
    d.add('<path d="%s" fill="none" stroke="%s" stroke-width="4.5" stroke-linejoin="round" opacity="0.55"/>'
          % (path, BROW_RIM))
    d.fill(path, mix(c, '#24142a', 0.35))


def draw_eyebrow(d, i):
    c = BROW_COLS[i]
    for ex, s in ((EYE_L, -1), (EYE_R, 1)):
        y = BROW_Y
        if i == 0:      # soft arch
            pts = [(ex - 12 * s, y - 3), (ex, y + 3), (ex + 12 * s, y - 1), (ex + 11 * s, y + 2.5),
                   (ex, y + 6.5), (ex - 12 * s, y + 1)]
        elif i == 1:    # straight & bold
            pts = [(ex - 12 * s, y - 2), (ex + 12 * s, y), (ex + 12 * s, y + 4.5), (ex - 12 * s, y + 4)]
        elif i == 2:    # thin high arch
            pts = [(ex - 11 * s, y), (ex + 1 * s, y + 6), (ex + 12 * s, y + 1), (ex + 11 * s, y + 3),
                   (ex + 1 * s, y + 8), (ex - 11 * s, y + 2)]
        elif i == 3:    # worried tilt
            pts = [(ex - 12 * s, y + 4), (ex + 11 * s, y - 2), (ex + 11 * s, y + 2), (ex - 12 * s, y + 8)]
        elif i == 4:    # bushy round
            pts = [(ex - 12 * s, y - 3), (ex - 4 * s, y + 4), (ex + 8 * s, y + 4), (ex + 13 * s, y - 1),
                   (ex + 10 * s, y + 6), (ex, y + 9.5), (ex - 11 * s, y + 3)]
        elif i == 5:    # short dots
            _brow(d, ellipse(ex - 2 * s, y + 2, 7, 3.6, 8 * s), c)
            continue
        elif i == 6:    # angled determined
            pts = [(ex - 12 * s, y - 4), (ex + 2 * s, y + 1), (ex + 12 * s, y + 5),
                   (ex + 11 * s, y + 8), (ex, y + 5), (ex - 12 * s, y + 0.5)]
        elif i == 7:    # curved smile brow
            pts = [(ex - 12 * s, y + 2), (ex, y + 7), (ex + 12 * s, y + 3), (ex + 11 * s, y + 6),
                   (ex, y + 10), (ex - 12 * s, y + 5)]
        else:           # tapered flick
            pts = [(ex - 12 * s, y), (ex + 6 * s, y + 5), (ex + 13 * s, y + 7), (ex + 5 * s, y + 2.4),
                   (ex - 12 * s, y - 3.5)]
        _brow(d, smooth(pts, True, 0.14), c)


LIP_COLS = ['#f06a8c', '#e6476b', '#ff8f7a', '#c2457d', '#ff6f9f', '#d8505a', '#b784e0',
            '#f28c5a', '#ea5d7f']


def draw_lips(d, i):
    c = LIP_COLS[i]
    base, hc, sc = tones(c, 0.45, 0.25)
    x, y = LIPS
    if i == 0:      # happy open smile
        m = smooth([(x - 11, y + 3, 's'), (x, y + 4), (x + 11, y + 3, 's'), (x + 6, y - 5), (x, y - 7), (x - 6, y - 5)], True, 0.18)
        d.shape(m, ('#a8344e', '#c95870', '#7e2238'), lw=3)
        d.fill(ellipse(x, y - 3.5, 5, 2.5), base)
    elif i == 1:    # gentle smile with lips
        d.shape(smooth([(x - 10, y + 2, 's'), (x - 4, y + 4), (x, y + 3), (x + 4, y + 4), (x + 10, y + 2, 's'),
                        (x + 5, y - 4), (x, y - 5), (x - 5, y - 4)], True, 0.16), (base, hc, sc), lw=3)
        d.line('M%s %s Q%s %s %s %s' % (x - 9, y + 1.5, x, y - 1.5, x + 9, y + 1.5), sc, 2)
    elif i == 2:    # small "o"
        d.shape(ellipse(x, y, 5.5, 6.5), (base, hc, sc), lw=3)
        d.fill(ellipse(x, y - 1, 2.5, 3), '#a8344e')
    elif i == 3:    # heart lips
        d.shape('M%s %s c-6 -4 -11 -6 -11 -2 c0 -4 5 -7 8 -5 c1 0 2 1 3 1 c1 0 2 -1 3 -1 c3 -2 8 1 8 5 c0 -4 -5 -2 -11 2z'
                % (x, y - 6) if False else smooth([(x, y + 2.5, 's'), (x + 4, y + 6), (x + 10, y + 3), (x + 5, y - 4),
                                                   (x, y - 6, 's'), (x - 5, y - 4), (x - 10, y + 3), (x - 4, y + 6)], True, 0.16),
                (base, hc, sc), lw=3)
        d.line('M%s %s Q%s %s %s %s' % (x - 8, y + 2, x, y, x + 8, y + 2), sc, 2)
    elif i == 4:    # big grin with teeth
        m = smooth([(x - 13, y + 4, 's'), (x + 13, y + 4, 's'), (x + 8, y - 5), (x, y - 8), (x - 8, y - 5)], True, 0.18)
        d.shape(m, ('#a8344e', '#c95870', '#7e2238'), lw=3,
                inner='<rect x="%s" y="%s" width="26" height="4" fill="#ffffff"/><path d="%s" fill="%s"/>'
                % (x - 13, y + 0.5, ellipse(x, y - 6, 6, 3), base))
    elif i == 5:    # simple smile line + tint
        d.fill(ellipse(x, y, 9, 4), base, 0.55)
        d.line('M%s %s Q%s %s %s %s' % (x - 10, y + 3, x, y - 5, x + 10, y + 3), '#7e2238', 3)
    elif i == 6:    # glossy pout
        d.shape(smooth([(x - 9, y + 1, 's'), (x - 4, y + 5), (x, y + 4), (x + 4, y + 5), (x + 9, y + 1, 's'),
                        (x + 4, y - 5), (x - 4, y - 5)], True, 0.16), (base, hc, sc), lw=3)
        d.fill(ellipse(x + 3, y - 2, 2.5, 1.3), '#ffffff', 0.9)
        d.line('M%s %s L%s %s' % (x - 8, y + 1, x + 8, y + 1), sc, 1.6)
    elif i == 7:    # cat smile
        d.line('M%s %s q5 -6 %s 0 q5 -6 %s 0' % (x - 10, y + 2, 10, 10), '#7e2238', 3)
        d.fill(ellipse(x, y - 1, 4, 2.2), base, 0.8)
    else:           # tongue-out cheeky
        m = smooth([(x - 10, y + 3, 's'), (x + 10, y + 3, 's'), (x + 5, y - 4), (x - 5, y - 4)], True, 0.2)
        d.shape(m, ('#a8344e', '#c95870', '#7e2238'), lw=3)
        d.shape(smooth([(x - 4, y - 1), (x + 4, y - 1), (x + 4, y - 7), (x, y - 9), (x - 4, y - 7)], True, 0.2),
                tones('#ff8fa8'), lw=2.5, hi=(-1, 1), sh=(2, -2))


BLUSH_COLS = ['#ff8fa3', '#ff6f8f', '#ff9f7a', '#f58fd0', '#ff7a7a', '#ffa0b4', '#ff8a65',
              '#e987e0', '#ff9ab0']


def draw_blusher(d, i):
    c = BLUSH_COLS[i]
    for (x, y), s in ((CHEEK_L, -1), (CHEEK_R, 1)):
        if i == 0:
            d.fill(ellipse(x, y, 13, 7.5), c, 0.38)
        elif i == 1:
            d.fill(circle(x, y, 11), c, 0.55)
            d.fill(circle(x - 4, y + 4, 2.4), '#ffffff', 0.7)
        elif i == 2:    # freckles + peach
            d.fill(ellipse(x, y, 13, 7), c, 0.35)
            for k, (dx, dy) in enumerate(((-6, 2), (0, 4), (6, 1), (-2, -2), (4, -3))):
                d.fill(circle(x + dx, y + dy, 1.4), '#a0603a', 0.75)
        elif i == 3:    # hearts
            d.add('<path d="M%s %s c-9 -6 -10 -14 -4 -15 c2 0 4 2 4 4 c0 -2 2 -4 4 -4 c6 1 5 9 -4 15z" fill="%s" opacity="0.75"/>'
                  % (f(x), f(y - 7), c))
        elif i == 4:    # anime stripes
            d.fill(ellipse(x, y, 12, 6.5), c, 0.35)
            for k in range(3):
                d.line('M%s %s l%s 6' % (f(x - 6 + 5 * k), f(y - 3), f(3)), mix(c, '#b0304a', 0.4), 2)
        elif i == 5:    # big soft round
            d.fill(circle(x, y - 1, 15), c, 0.3)
            d.fill(circle(x, y - 1, 9), c, 0.3)
        elif i == 6:    # sun-kissed band over the nose
            if s > 0:
                d.fill(smooth([(330, 800), (373, 806), (416, 800), (416, 792), (373, 798), (330, 792)], True, 0.16), c, 0.3)
        elif i == 7:    # stars
            pts = []
            for k in range(10):
                a = math.pi / 2 + k * math.pi / 5
                rr = 8 if k % 2 == 0 else 3.6
                pts.append((x + rr * math.cos(a), y + rr * math.sin(a)))
            d.fill(smooth([p + ('s',) for p in pts], True), c, 0.8)
        else:           # little swirl
            d.fill(ellipse(x, y, 12, 7), c, 0.3)
            d.line('M%s %s a4 4 0 1 1 4 4 a7 7 0 0 1 -7 -7' % (f(x - 1), f(y)), mix(c, '#c0305a', 0.3), 2)
