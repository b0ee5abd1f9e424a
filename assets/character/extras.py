"""Hair, hats, earrings, necklaces and bags."""
import math
from geom import *
from cloth import star, heart, flower, bow, dots, stripes_h

WHITE = ('#ffffff', '#ffffff', '#e6dff0')
GOLD = tones('#f6c443')
SILVER = tones('#cfd8ea')


def head_arc(e, y_side, y_side_r=None):
    """Head outline grown by e, from the left side at y_side, over the top,
    down to the right side at y_side_r."""
    if y_side_r is None:
        y_side_r = y_side
    cx, cy = HEAD_C

    def grow(p):
        vx, vy = p[0] - cx, p[1] - cy
        l = math.hypot(vx, vy) or 1
        return (p[0] + e * vx / l, p[1] + e * vy / l)

    def side(ys):
        pts = []
        H = HEAD_HALF
        for a, b in zip(H, H[1:]):
            pts.append(a)
            if (a[1] - ys) * (b[1] - ys) < 0:
                t = (ys - a[1]) / (b[1] - a[1])
                pts.append((a[0] + (b[0] - a[0]) * t, ys))
                break
        return [p for p in pts if p[1] >= ys - 0.01]
    right = [grow(p) for p in side(y_side_r)]
    left = [grow((mx(p[0]), p[1])) for p in side(y_side)][::-1]
    return left[:-1] + right


def face_mask(d, ears=False, extra=''):
    i = d.uid()
    parts = ['<rect x="-200" y="-200" width="1200" height="1500" fill="#fff"/>',
             '<path d="%s" fill="#000" stroke="#000" stroke-width="3"/>' % sym(HEAD_HALF),
             '<path d="M359 700 L387 700 L388 760 L358 760Z" fill="#000"/>']
    if ears:
        for (ex, ey), s in ((EAR_L, -1), (EAR_R, 1)):
            parts.append('<path d="%s" fill="#000" stroke="#000" stroke-width="4"/>' % ellipse(ex, ey, 12, 17, -8 * s))
    parts.append(extra)
    d.defs.append('<mask id="%s" maskUnits="userSpaceOnUse" x="-200" y="-200" width="1200" height="1500">%s</mask>'
                  % (i, ''.join(parts)))
    return i


def masked(d, mid, fn):
    d.add('<g mask="url(#%s)">' % mid)
    fn()
    d.add('</g>')


def shine(d, c, x0=336, y0=912, x1=360, y1=924):
    d.line('M%s %s Q%s %s %s %s' % (x0, y0, (x0 + x1) / 2 - 2, y1 + 2, x1, y1), c[1], 5)


def strands(d, c, lines):
    for l in lines:
        d.line(l, c[2], 3)

def crescent(x, y, r):
    """Moon crescent opening to the right."""
    pts = []
    for k in range(13):
        a = math.radians(60 + 240 * k / 12)
        pts.append((x + r * math.cos(a), y + r * math.sin(a)))
    for k in range(11):
        a = math.radians(250 - 140 * k / 10)
        pts.append((x + r * 0.55 + r * 0.78 * math.cos(a), y + r * 0.78 * math.sin(a)))
    pts[0] = pts[0] + ('s',)
    pts[12] = pts[12] + ('s',)
    return smooth(pts)


# ------------------------------------------------------------------ hair


def hair_01(d):   # long straight with a side-swept fringe (chestnut)
    c = tones('#8a4b2e', 0.32, 0.25)
    m = face_mask(d)
    back = sym([(CX, 946), (418, 940), (452, 906), (462, 850), (458, 780), (456, 700), (452, 622), (440, 586, 's'),
                (424, 598), (410, 640), (404, 700), (397, 730), (CX, 736)])
    masked(d, m, lambda: (d.shape(back, c),
                          strands(d, c, ['M442 800 Q444 700 436 610', 'M304 800 Q302 700 310 610',
                                         'M426 760 Q428 690 420 630', 'M320 760 Q318 690 326 630'])))
    fr = head_arc(8, 790, 800) + [(430, 812), (432, 850), (420, 872, 's'), (404, 868), (392, 880, 's'), (372, 868),
                                  (350, 880, 's'), (336, 870), (322, 852), (314, 812)]
    d.shape(smooth(fr), c)
    strands(d, c, ['M392 878 Q396 904 380 924', 'M350 878 Q360 904 352 922'])
    shine(d, c)


def hair_02(d):   # glossy black bob with a blunt fringe
    c = tones('#3a2a40', 0.30, 0.30)
    m = face_mask(d)
    back = sym([(CX, 948), (420, 942), (454, 908), (466, 850), (466, 790), (462, 760), (450, 748, 's'), (428, 756),
                (410, 760), (CX, 760)])
    masked(d, m, lambda: (d.shape(back, c), strands(d, c, ['M450 840 Q456 800 448 760', 'M296 840 Q290 800 298 760'])))
    fr = head_arc(9, 780) + [(432, 800, 's'), (434, 852), (428, 872, 's')] + \
        [(428 - k * 110 / 8, 872 - (3 if k % 2 else 0), '' if k % 2 else 's') for k in range(1, 8)] + \
        [(318, 872, 's'), (312, 852), (314, 800, 's')]
    d.shape(smooth(fr), c)
    shine(d, c, 340, 910, 368, 922)
    d.line('M400 916 Q410 912 416 904', c[1], 5)


def hair_03(d):   # top bun (golden blonde)
    c = tones('#f0b94e', 0.40, 0.22)
    d.shape(circle(CX, 966, 30), c)
    strands(d, c, ['M352 972 Q372 990 392 970', 'M354 954 Q374 970 394 952'])
    d.shape(smooth([(348, 938), (398, 938), (400, 950), (346, 950)], True, 0.1), tones('#ff7ab0'), hi=(-1, 1), sh=(2, -2))
    m = face_mask(d, ears=True)
    masked(d, m, lambda: d.shape(sym([(CX, 944), (418, 938), (448, 904), (452, 850), (446, 808, 's'), (CX, 800)]), c))
    fr = head_arc(7, 812, 812) + [(434, 826), (430, 860), (414, 884, 's'), (396, 878), (378, 888, 's'), (360, 876),
                                  (342, 886, 's'), (324, 866), (316, 828)]
    d.shape(smooth(fr), c)
    d.line('M316 832 Q312 810 318 790', c[0], 5)
    d.line('M430 832 Q434 810 428 790', c[0], 5)
    shine(d, c)


def hair_04(d):   # high swinging ponytail (copper)
    c = tones('#d0612f', 0.35, 0.22)
    tail = smooth([(416, 934), (446, 928), (470, 896), (482, 840), (486, 760), (478, 690), (462, 650, 's'),
                   (458, 700), (452, 780), (442, 850), (428, 892)], True, 0.17)
    d.shape(tail, c)
    strands(d, c, ['M462 880 Q474 800 468 700', 'M448 860 Q460 790 462 730'])
    m = face_mask(d, ears=True)
    masked(d, m, lambda: d.shape(sym([(CX, 942), (418, 936), (446, 904), (450, 852), (444, 810, 's'), (CX, 800)]), c))
    fr = head_arc(7, 814, 810) + [(434, 822), (430, 858), (418, 878, 's'), (396, 870), (374, 882, 's'), (356, 870),
                                  (340, 876, 's'), (322, 858), (316, 830)]
    d.shape(smooth(fr), c)
    d.shape(ellipse(436, 916, 12, 10, 30), tones('#5ad1ff'), hi=(-1, 1), sh=(2, -2))
    shine(d, c)


def hair_05(d):   # big soft curls (dark brown)
    c = tones('#4a2c22', 0.28, 0.30)
    cx, cy = 373, 860
    pts = []
    n = 18
    for k in range(n):
        a = -math.pi / 2 + 2 * math.pi * (k + 0.5) / n
        rx, ry = 112, 100
        if math.sin(a) < -0.2:
            ry = 120
            rx = 108
        pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a) + 6))
    # bumpy outline: arcs between points
    dpath = 'M%s %s' % (f(pts[0][0]), f(pts[0][1]))
    for k in range(n):
        x0, y0 = pts[k]
        x1, y1 = pts[(k + 1) % n]
        dpath += ' A%s %s 0 0 1 %s %s' % (f(22), f(22), f(x1), f(y1))
    dpath += 'Z'
    m = face_mask(d)
    masked(d, m, lambda: d.shape(dpath, c, inner=''.join(
        '<path d="M%s %s a7 7 0 1 0 10 6" %s/>' % (f(x), f(y), ln(c[1], 3))
        for x, y in ((300, 900), (330, 940), (420, 940), (452, 900), (300, 820), (454, 820), (290, 760), (462, 760),
                     (310, 720), (444, 720)))))
    fr = []
    for k in range(9):
        a = math.pi * 0.96 - k * math.pi * 0.92 / 8
        fr.append((cx + 64 * math.cos(a), 866 + 26 * math.sin(a) * (1 if 0 < k < 8 else 0.4)))
    bumps = 'M%s %s' % (f(fr[0][0]), f(fr[0][1]))
    for k in range(1, len(fr)):
        bumps += ' A12 12 0 0 1 %s %s' % (f(fr[k][0]), f(fr[k][1]))
    arc = head_arc(6, 850)[::-1]
    bumps += ' L' + ' L'.join('%s %s' % (f(x), f(y)) for x, y in arc) + 'Z'
    d.shape(bumps, c)
    shine(d, c, 330, 930, 356, 944)


def braid(d, c, x0, y0, x1, y1, n=6, w=20, tie='#ff6f91'):
    for k in range(n):
        t = k / (n - 1)
        x = x0 + (x1 - x0) * t
        y = y0 + (y1 - y0) * t
        ww = w * (1 - 0.25 * t)
        d.shape(ellipse(x, y, ww / 2 + 2, 15, 12 if k % 2 else -12), c, hi=(-2, 2), sh=(3, -3))
    d.shape(smooth([(x1 - 9, y1 - 8), (x1 + 9, y1 - 8), (x1 + 6, y1 - 16), (x1 - 6, y1 - 16)], True, 0.2), tones(tie),
            hi=(-1, 1), sh=(1, -1), lw=3)
    d.shape(smooth([(x1 - 6, y1 - 17), (x1 + 6, y1 - 17), (x1 + 9, y1 - 38), (x1, y1 - 32), (x1 - 9, y1 - 38)], True, 0.2),
            c, hi=(-1, 1), sh=(2, -2))


def hair_06(d):   # two braids (deep brown)
    c = tones('#6b3a26', 0.32, 0.25)
    m = face_mask(d)
    masked(d, m, lambda: d.shape(sym([(CX, 944), (418, 938), (450, 904), (458, 850), (452, 790), (440, 770, 's'), (CX, 770)]), c))
    braid(d, c, 442, 778, 440, 620, 6, 22, '#ffd23f')
    braid(d, c, 304, 778, 306, 620, 6, 22, '#ffd23f')
    fr = head_arc(8, 790) + [(432, 804), (432, 850), (414, 882), (388, 886), (CX, 878, 's'), (358, 886), (332, 882),
                             (314, 850), (314, 804)]
    d.shape(smooth(fr), c)
    d.line('M%s 936 L%s 884' % (f(CX), f(CX)), c[2], 3)
    shine(d, c, 392, 920, 412, 910)


def hair_07(d):   # bouncy pigtails (bubblegum pink)
    c = tones('#ff8cc6', 0.40, 0.22)
    for sg in (-1, 1):
        x = CX + 76 * sg
        tail = smooth([(x - 6 * sg, 900), (x + 26 * sg, 904), (x + 50 * sg, 876), (x + 56 * sg, 820), (x + 44 * sg, 760),
                       (x + 26 * sg, 730, 's'), (x + 22 * sg, 780), (x + 8 * sg, 840), (x - 8 * sg, 870)], True, 0.18)
        d.shape(tail, c)
        strands(d, c, ['M%s 880 Q%s 820 %s 760' % (f(x + 24 * sg), f(x + 40 * sg), f(x + 32 * sg))])
    m = face_mask(d, ears=True)
    masked(d, m, lambda: d.shape(sym([(CX, 944), (418, 938), (446, 904), (450, 850), (444, 808, 's'), (CX, 800)]), c))
    fr = head_arc(7, 814) + [(434, 826), (432, 858), (420, 880, 's'), (404, 874), (390, 884, 's'), (373, 874),
                             (356, 884, 's'), (342, 874), (326, 880, 's'), (314, 858), (312, 826)]
    d.shape(smooth(fr), c)
    for sg in (-1, 1):
        d.shape(circle(CX + 74 * sg, 892, 9), tones('#8fe3ff'), hi=(-1, 1), sh=(2, -2))
    shine(d, c)


def hair_08(d):   # pixie cut (chocolate)
    c = tones('#6e4634', 0.32, 0.25)
    m = face_mask(d, ears=True)
    masked(d, m, lambda: d.shape(sym([(CX, 944), (420, 938), (448, 904), (452, 850), (446, 806), (436, 790, 's'), (CX, 790)]), c))
    fr = head_arc(8, 812, 820) + [(436, 830), (432, 852), (424, 866, 's'), (410, 874), (392, 872), (370, 880),
                                  (346, 870, 's'), (340, 884), (328, 876, 's'), (318, 850), (312, 818)]
    d.shape(smooth(fr), c)
    # sweeping fringe lock
    d.shape(smooth([(330, 900), (372, 918), (414, 912), (432, 880), (420, 862, 's'), (404, 880), (370, 884),
                    (340, 872, 's')], True, 0.18), c)
    strands(d, c, ['M350 900 Q380 906 410 890'])
    d.shape(star(424, 896, 9), GOLD, hi=(-1, 1), sh=(1, -1), lw=3)
    shine(d, c, 340, 918, 362, 930)


def hair_09(d):   # long waves (honey blonde) with a centre parting
    c = tones('#e2a553', 0.38, 0.24)
    m = face_mask(d)
    side = [(CX, 946), (418, 940), (452, 906), (466, 850), (458, 800), (470, 750), (458, 700), (470, 640), (458, 590),
            (462, 560, 's'), (440, 574), (430, 610), (420, 650), (412, 700), (398, 730), (CX, 736)]
    masked(d, m, lambda: (d.shape(sym(side), c),
                          strands(d, c, ['M446 820 Q458 760 446 720 Q436 680 448 620',
                                         'M300 820 Q288 760 300 720 Q310 680 298 620'])))
    fr = head_arc(8, 790) + [(432, 802), (434, 850), (418, 880), (398, 892), (CX, 912, 's'), (348, 892), (328, 880),
                             (312, 850), (314, 802)]
    d.shape(smooth(fr), c)
    d.shape(flower(414, 912, 10), tones('#ffffff'), hi=(-1, 1), sh=(2, -2), lw=3)
    d.fill(circle(414, 912, 3.5), '#ffcf3f')
    shine(d, c, 336, 906, 356, 920)


HAIRS = [hair_01, hair_02, hair_03, hair_04, hair_05, hair_06, hair_07, hair_08, hair_09]

# ------------------------------------------------------------------ hats & hair pieces


def cap_01(d):    # crown
    c = GOLD
    pts = [(330, 926, 's'), (334, 972, 's'), (350, 950, 's'), (362, 982, 's'), (373, 958, 's'), (384, 982, 's'),
           (396, 950, 's'), (412, 972, 's'), (416, 926, 's'), (373, 920)]
    d.shape(smooth(pts), c)
    for x, y, col in ((334, 976, '#ff6f9f'), (362, 986, '#5ad1ff'), (384, 986, '#5ad1ff'), (412, 976, '#ff6f9f')):
        d.shape(circle(x, y, 5), tones(col), hi=(-1, 1), sh=(1, -1), lw=3)
    d.shape(heart(CX, 938, 9), tones('#ff5a7a'), hi=(-1, 1), sh=(1, -1), lw=3)


def cap_02(d):    # big bow on top
    bow(d, 410, 934, 2.0, tones('#ff5a7a'), tails=False)
    d.fill(circle(396, 944, 2.5), '#ffffff')


def cap_03(d):    # tiara
    c = SILVER
    d.shape(smooth([(318, 900), (340, 930), (373, 942), (406, 930), (428, 900), (424, 894), (404, 920), (373, 930),
                    (342, 920), (322, 894)], True, 0.18), c, hi=(-1, 1), sh=(2, -2))
    pts = [(350, 932, 's'), (362, 956, 's'), (373, 972, 's'), (384, 956, 's'), (396, 932, 's'), (373, 938)]
    d.shape(smooth(pts), c)
    d.shape(ellipse(CX, 950, 7, 9), tones('#ff7ac0'), hi=(-1, 1), sh=(2, -2), lw=3)
    for x, y in ((340, 930), (406, 930)):
        d.shape(circle(x, y, 4), tones('#8fe3ff'), hi=(-1, 1), sh=(1, -1), lw=2.5)


def cap_04(d):    # knitted beanie with pompom
    c = tones('#3fc1b0')
    d.shape(circle(CX, 984, 18), WHITE, inner=dots((350, 960, 400, 1004), 2, '#e6dff0', 8, 2))
    d.shape(sym([(CX, 976), (412, 968), (438, 940), (448, 902), (CX, 900)]), c,
            inner=''.join('<path d="M%s 900 L%s 975" %s/>' % (x, x + (x - CX) * 0.1, ln(c[2], 2.5)) for x in range(318, 440, 12)))
    d.shape(smooth([(294, 884), (452, 884), (456, 910), (290, 910)], True, 0.12), c)
    for x in range(300, 450, 12):
        d.line('M%s 888 L%s 906' % (x, x), c[2], 2.5)


def cap_05(d):    # straw sun hat
    c = tones('#f3cf7a')
    d.shape(ellipse(CX, 904, 128, 26), c)
    d.shape(sym([(CX, 972), (408, 968), (428, 944), (432, 906), (CX, 900)]), c,
            inner='<path d="M300 930 L450 930" %s/>' % ln(c[2], 2))
    d.shape(smooth([(313, 922), (433, 922), (434, 906), (312, 906)], True, 0.1), tones('#ff7aa2'), hi=(-1, 1), sh=(2, -2))
    d.shape(flower(420, 914, 13), WHITE, hi=(-1, 1), sh=(2, -2))
    d.fill(circle(420, 914, 4.5), '#ffcf3f')
    d.line('M262 900 Q373 884 484 900', c[2], 2.5)


def cap_06(d):    # alice headband with a tiny bow
    c = tones('#8c6cf0')
    d.shape(smooth(head_arc(9, 850) + head_arc(2, 852)[::-1], True, 0.17), c)
    bow(d, 332, 918, 0.8, tones('#ff9ad0'), tails=False)


def cap_07(d):    # flower crown
    d.line(smooth(head_arc(6, 870), False), tones('#58b36a')[0], 6)
    cols = ['#ff8fb8', '#ffe066', '#ffffff', '#b49cff', '#ff8fb8', '#ffe066', '#ffffff', '#b49cff', '#ff8fb8']
    arc = head_arc(8, 872)
    step = max(1, len(arc) // 9)
    pos = [(322, 892), (334, 916), (352, 932), (373, 938), (394, 932), (412, 916), (424, 892)]
    for k, (x, y) in enumerate(pos):
        if k % 2:
            d.shape(ellipse(x + 6, y - 6, 8, 4, 30), tones('#6fcf7a'), hi=(-1, 1), sh=(1, -1), lw=2.5)
        d.shape(flower(x, y, 11 if k % 2 == 0 else 9, 5, k), tones(cols[k]), hi=(-1, 1), sh=(2, -2), lw=3)
        d.fill(circle(x, y, 3.5), '#ff9f43' if cols[k] != '#ffe066' else '#ff7a7a')


def cap_08(d):    # baseball cap
    c = tones('#4a86f0')
    d.shape(sym([(CX, 968), (412, 962), (436, 932), (442, 890), (CX, 886)]), c,
            inner='<path d="M373 968 L373 890" %s/>' % ln(c[2], 3))
    d.shape(smooth([(300, 894), (446, 894), (452, 880), (418, 866), (373, 862), (328, 866), (294, 880)], True, 0.2),
            tones('#2f5fc0'))
    d.shape(circle(CX, 968, 5), c, hi=(-1, 1), sh=(1, -1), lw=3)
    d.shape(star(CX, 926, 14), tones('#ffe066'), hi=(-1, 1), sh=(1, -1), lw=3)


def cap_09(d):    # witch hat
    c = tones('#7a4fc8')
    d.shape(smooth([(322, 920), (352, 966), (376, 1000), (416, 1018, 's'), (400, 996), (408, 966), (426, 920)], True, 0.18), c)
    d.shape(ellipse(CX, 912, 100, 20), c)
    d.shape(smooth([(328, 932), (420, 932), (424, 916), (324, 916)], True, 0.1), tones('#ff9f43'), hi=(-1, 1), sh=(1, -2))
    d.shape(star(CX + 6, 958, 12), tones('#ffe066'), hi=(-1, 1), sh=(1, -1), lw=3)
    d.shape(smooth([(360, 932), (386, 932), (386, 916), (360, 916)], True, 0.05), GOLD, hi=(-1, 1), sh=(1, -1), lw=3)


def cap_10(d):    # red beret, tilted
    c = tones('#e5485a')
    d.shape(smooth([(300, 912), (318, 950), (366, 972), (424, 966), (458, 938), (452, 912), (420, 904), (360, 900)], True, 0.2), c)
    d.shape(smooth([(318, 900), (430, 900), (432, 912), (316, 912)], True, 0.1), c, hi=(-1, 1), sh=(2, -2))
    d.line('M378 972 L382 986', INK, 5)


def cap_11(d):    # cat-ear headband
    c = tones('#3f3550', 0.3, 0.2)
    d.shape(smooth(head_arc(9, 850) + head_arc(2, 852)[::-1], True, 0.17), c)
    for sg in (-1, 1):
        x = CX + 40 * sg
        ear = smooth([(x - 20 * sg, 918, 's'), (x + 8 * sg, 968, 's'), (x + 22 * sg, 906, 's')], True)
        d.shape(ear, c)
        d.fill(smooth([(x - 10 * sg, 920, 's'), (x + 6 * sg, 952, 's'), (x + 14 * sg, 914, 's')], True), '#ff9ac8')


CAPS = [cap_01, cap_02, cap_03, cap_04, cap_05, cap_06, cap_07, cap_08, cap_09, cap_10, cap_11]

# ------------------------------------------------------------------ earrings


def both(fn):
    def g(d):
        for (x, y), s in ((LOBE_L, -1), (LOBE_R, 1)):
            fn(d, x, y, s)
    return g


@both
def er_01(d, x, y, s):   # pink drop hearts (default)
    d.shape(circle(x, y, 3.5), GOLD, hi=(-1, 1), sh=(1, -1), lw=2.5)
    d.line('M%s %s L%s %s' % (f(x), f(y - 3), f(x), f(y - 10)), GOLD[2], 2.5)
    d.shape(heart(x, y - 17, 7.5), tones('#ff6f9f'), hi=(-1, 1), sh=(1, -2), lw=3)


@both
def er_02(d, x, y, s):   # gold hoops
    d.add('<path d="%s" %s/>' % (circle(x, y - 12, 12), ln(INK, 8)))
    d.add('<path d="%s" %s/>' % (circle(x, y - 12, 12), ln(GOLD[0], 4)))


@both
def er_03(d, x, y, s):   # pearl studs
    d.shape(circle(x, y, 6), WHITE, hi=(-1, 1), sh=(2, -2), lw=3)


@both
def er_04(d, x, y, s):   # stars
    d.shape(star(x, y - 10, 10), GOLD, hi=(-1, 1), sh=(2, -2), lw=3)


@both
def er_05(d, x, y, s):   # blue teardrops
    d.shape(circle(x, y, 3), SILVER, flat=True, lw=2)
    d.shape(smooth([(x, y - 5, 's'), (x + 7, y - 18), (x, y - 26), (x - 7, y - 18)], True, 0.2), tones('#4fb8ff'),
            hi=(-1, 1), sh=(2, -2), lw=3)


@both
def er_06(d, x, y, s):   # cherries
    d.line('M%s %s q-2 -8 -6 -16 M%s %s q2 -8 6 -14' % (f(x), f(y), f(x), f(y)), '#4a9a4a', 3)
    d.shape(circle(x - 6, y - 20, 6), tones('#ff3f5a'), hi=(-1, 1), sh=(2, -2), lw=3)
    d.shape(circle(x + 6, y - 18, 6), tones('#ff3f5a'), hi=(-1, 1), sh=(2, -2), lw=3)


@both
def er_07(d, x, y, s):   # daisies
    d.shape(flower(x, y - 4, 9), WHITE, hi=(-1, 1), sh=(1, -1), lw=2.5)
    d.fill(circle(x, y - 4, 3), '#ffcf3f')


@both
def er_08(d, x, y, s):   # tassels
    d.shape(circle(x, y, 3.5), GOLD, flat=True, lw=2.5)
    d.shape(smooth([(x - 4, y - 4), (x + 4, y - 4), (x + 8, y - 30, 's'), (x - 8, y - 30, 's')], True, 0.1),
            tones('#9a6ee8'), hi=(-1, 1), sh=(2, -2), lw=3)
    for k in (-4, 0, 4):
        d.line('M%s %s L%s %s' % (f(x + k * 0.5), f(y - 10), f(x + k), f(y - 28)), tones('#9a6ee8')[2], 1.5)


@both
def er_09(d, x, y, s):   # moon charms
    d.shape(circle(x, y, 3), SILVER, flat=True, lw=2)
    d.line('M%s %s L%s %s' % (f(x), f(y - 3), f(x), f(y - 7)), SILVER[2], 2.5)
    d.shape(crescent(x, y - 17, 10), tones('#ffe066'), hi=(-1, 1), sh=(2, -2), lw=3)


EARRINGS = [er_01, er_02, er_03, er_04, er_05, er_06, er_07, er_08, er_09]

# ------------------------------------------------------------------ necklaces


# Necklaces hang low and bold: the chain leaves the body at the base of the
# neck, below every collar (so it never lies on top of a high collar and
# reads as going under it), the pendant sits on the breastbone just left of
# where the bag straps cross, big enough to read beside long hair, with a
# light rim that shows on dark tops and dark hair alike.
NECK_Y = 710          # where the chain meets the neck base, left and right
NECK_W = 27           # half the chain's width there
PEND_Y = 684          # the pendant's centre
HALO = '#fff6e0'


def chain_path(y=PEND_Y + 8, w=NECK_W, top=NECK_Y):
    return 'M%s %s Q%s %s %s %s Q%s %s %s %s' % (f(CX - w), top, f(CX - w + 2), f(y + 4), f(CX), f(y),
                                              f(CX + w - 2), f(y + 4), f(CX + w), top)


def chain(d, col, y=PEND_Y + 8, w=NECK_W, lw=4, top=NECK_Y):
    p = chain_path(y, w, top)
    d.line(p, HALO, lw + 9)
    d.line(p, INK, lw + 4)
    d.line(p, col, lw)


def halo(d, path, w=5):
    d.add('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linejoin="round"/>' % (path, HALO, w * 2 + 4))


def bead_arc(d, n, rx, ry, r, cols, top=NECK_Y, flat=False):
    """Beads along a U from the left end of the neck base to the right."""
    pts = []
    for k in range(n):
        t = k / (n - 1)
        a = math.pi * (1.0 + t)
        pts.append((CX + rx * math.cos(a), top + ry * math.sin(a)))
    for x, y in pts:
        d.fill(circle(x, y, r + 3), HALO, 0.95)
    for k, (x, y) in enumerate(pts):
        d.shape(circle(x, y, r), tones(cols[k % len(cols)]), hi=(-1, 1), sh=(1, -2), lw=2.5, flat=flat)
    return pts


def nk_01(d):   # pearls, with a bigger pearl at the front
    bead_arc(d, 11, NECK_W + 1, 26, 5.5, ['#ffffff'])
    d.fill(circle(CX, NECK_Y - 26 - 8, 10), HALO, 0.95)
    d.shape(circle(CX, NECK_Y - 26 - 8, 7.5), WHITE, hi=(-2, 2), sh=(2, -2), lw=3)


def nk_02(d):   # heart locket
    chain(d, GOLD[0])
    halo(d, heart(CX, PEND_Y - 2, 17))
    d.shape(heart(CX, PEND_Y - 2, 17), GOLD, hi=(-2, 2), sh=(2, -2), lw=3)
    d.shape(heart(CX, PEND_Y - 1, 8), tones('#ff4f8f'), flat=True, lw=0)


def nk_03(d):   # star pendant on silver
    chain(d, SILVER[0])
    halo(d, star(CX, PEND_Y - 4, 18))
    d.shape(star(CX, PEND_Y - 4, 18), tones('#ffd21f'), hi=(-2, 2), sh=(2, -2), lw=3)


def nk_04(d):   # ribbon with a cameo
    c = tones('#ff4f8f')
    chain(d, c[0], lw=5)
    halo(d, ellipse(CX, PEND_Y - 4, 11, 14))
    d.shape(ellipse(CX, PEND_Y - 4, 11, 14), GOLD, hi=(-1, 1), sh=(1, -2), lw=3)
    d.shape(ellipse(CX, PEND_Y - 4, 7, 10), WHITE, hi=(-1, 1), sh=(1, -2), lw=2)
    d.fill(circle(CX, PEND_Y - 1, 3.2), '#ff8fb8')


def nk_05(d):   # flower garland
    cols = ['#ff5f9f', '#ffd21f', '#ffffff', '#9a7cff']
    n = 9
    for k in range(n):
        t = k / (n - 1)
        a = math.pi * (1.0 + t)
        x = CX + (NECK_W + 4) * math.cos(a)
        y = NECK_Y + 30 * math.sin(a)
        d.fill(circle(x, y, 11), HALO, 0.95)
        d.shape(flower(x, y, 9, 5, k), tones(cols[k % 4]), hi=(-1, 1), sh=(1, -1), lw=2.5)
        d.fill(circle(x, y, 2.8), '#ff9f43')


def nk_06(d):   # rainbow beads
    bead_arc(d, 13, NECK_W + 1, 28, 4.8, ['#ff4f5f', '#ff9f2a', '#ffd21f', '#3fc65a', '#2f9cff', '#8f6cff'], flat=True)


def nk_07(d):   # gem bib, hung below the collar
    c = GOLD
    bib = smooth([(CX - 26, NECK_Y), (CX - 14, NECK_Y - 22), (CX, NECK_Y - 30), (CX + 14, NECK_Y - 22),
                  (CX + 26, NECK_Y), (CX + 18, NECK_Y), (CX + 8, NECK_Y - 14), (CX, NECK_Y - 17),
                  (CX - 8, NECK_Y - 14), (CX - 18, NECK_Y)], True, 0.18)
    halo(d, bib, 4)
    d.shape(bib, c, hi=(-1, 1), sh=(1, -2), lw=3)
    for x, y, col in ((CX - 15, NECK_Y - 14, '#2fc8ff'), (CX, NECK_Y - 27, '#ff3f7f'),
                      (CX + 15, NECK_Y - 14, '#2fc8ff')):
        d.shape(smooth([(x, y + 7, 's'), (x + 6, y, 's'), (x, y - 8, 's'), (x - 6, y, 's')], True), tones(col),
                hi=(-1, 1), sh=(1, -1), lw=2.5)


def nk_08(d):   # moon pendant
    chain(d, GOLD[0])
    halo(d, crescent(CX, PEND_Y - 4, 16))
    d.shape(crescent(CX, PEND_Y - 4, 16), tones('#ffd21f'), hi=(-1, 1), sh=(2, -2), lw=3)


def nk_09(d):   # ribbon with a bow
    c = tones('#4f63f0')
    chain(d, c[0], lw=5)
    bow(d, CX, PEND_Y + 2, 1.2, c)


NECKLACES = [nk_01, nk_02, nk_03, nk_04, nk_05, nk_06, nk_07, nk_08, nk_09]

# ------------------------------------------------------------------ bags


def strap_cross(d, col, x1=470, y1=520, w=5):
    p = 'M338 718 Q350 640 %s %s' % (x1, y1) if False else 'M338 716 L%s %s' % (x1, y1)
    d.line(p, INK, w + 4)
    d.line(p, col, w)


def strap_shoulder(d, col, x1=466, y1=520, w=5):
    p = 'M418 716 Q452 640 %s %s' % (x1, y1)
    d.line(p, INK, w + 4)
    d.line(p, col, w)


def bag_01(d):   # pink heart cross-body (default)
    c = tones('#ff7ab0')
    strap_cross(d, c[2], 470, 500)
    d.shape(heart(478, 478, 34), c)
    d.shape(circle(478, 492, 5), GOLD, hi=(-1, 1), sh=(1, -1), lw=3)
    d.line('M452 496 Q478 482 504 496', c[2], 3)


def bag_02(d):   # round straw bag
    c = tones('#e9b764')
    strap_shoulder(d, '#a8743a', 478, 520)
    d.shape(circle(482, 480, 34), c, inner=''.join('<path d="%s" %s/>' % (circle(482, 480, r), ln(c[2], 2)) for r in (10, 20, 28)))
    d.shape(flower(496, 494, 10), WHITE, hi=(-1, 1), sh=(1, -1), lw=3)
    d.fill(circle(496, 494, 3.5), '#ff9f43')


def bag_03(d):   # kitty purse
    c = tones('#ffffff')
    strap_cross(d, '#ff8fb8', 476, 504)
    for sg in (-1, 1):
        d.shape(smooth([(480 + 12 * sg, 500, 's'), (480 + 30 * sg, 524, 's'), (480 + 32 * sg, 494, 's')], True), c)
    d.shape(ellipse(480, 474, 36, 32), c)
    d.fill(circle(468, 480, 3.5), INK)
    d.fill(circle(492, 480, 3.5), INK)
    d.fill(ellipse(480, 472, 3, 2), '#ff8fb8')
    d.line('M474 466 q3 -3 6 0 q3 -3 6 0', INK, 2)
    bow(d, 500, 500, 0.55, tones('#ff6f9f'), tails=False)


def bag_04(d):   # canvas tote
    c = tones('#7fd0c4')
    p = 'M430 706 Q450 640 462 540 M430 706 Q470 660 510 540'
    d.line(p, INK, 9)
    d.line(p, c[0], 5)
    d.shape(smooth([(448, 546, 's'), (522, 546, 's'), (530, 420, 's'), (442, 420, 's')], True), c,
            inner=''.join('<path d="M%s 420 L%s 546" %s/>' % (x, x + 2, ln(c[1], 3)) for x in range(452, 530, 14)))
    d.shape(heart(486, 482, 16), tones('#ff7a8a'), hi=(-1, 1), sh=(2, -2), lw=3)


def bag_05(d):   # rainbow barrel bag on a shoulder strap
    c = tones('#8fc4ff')
    strap_shoulder(d, '#3f5fb0', 470, 506)
    body = smooth([(446, 510), (514, 510), (526, 480), (514, 448), (446, 448), (434, 480)], True, 0.2)
    d.shape(body, c, inner=''.join('<rect x="420" y="%d" width="120" height="8" fill="%s"/>' % (y, col)
                                   for y, col in ((492, '#ff8fb1'), (478, '#ffe066'), (464, '#8fe3a0'))))
    for x0 in (446, 514):
        d.shape(ellipse(x0, 479, 7, 30), tones('#3f5fb0'), hi=(-1, 1), sh=(2, -2), lw=3)
    d.line('M452 514 Q480 530 508 514', '#3f5fb0', 4)


def bag_06(d):   # star purse
    c = tones('#ffd23f')
    strap_cross(d, '#b38cff', 476, 508)
    d.shape(star(480, 476, 38, 20, 0.0), c)
    d.fill(circle(472, 482, 3), INK)
    d.fill(circle(488, 482, 3), INK)
    d.line('M474 472 q6 -5 12 0', INK, 2.5)


def bag_07(d):   # handbag held in the hand
    c = tones('#e5485a')
    d.add('<path d="M440 444 Q450 484 466 444" %s/>' % ln(INK, 9))
    d.add('<path d="M440 444 Q450 484 466 444" %s/>' % ln('#8a2a3a', 5))
    d.shape(smooth([(426, 446, 's'), (482, 446, 's'), (488, 392, 's'), (420, 392, 's')], True), c)
    d.shape(smooth([(426, 446, 's'), (482, 446, 's'), (480, 424), (454, 414), (428, 424)], True, 0.2), c, hi=(-1, 1), sh=(2, -3))
    d.shape(circle(454, 418, 5), GOLD, hi=(-1, 1), sh=(1, -1), lw=3)


def bag_08(d):   # satchel with a flap
    c = tones('#a0643a')
    strap_cross(d, c[2], 470, 510)
    d.shape(smooth([(444, 516, 's'), (518, 516, 's'), (520, 440, 's'), (442, 440, 's')], True), c)
    d.shape(smooth([(444, 516, 's'), (518, 516, 's'), (516, 474), (481, 464), (446, 474)], True, 0.2), tones('#c98a4e'))
    d.shape(smooth([(474, 476), (488, 476), (488, 462), (474, 462)], True, 0.1), GOLD, hi=(-1, 1), sh=(1, -1), lw=3)


def bag_09(d):   # bunny bag
    c = tones('#f3eafc')
    strap_cross(d, '#9a7be6', 476, 506)
    for sg in (-1, 1):
        d.shape(ellipse(480 + 12 * sg, 526, 8, 22, -10 * sg), c, hi=(-1, 1), sh=(2, -2))
        d.fill(ellipse(480 + 12 * sg, 526, 3.5, 15, -10 * sg), '#ffaccb')
    d.shape(ellipse(480, 472, 34, 32), c)
    d.fill(circle(469, 478, 3.5), INK)
    d.fill(circle(491, 478, 3.5), INK)
    d.fill(ellipse(480, 470, 3, 2.2), '#ff8fb8')
    d.fill(ellipse(462, 466, 5, 3), '#ffaccb', 0.8)
    d.fill(ellipse(498, 466, 5, 3), '#ffaccb', 0.8)


def bag_10(d):   # strawberry purse
    c = tones('#ff4f6a')
    strap_cross(d, '#5ab86a', 474, 508)
    d.shape(smooth([(452, 506), (482, 512), (510, 504), (512, 476), (498, 446), (482, 432, 's'), (466, 446), (452, 476)],
                   True, 0.2), c, inner=''.join('<path d="%s" fill="#ffe9a8"/>' % ellipse(x, y, 1.8, 2.6)
                                                for x, y in ((466, 490), (482, 494), (498, 490), (472, 472), (490, 472),
                                                             (480, 454), (462, 462), (502, 462))))
    d.shape(smooth([(456, 508, 's'), (468, 500), (482, 514, 's'), (496, 500), (508, 508, 's'), (496, 518), (468, 518)], True, 0.2),
            tones('#5ab86a'), hi=(-1, 1), sh=(1, -2), lw=3)


BAGS = [bag_01, bag_02, bag_03, bag_04, bag_05, bag_06, bag_07, bag_08, bag_09, bag_10]
