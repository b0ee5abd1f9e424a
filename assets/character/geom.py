"""Shared character skeleton, palette helpers and the little SVG toolkit.

Every picture is drawn in the game's 768 x 1024 design space with y pointing
UP (the SVG writer flips it), so all numbers below read exactly like the
game's own coordinates.
"""
import math

CX = 373.0            # body axis
INK = '#3b2a3a'       # the one outline colour
LW = 4                # the one outline width

# ---------------------------------------------------------------- landmarks
HEAD_C = (373, 834)
HEAD_TOP = 928
CHIN = 745
EYE_Y = 830
EYE_L, EYE_R = 349, 397          # eye centres (viewer's left / right)
EYE_RX, EYE_RY = 13, 15
BROW_Y = 855
NOSE = (373, 806)
LIPS = (373, 783)
CHEEK_L, CHEEK_R = (340, 797), (406, 797)
EAR_L, EAR_R = (314, 806), (432, 806)
LOBE_L, LOBE_R = (317, 791), (429, 791)
NECK_TOP, NECK_BASE = 752, 712
SHOULDER_Y = 700
WAIST_Y = 542
HIP_Y = 470
KNEE_Y = 250
ANKLE_Y = 88
WRIST_Y = 500
HAND_L, HAND_R = (295, 474), (451, 474)
FOOT_L, FOOT_R = (350, 52), (396, 52)

# right half of the head outline, top -> chin (mirrored for the left)
HEAD_HALF = [(373, 928), (409, 921), (430, 899), (436, 862), (435, 826),
             (429, 797), (416, 770), (397, 752), (373, 745)]

# right half of the torso (neck included), top -> crotch
TORSO_HALF = [(373, 760), (386, 758), (387, 722), (404, 712), (424, 704),
              (435, 690), (433, 662), (421, 630), (414, 590), (411, 545),
              (417, 505), (424, 470), (421, 440), (373, 425)]

# arm spine (viewer's right arm) with full widths
ARM_R = [(427, 694, 30), (437, 645, 27), (442, 592, 24), (446, 545, 22),
         (449, 500, 20)]
# leg spine (viewer's right leg) with full widths
LEG_R = [(398, 480, 62), (397, 400, 56), (396, 320, 46), (396, 250, 38),
         (396, 175, 42), (396, 120, 34), (396, 86, 30)]


def mx(x):
    """Mirror an x coordinate across the body axis."""
    return 2 * CX - x


def mirror_pts(pts):
    return [(mx(p[0]), p[1]) + tuple(p[2:]) for p in pts]


def arm(side):
    return ARM_R if side == 'R' else [(mx(x), y, w) for x, y, w in ARM_R]


def leg(side):
    return LEG_R if side == 'R' else [(mx(x), y, w) for x, y, w in LEG_R]


def spine_at(spine, y):
    """Interpolate (x, width) of a spine at height y."""
    for a, b in zip(spine, spine[1:]):
        if (a[1] - y) * (b[1] - y) <= 0 and a[1] != b[1]:
            t = (y - a[1]) / (b[1] - a[1])
            return a[0] + (b[0] - a[0]) * t, a[2] + (b[2] - a[2]) * t
    p = spine[0] if abs(spine[0][1] - y) < abs(spine[-1][1] - y) else spine[-1]
    return p[0], p[2]


def torso_hw(y):
    """Half width of the bare torso at height y."""
    pts = TORSO_HALF
    for a, b in zip(pts, pts[1:]):
        if (a[1] - y) * (b[1] - y) <= 0 and a[1] != b[1]:
            t = (y - a[1]) / (b[1] - a[1])
            return a[0] + (b[0] - a[0]) * t - CX
    return 40

# ---------------------------------------------------------------- colour


def _hex(c):
    c = c.lstrip('#')
    return [int(c[i:i + 2], 16) for i in (0, 2, 4)]


def mix(c1, c2, t):
    a, b = _hex(c1), _hex(c2)
    return '#%02x%02x%02x' % tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def tones(base, hi=0.40, sh=0.22):
    """One base colour -> (base, highlight, shadow)."""
    return (base, mix(base, '#ffffff', hi), mix(base, '#4a2850', sh))


SKINS = {
    'main': tones('#f0c39e', 0.42, 0.18),   # light-medium
    'black': tones('#8a5638', 0.22, 0.22),  # dark brown
    'white': tones('#fde2cf', 0.55, 0.12),  # fair
}
SKINS['black'] = ('#8a5638', '#a66e4c', '#6c3f27')
SKINS['white'] = ('#fde3d2', '#fff3ea', '#f0c5ae')
SKINS['main'] = ('#efc19c', '#fbd9bd', '#d9a07c')

# ---------------------------------------------------------------- paths


def f(v):
    s = '%.2f' % v
    s = s.rstrip('0').rstrip('.')
    return '0' if s in ('-0', '') else s


def smooth(points, closed=True, k=1 / 6.0):
    """Catmull-Rom through points -> cubic path.  A point given as
    (x, y, 's') is a sharp corner."""
    P = [(p[0], p[1]) for p in points]
    S = [len(p) > 2 and p[2] == 's' for p in points]
    n = len(P)
    if n < 2:
        return ''
    out = ['M%s %s' % (f(P[0][0]), f(P[0][1]))]
    segs = n if closed else n - 1
    for i in range(segs):
        p0 = P[(i - 1) % n] if (closed or i > 0) else P[i]
        p1 = P[i]
        p2 = P[(i + 1) % n]
        p3 = P[(i + 2) % n] if (closed or i + 2 < n) else p2
        if S[i]:
            c1 = p1
        else:
            c1 = (p1[0] + (p2[0] - p0[0]) * k, p1[1] + (p2[1] - p0[1]) * k)
        if S[(i + 1) % n]:
            c2 = p2
        else:
            c2 = (p2[0] - (p3[0] - p1[0]) * k, p2[1] - (p3[1] - p1[1]) * k)
        out.append('C%s %s %s %s %s %s' % (f(c1[0]), f(c1[1]), f(c2[0]), f(c2[1]),
                                           f(p2[0]), f(p2[1])))
    if closed:
        out.append('Z')
    return ''.join(out)


def sym(half, k=1 / 6.0):
    """Closed smooth shape from its right half (listed top -> bottom, the
    first and last points lying on the axis)."""
    left = mirror_pts(half[1:-1])[::-1]
    return smooth(list(half) + left, True, k)


def sym_pts(half):
    return list(half) + mirror_pts(half[1:-1])[::-1]


def poly(points, closed=True):
    s = 'M' + ' L'.join('%s %s' % (f(x), f(y)) for x, y in [(p[0], p[1]) for p in points])
    return s + ('Z' if closed else '')


def ellipse(cx, cy, rx, ry, rot=0):
    """Ellipse as a path (so it can be shaded like anything else)."""
    pts = []
    for i in range(12):
        a = 2 * math.pi * i / 12
        x, y = rx * math.cos(a), ry * math.sin(a)
        c, s = math.cos(math.radians(rot)), math.sin(math.radians(rot))
        pts.append((cx + x * c - y * s, cy + x * s + y * c))
    return smooth(pts, True, 0.1708)


def circle(cx, cy, r):
    return ellipse(cx, cy, r, r)


def tube_pts(spine, ease=0.0, cap=True, start=0.0):
    """Outline points around a spine [(x, y, width), ...]."""
    L, R = [], []
    n = len(spine)
    for i, (x, y, w) in enumerate(spine):
        a = spine[max(i - 1, 0)]
        b = spine[min(i + 1, n - 1)]
        tx, ty = b[0] - a[0], b[1] - a[1]
        ln = math.hypot(tx, ty) or 1
        nx, ny = -ty / ln, tx / ln
        hw = w / 2 + ease
        L.append((x + nx * hw, y + ny * hw))
        R.append((x - nx * hw, y - ny * hw))
    pts = L[:]
    if cap:
        x, y, w = spine[-1]
        a = spine[-2]
        tx, ty = x - a[0], y - a[1]
        ln = math.hypot(tx, ty) or 1
        hw = w / 2 + ease
        pts.append((x + tx / ln * hw * 0.85, y + ty / ln * hw * 0.85))
    pts += R[::-1]
    return pts


def tube(spine, ease=0.0):
    return smooth(tube_pts(spine, ease))


def cut_spine(spine, y0, y1):
    """Part of a spine between heights y0 (top) and y1 (bottom)."""
    out = [(spine_at(spine, y0)[0], y0, spine_at(spine, y0)[1])]
    for x, y, w in spine:
        if y1 < y < y0:
            out.append((x, y, w))
    out.append((spine_at(spine, y1)[0], y1, spine_at(spine, y1)[1]))
    return out

# ---------------------------------------------------------------- document


class Doc:
    """Collects SVG fragments; every shape is filled with base colour plus one
    highlight rim (upper left) and one shadow rim (lower right), then inked."""

    def __init__(self, prefix='a'):
        self.defs = []
        self.parts = []
        self.n = 0
        self.prefix = prefix

    def uid(self):
        self.n += 1
        return '%s%d' % (self.prefix, self.n)

    def add(self, s):
        self.parts.append(s)

    def clip(self, d, tr=None):
        i = self.uid()
        t = ' transform="translate(%s %s)"' % (f(tr[0]), f(tr[1])) if tr else ''
        self.defs.append('<clipPath id="%s"><path d="%s"%s/></clipPath>' % (i, d, t))
        return i

    def shape(self, d, col, inner='', lw=LW, hi=(-4, 4), sh=(7, -8), flat=False,
              ink=INK, opacity=None, stroke=True):
        if isinstance(col, str):
            col = tones(col)
        base, hc, sc = col
        op = ' opacity="%s"' % opacity if opacity is not None else ''
        out = ['<g%s>' % op]
        if flat:
            out.append('<path d="%s" fill="%s"/>' % (d, base))
            if inner:
                out.append('<g clip-path="url(#%s)">%s</g>' % (self.clip(d), inner))
        else:
            a = self.clip(d)
            b = self.clip(d, (-hi[0], -hi[1]))
            c = self.clip(d, (-sh[0], -sh[1]))
            out.append('<g clip-path="url(#%s)"><path d="%s" fill="%s"/>' % (a, d, hc))
            out.append('<g clip-path="url(#%s)"><path d="%s" fill="%s"/>' % (b, d, sc))
            out.append('<g clip-path="url(#%s)"><path d="%s" fill="%s"/></g></g>' % (c, d, base))
            out.append(inner)
            out.append('</g>')
        if stroke and lw:
            out.append('<path d="%s" fill="none" stroke="%s" stroke-width="%s" '
                       'stroke-linejoin="round" stroke-linecap="round"/>' % (d, ink, lw))
        out.append('</g>')
        self.add(''.join(out))

    def line(self, d, col=INK, lw=LW, opacity=None):
        op = ' opacity="%s"' % opacity if opacity is not None else ''
        self.add('<path d="%s" fill="none" stroke="%s" stroke-width="%s" '
                 'stroke-linejoin="round" stroke-linecap="round"%s/>' % (d, col, lw, op))

    def fill(self, d, col, opacity=None):
        op = ' opacity="%s"' % opacity if opacity is not None else ''
        self.add('<path d="%s" fill="%s"%s/>' % (d, col, op))

    def raw(self, s):
        self.add(s)

    def group(self, inner_doc_parts, clip_d=None, mask=None):
        pass

    def svg_body(self):
        return ''.join(self.parts)


def ln(col, lw=3, opacity=None):
    op = ' opacity="%s"' % opacity if opacity is not None else ''
    return 'fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" stroke-linejoin="round"%s' % (col, lw, op)


def svg_doc(doc, cx, cy, w, h, scale=1.0, extra_defs=''):
    """Wrap a Doc as an SVG whose view is the crop centred on (cx, cy)."""
    x0 = cx - w / 2.0
    y0 = (1024 - cy) - h / 2.0
    return ('<svg xmlns="http://www.w3.org/2000/svg" '
            'xmlns:xlink="http://www.w3.org/1999/xlink" width="%d" height="%d" '
            'viewBox="%.6f %.6f %.6f %.6f"><defs>%s%s</defs>'
            '<g transform="matrix(1 0 0 -1 0 1024)">%s</g></svg>'
            % (round(w * scale), round(h * scale), x0, y0, w, h,
               ''.join(doc.defs), extra_defs, doc.svg_body()))
