"""Dresses, coats, skirts/trousers, leggings and shoes."""
from geom import *
from cloth import *
from body import pants_pts, pants_path, torso_side, foot_path

WHITE = ('#ffffff', '#ffffff', '#e6dff0')
GOLD = tones('#f6c443')


def sash(d, col, y=548, h=16, bow_at=None):
    hw = torso_hw(y) + 5
    d.shape(smooth([(CX - hw, y + h / 2), (CX + hw, y + h / 2), (CX + hw + 1, y - h / 2), (CX - hw - 1, y - h / 2)],
                   True, 0.08), col, hi=(-2, 3), sh=(3, -5))
    if bow_at:
        bow(d, bow_at[0], bow_at[1], 1.1, col)


# ------------------------------------------------------------------ dresses

def dress_01(d):   # pink party dress, the studio default
    pink = tones('#ff8fba')
    d.shape(skirt(top=548, hem=296, hw_hem=104, p=1.3, wave=5, amp=6, curve=8), WHITE)
    d.shape(skirt(top=550, hem=312, hw_hem=98, p=1.3, wave=5, amp=9, curve=8), pink,
            inner=dots((250, 300, 500, 540), 3.2, pink[1], 26, 3))
    folds(d, ['M350 520 Q344 420 326 330', 'M396 520 Q402 420 420 330', 'M373 530 L373 320'], pink[2])
    for s in 'LR':
        d.shape(puff(s), pink)
    d.shape(bodice('round', 3, 545), pink)
    # white collar
    for sg in (-1, 1):
        d.shape(smooth([(CX, 700, 's'), (CX + 6 * sg, 712), (CX + 19 * sg, 720, 's'), (CX + 26 * sg, 706),
                        (CX + 20 * sg, 692), (CX + 6 * sg, 690)], True, 0.18), WHITE, hi=(-2, 2), sh=(3, -4))
    sash(d, tones('#ffd36e'), bow_at=(CX, 548))


def dress_02(d):   # ball gown
    c = tones('#9db8ff')
    d.shape(skirt(top=550, hem=96, hw_hem=150, p=0.6, curve=14, wave=7, amp=5), c,
            inner=''.join('<path d="%s" fill="#ffffff" opacity="0.8"/>' % star(x, y, 5)
                          for x, y in ((300, 160), (350, 230), (420, 190), (455, 120), (330, 330),
                                       (400, 300), (270, 110), (380, 400), (440, 420))))
    folds(d, ['M348 520 Q320 300 270 120', 'M398 520 Q426 300 476 120', 'M373 520 L373 100',
              'M360 520 Q350 300 320 110', 'M386 520 Q396 300 426 110'], c[2])
    d.shape(strap_bodice(692, 3, 540, (393, 418)), tones('#c3a6ff'))
    d.shape(sym([(CX, 660), (400, 662), (416, 672), (torso_side(620, 4), 630, 's'), (CX + 22, 612), (CX, 606)]),
            tones('#ffffff'), hi=(-2, 2), sh=(3, -4))
    sash(d, tones('#c3a6ff'), 548, 12)
    d.shape(flower(CX, 550, 9), tones('#ffd1ea'))
    d.shape(circle(CX, 550, 3.5), GOLD, hi=(-1, 1), sh=(1, -1))


def dress_03(d):   # yellow sundress with tiers and daisies
    c = tones('#ffd54f')
    tiers = [(440, 80, 330), (495, 66, 420)]
    d.shape(skirt(top=548, hem=322, hw_hem=96, p=1.2, curve=6), c)
    d.shape(skirt(top=548, hem=420, hw_hem=74, p=1.1, curve=5), c)
    d.shape(skirt(top=548, hem=482, hw_hem=58, p=1.0, curve=4), c)
    for x, y in ((320, 345), (360, 360), (405, 350), (440, 360), (340, 440), (395, 445), (373, 505), (420, 440)):
        d.shape(flower(x, y, 8), WHITE, hi=(-1, 1), sh=(2, -2), lw=2.5)
        d.fill(circle(x, y, 3), '#ff9f43')
    d.shape(strap_bodice(690, 3, 540, (396, 416)), c)
    d.line('M%s 690 Q373 670 %s 690' % (f(CX - 16), f(CX + 16)), c[2], 3)
    d.shape(flower(CX, 690, 9), tones('#ff8fa3'), hi=(-1, 1), sh=(2, -2))
    d.fill(circle(CX, 690, 3), '#fff3a0')


def dress_04(d):   # sailor dress
    navy = tones('#3f5fb0')
    wh = WHITE
    d.shape(skirt(top=548, hem=350, hw_hem=86, p=1.0, curve=6), navy)
    for k in range(-3, 4):
        x = CX + k * 22
        d.line('M%s 540 L%s 356' % (f(CX + k * 8), f(x)), navy[2], 3)
    d.shape(skirt(top=368, hem=352, hw_top=84, hw_hem=86, p=1, curve=6), wh, hi=(-2, 2), sh=(2, -3))
    for s in 'LR':
        d.shape(sleeve(s, 640, 7, 3), wh)
        d.shape(sleeve_cuff(s, 646, 9, 12), navy, hi=(-2, 2), sh=(2, -3))
    d.shape(bodice('v', 3, 545), wh)
    # square sailor collar
    for sg in (-1, 1):
        d.shape(smooth([(CX, 668, 's'), (CX + 19 * sg, 719, 's'), (CX + 56 * sg, 706, 's'), (CX + 52 * sg, 664, 's'),
                        (CX + 12 * sg, 652, 's')], True), navy, hi=(-2, 2), sh=(3, -4))
        d.line('M%s 714 L%s 705 L%s 668' % (f(CX + 26 * sg), f(CX + 50 * sg), f(CX + 47 * sg)), '#ffffff', 3)
    bow(d, CX, 652, 1.2, tones('#ff5a6e'))
    d.shape(sym([(CX, 556), (CX + torso_hw(556) + 5, 556), (CX + torso_hw(540) + 5, 540, 's'), (CX, 540)]),
            navy, hi=(-1, 2), sh=(2, -3))


def dress_05(d):   # mermaid gown
    c = tones('#3cc8c0')
    pts = [(CX, 552), (torso_side(552, 4), 552, 's'), (torso_side(505, 5) + 2, 505), (433, 440), (426, 330),
           (418, 250), (426, 170), (458, 120), (488, 84, 's'), (440, 92), (400, 86, 's'), (CX, 96)]
    sk = sym(pts)
    scales = []
    for row in range(14):
        y = 540 - row * 26
        for k in range(-6, 7):
            x = CX + k * 18 + (9 if row % 2 else 0)
            scales.append('<path d="M%s %s q9 -14 18 0" %s/>' % (f(x - 9), f(y), ln(c[1], 2.5)))
    d.shape(sk, c, inner=''.join(scales))
    # fin ruffle at the hem
    d.shape(sym([(CX, 180), (418, 180), (442, 150), (470, 116), (494, 84, 's'), (452, 96), (420, 84, 's'),
                 (395, 98), (CX, 88, 's')]), tones('#a4f0e4'))
    folds(d, ['M410 160 Q430 120 452 98', 'M336 160 Q316 120 294 98', 'M373 170 L373 96'], tones('#a4f0e4')[2])
    d.shape(strap_bodice(688, 3, 540, (395, 417)), tones('#b68cf0'),
            inner=''.join('<path d="%s" fill="#e6d4ff"/>' % circle(x, y, 3)
                          for x, y in ((355, 660), (390, 660), (373, 640), (345, 620), (400, 620), (373, 595))))
    d.shape(sym([(CX, 700), (CX + 14, 700), (CX + 22, 684), (CX + 12, 672), (CX, 680, 's')]),
            tones('#ffb8d9'), hi=(-1, 1), sh=(2, -2), lw=3)


def dress_06(d):   # ballerina tutu
    c = tones('#ff9ec7')
    tulle = tones('#ffd0e6')
    d.shape(pants_path(3, 410), c)
    for k, (hem, hw, amp) in enumerate(((420, 132, 8), (438, 124, 8), (456, 114, 7))):
        d.shape(skirt(top=540 - k * 2, hem=hem, hw_top=58, hw_hem=hw, p=0.55, wave=8, amp=amp, curve=6),
                tulle if k != 1 else tones('#ffe2ef'))
    for x in (300, 330, 360, 390, 420, 450):
        d.line('M%s 520 L%s 456' % (f(CX + (x - CX) * 0.4), f(x)), tulle[2], 2.5)
    d.shape(strap_bodice(690, 3, 520, (396, 416)), c,
            inner='<path d="M330 600 Q373 570 416 600" %s/><path d="M330 630 Q373 600 416 630" %s/>'
                  % (ln(c[1], 3), ln(c[1], 3)))
    d.shape(sym([(CX, 532), (CX + 48, 532), (CX + 52, 518, 's'), (CX, 514)]), c, hi=(-1, 1), sh=(2, -3))
    d.shape(flower(CX - 30, 698, 8), tones('#fff0a8'), hi=(-1, 1), sh=(2, -2))
    d.shape(flower(CX + 30, 698, 8), tones('#fff0a8'), hi=(-1, 1), sh=(2, -2))


def dress_07(d):   # denim pinafore over a striped tee
    tee = tones('#ffffff')
    red = '#ff6b6b'
    for s in 'LR':
        d.shape(sleeve(s, 632, 6, 2), WHITE, inner=stripes_h((250, 600, 500, 720), 6, red, 8))
    d.shape(bodice('round', 3, 540), WHITE, inner=stripes_h((300, 520, 450, 740), 6, red, 8))
    den = tones('#5b8fd6')
    d.shape(skirt(top=556, hem=346, hw_hem=84, p=1.0, curve=6), den)
    d.line('M%s 356 Q373 348 %s 356' % (f(CX - 82), f(CX + 82)), den[1], 3)
    bib = sym([(CX, 662), (CX + 30, 662, 's'), (CX + 32, 560), (CX + torso_hw(555) + 5, 556, 's'), (CX, 556)])
    d.shape(bib, den)
    for sg in (-1, 1):
        d.shape(smooth([(CX + 22 * sg, 664), (CX + 32 * sg, 664), (CX + 38 * sg, 716), (CX + 28 * sg, 716)], True, 0.05),
                den, hi=(-1, 1), sh=(2, -3))
        d.shape(circle(CX + 27 * sg, 656, 5), GOLD, hi=(-1, 1), sh=(2, -2), lw=3)
    d.shape(heart(CX, 610, 16), tones('#ff7aa2'), hi=(-2, 2), sh=(3, -3))
    d.add('<path d="M%s 590 L%s 626 L%s 626 L%s 590" %s stroke-dasharray="4 4"/>'
          % (f(CX - 22), f(CX - 22), f(CX + 22), f(CX + 22), ln(den[1], 2)))
    for sg in (-1, 1):
        d.shape(smooth([(CX + 44 * sg, 470, 's'), (CX + 72 * sg, 470, 's'), (CX + 70 * sg, 440),
                        (CX + 58 * sg, 432), (CX + 46 * sg, 440)], True, 0.2), den, hi=(-1, 1), sh=(2, -3), lw=3)


def dress_08(d):   # saree with a gold border and a shoulder drape
    c = tones('#ff6a9a')
    gold = GOLD
    blouse = tones('#ffb23f')
    for s in 'LR':
        d.shape(sleeve(s, 650, 5, 1), blouse)
    d.shape(bodice('round', 3, 600), blouse)
    # skirt: straight, ankle length, pleats at the front
    sk = sym([(CX, 570), (torso_side(570, 5), 570, 's'), (torso_side(505, 6), 505), (CX + 58, 440), (CX + 62, 300),
              (CX + 66, 180), (CX + 70, 96, 's'), (CX + 30, 92), (CX, 94)])
    d.shape(sk, c, inner=stripes_h((250, 90, 500, 112), 16, gold[0], 0) +
            ''.join('<path d="%s" fill="%s"/>' % (flower(x, y, 6), c[1])
                    for x, y in ((330, 420), (410, 430), (350, 300), (400, 250), (330, 200), (420, 330))))
    for x in (356, 366, 376, 386):
        d.line('M%s 470 L%s 100' % (x, x - 4 + (x - 370) * 0.3), c[2], 3)
    # the pallu: from the waist on the right up across the chest over the left shoulder
    pal = smooth([(322, 722), (350, 714), (400, 640), (430, 560), (434, 520, 's'), (404, 500), (362, 560),
                  (336, 640), (318, 700), (314, 690), (304, 600), (300, 520), (312, 470, 's'), (290, 470),
                  (292, 600), (306, 700)], True, 0.16)
    d.shape(pal, c)
    d.line('M300 520 L300 478', gold[0], 6)
    d.line('M322 716 Q356 706 396 640 Q418 600 430 540', gold[0], 5)
    d.line('M322 716 Q356 706 396 640 Q418 600 430 540', gold[2], 1.5)


def dress_09(d):   # polka-dot rock'n'roll dress
    c = tones('#ff5a5f')
    d.shape(skirt(top=548, hem=326, hw_hem=112, p=0.8, curve=8), c,
            inner=dots((240, 300, 510, 550), 5, '#ffffff', 28, 7))
    folds(d, ['M350 520 Q330 420 300 340', 'M396 520 Q416 420 446 340'], c[2])
    for s in 'LR':
        d.shape(sleeve(s, 648, 7, 6), c, inner=dots((280, 600, 470, 720), 3.5, '#ffffff', 20, 2))
    d.shape(bodice('v', 3, 545), c, inner=dots((320, 540, 430, 720), 4, '#ffffff', 24, 4))
    for sg in (-1, 1):
        d.shape(smooth([(CX, 668, 's'), (CX + 20 * sg, 720, 's'), (CX + 36 * sg, 714), (CX + 30 * sg, 696),
                        (CX + 8 * sg, 668)], True, 0.2), WHITE, hi=(-2, 2), sh=(3, -3))
    sash(d, tones('#3b3350'), 548, 14)
    d.shape(smooth([(CX - 9, 555), (CX + 9, 555), (CX + 9, 541), (CX - 9, 541)], True, 0.1), GOLD,
            hi=(-1, 1), sh=(2, -2), lw=3)


def dress_10(d):   # cosy winter dress with fur trim
    c = tones('#3fae7a')
    fur = tones('#fff8f0')
    for s in 'LR':
        d.shape(sleeve(s, 508, 5, 3), c)
        d.shape(sleeve_cuff(s, 514, 7, 14), fur, hi=(-2, 2), sh=(2, -3))
    d.shape(skirt(top=548, hem=316, hw_hem=100, p=0.9, curve=8), c)
    d.shape(skirt(top=332, hem=312, hw_top=98, hw_hem=102, p=1, curve=8, wave=8, amp=4), fur, hi=(-2, 2), sh=(2, -3))
    d.shape(bodice('round', 3, 545), c)
    for y in (670, 630, 590):
        d.shape(circle(CX, y, 5), GOLD, hi=(-1, 1), sh=(2, -2), lw=3)
    d.shape(smooth([(CX - 24, 716), (CX - 10, 700), (CX, 698), (CX + 10, 700), (CX + 24, 716), (CX + 30, 706),
                    (CX + 14, 688), (CX, 684), (CX - 14, 688), (CX - 30, 706)], True, 0.2), fur, hi=(-2, 2), sh=(2, -3))
    sash(d, tones('#d84a5a'), 548, 14)
    d.shape(star(CX + 28, 410, 12), GOLD, hi=(-1, 1), sh=(2, -2), lw=3)


DRESSES = [dress_01, dress_02, dress_03, dress_04, dress_05, dress_06, dress_07, dress_08, dress_09, dress_10]

# ------------------------------------------------------------------ coats


def coat_body(d, col, neck='round', hem=455, ease=6, flare=4, inner=''):
    d.shape(bodice(neck, ease, hem, flare), col, inner=inner)


def coat_01(d):    # denim jacket
    c = tones('#5b8fd6')
    for s in 'LR':
        d.shape(sleeve(s, 505, 6, 1), c)
        d.shape(sleeve_cuff(s, 512, 7, 12), c, hi=(-2, 2), sh=(2, -3))
    coat_body(d, c, 'v', 470, 6, 3)
    d.shape(sym([(CX, 705), (CX + 14, 712), (CX + 16, 690), (CX + 6, 666, 's'), (CX, 664)]), WHITE)
    for sg in (-1, 1):
        d.shape(smooth([(CX + 16 * sg, 722, 's'), (CX + 42 * sg, 712, 's'), (CX + 24 * sg, 674, 's'), (CX + 8 * sg, 668, 's')],
                       True), c, hi=(-2, 2), sh=(3, -3))
        d.shape(smooth([(CX + 20 * sg, 640, 's'), (CX + 46 * sg, 640, 's'), (CX + 46 * sg, 618), (CX + 33 * sg, 612),
                        (CX + 20 * sg, 618)], True, 0.2), c, hi=(-1, 1), sh=(2, -3), lw=3)
        d.shape(circle(CX + 33 * sg, 630, 3), GOLD, flat=True, lw=0)
    d.line('M%s 664 L%s 470' % (f(CX + 2), f(CX + 2)), c[2], 3)
    for y in (640, 590, 540, 492):
        d.shape(circle(CX + 9, y, 4), GOLD, hi=(-1, 1), sh=(1, -1), lw=3)
    d.line('M%s 492 L%s 492' % (f(torso_side(492, 6)), f(mx(torso_side(492, 6)))), c[1], 3)


def coat_02(d):    # pink hoodie
    c = tones('#ff93c2')
    # hood lying behind the neck
    d.shape(sym([(CX, 760), (CX + 34, 752), (CX + 52, 726), (CX + 44, 708), (CX, 706)]), c)
    for s in 'LR':
        d.shape(sleeve(s, 505, 7, 3), c)
        d.shape(sleeve_cuff(s, 511, 8, 14), c, hi=(-2, 2), sh=(2, -3))
    coat_body(d, c, 'high', 460, 7, 3)
    d.shape(smooth([(CX - 38, 478), (CX + 38, 478), (CX + 34, 452), (CX - 34, 452)], True, 0.1), c, hi=(-2, 2), sh=(2, -3))
    d.shape(smooth([(CX - 40, 580, 's'), (CX + 40, 580, 's'), (CX + 52, 500, 's'), (CX - 52, 500, 's')], True), c,
            hi=(-2, 2), sh=(3, -4))
    d.line('M%s 574 L%s 574' % (f(CX - 38), f(CX + 38)), c[1], 2)
    for sg in (-1, 1):
        d.line('M%s 722 Q%s 690 %s 664' % (f(CX + 10 * sg), f(CX + 12 * sg), f(CX + 9 * sg)), '#ffffff', 4)
        d.shape(circle(CX + 9 * sg, 662, 4), WHITE, hi=(-1, 1), sh=(1, -1), lw=3)
    d.shape(heart(CX, 620, 14), WHITE, hi=(-2, 2), sh=(3, -3), lw=3)


def coat_03(d):    # breton striped tee
    c = ('#ffffff', '#ffffff', '#e3dcef')
    navy = '#2f4a8f'
    for s in 'LR':
        d.shape(sleeve(s, 626, 6, 2), c, inner=stripes_h((250, 600, 500, 730), 7, navy, 9))
    coat_body(d, c, 'boat', 468, 4, 3, inner=stripes_h((300, 470, 450, 700), 7, navy, 9))
    d.shape(sym([(CX, 708), (395, 714), (402, 721, 's'), (410, 717), (398, 707), (CX, 700)]), tones('#e94f62'),
            hi=(-1, 1), sh=(1, -2), lw=3)
    d.shape(star(CX + 26, 640, 9), tones('#ffcf4a'), hi=(-1, 1), sh=(2, -2), lw=3)


def coat_04(d):    # red blazer with lapels
    c = tones('#e4475c')
    for s in 'LR':
        d.shape(sleeve(s, 505, 6, 1), c)
    coat_body(d, c, 'v', 444, 6, 4)
    d.shape(sym([(CX, 718), (388, 722, 's'), (392, 704), (386, 668), (CX, 640, 's')]), WHITE)
    for sg in (-1, 1):
        d.shape(smooth([(CX + 18 * sg, 726, 's'), (CX + 30 * sg, 712), (CX + 40 * sg, 684, 's'), (CX + 30 * sg, 670, 's'),
                        (CX + 2 * sg, 600, 's'), (CX + 2 * sg, 630, 's')], True), c, hi=(-2, 2), sh=(3, -4))
        d.line('M%s 520 L%s 520' % (f(CX + 20 * sg), f(CX + 48 * sg)), c[2], 3)
    d.shape(sym([(CX, 690), (CX + 7, 688), (CX + 5, 650), (CX, 640, 's')]), tones('#3b5bb0'), hi=(-1, 1), sh=(1, -2), lw=3)
    for y in (590, 556):
        d.shape(circle(CX + 3, y, 4.5), GOLD, hi=(-1, 1), sh=(1, -1), lw=3)
    d.shape(flower(CX + 34, 656, 7), tones('#fff1a8'), hi=(-1, 1), sh=(1, -1), lw=2.5)


def coat_05(d):    # puffer jacket
    c = tones('#ffa23a')
    for s in 'LR':
        sx = 1 if s == 'R' else -1
        d.shape(sleeve(s, 505, 10, 4), c)
        for y in (650, 600, 550):
            x, w = spine_at(arm(s), y)
            d.line('M%s %s L%s %s' % (f(x - w / 2 - 9), y, f(x + w / 2 + 9), y - 3 * sx), c[2], 3)
        d.shape(sleeve_cuff(s, 511, 9, 12), tones('#5a4a7a'), hi=(-1, 1), sh=(2, -2))
    coat_body(d, c, 'high', 452, 10, 4)
    for y in (670, 620, 570, 520):
        hw = torso_hw(y) + 10
        d.line('M%s %s Q373 %s %s %s' % (f(CX - hw + 2), y, y - 6, f(CX + hw - 2), y), c[2], 3)
    d.shape(sym([(CX, 745), (CX + 26, 742), (CX + 34, 716), (CX + 22, 706), (CX, 710)]), c)
    d.line('M%s 740 L%s 458' % (f(CX), f(CX)), '#5a4a7a', 3)
    d.shape(smooth([(CX - 4, 736), (CX + 4, 736), (CX + 4, 722), (CX - 4, 722)], True, 0.1), tones('#c7c2d6'),
            hi=(-1, 1), sh=(1, -1), lw=2.5)


def coat_06(d):    # mint knit jumper with a heart
    c = tones('#8fe0c4')
    for s in 'LR':
        d.shape(sleeve(s, 505, 7, 3), c)
        d.shape(sleeve_cuff(s, 512, 8, 16), c, hi=(-2, 2), sh=(2, -3),)
    coat_body(d, c, 'round', 468, 6, 2,
              inner=''.join('<path d="M%s 700 L%s 470" %s/>' % (x, x, ln(c[1], 2)) for x in range(320, 430, 12)))
    hw = torso_hw(480) + 8
    d.shape(smooth([(CX - hw, 486), (CX + hw, 486), (CX + hw, 464), (CX - hw, 464)], True, 0.05), c, hi=(-2, 2), sh=(2, -3))
    d.shape(sym([(CX, 702), (384, 705), (392, 718, 's'), (398, 716), (388, 698), (CX, 694)]), c, hi=(-1, 1), sh=(2, -2), lw=3)
    d.shape(heart(CX, 606, 20), tones('#ff6f91'), hi=(-2, 2), sh=(3, -3))


def coat_07(d):    # long yellow raincoat with toggles
    c = tones('#ffd23f')
    for s in 'LR':
        d.shape(sleeve(s, 505, 9, 6), c)
        d.shape(sleeve_cuff(s, 512, 9, 10), c, hi=(-2, 2), sh=(2, -3))
    pts = bodice_pts('high', 8, 545)[:-2]
    pts += [(CX + 62, 480), (CX + 74, 380), (CX + 80, 352, 's'), (CX + 30, 344), (CX, 346)]
    d.shape(sym(pts), c)
    d.line('M%s 716 L%s 348' % (f(CX + 4), f(CX + 8)), c[2], 3)
    for y in (670, 610, 550, 490):
        d.shape(smooth([(CX - 12, y + 3), (CX + 20, y + 3), (CX + 20, y - 3), (CX - 12, y - 3)], True, 0.3),
                tones('#a0643a'), hi=(-1, 1), sh=(1, -1), lw=2.5)
    for sg in (-1, 1):
        d.shape(smooth([(CX + 30 * sg, 470, 's'), (CX + 60 * sg, 470, 's'), (CX + 60 * sg, 440), (CX + 30 * sg, 440)],
                       True, 0.1), c, hi=(-1, 1), sh=(2, -3), lw=3)
    d.shape(sym([(CX, 760), (CX + 24, 756), (CX + 40, 728), (CX + 34, 712), (CX, 722)]), c)


def coat_08(d):    # peplum blouse with a bow collar
    c = ('#ffffff', '#ffffff', '#e6def2')
    for s in 'LR':
        d.shape(puff(s, 1.08), c)
    d.shape(skirt(top=530, hem=470, hw_top=46, hw_hem=64, p=1, wave=5, amp=5, curve=4), tones('#ffd6e6'))
    coat_body(d, c, 'high', 522, 5, 2,
              inner=''.join('<path d="%s" fill="#ffcfe0"/>' % circle(x, y, 2.4)
                            for x in range(330, 430, 16) for y in range(530, 700, 20)))
    # the collar stays high round the neck, so a necklace hangs below it
    for sg in (-1, 1):
        d.shape(smooth([(CX, 724, 's'), (CX + 8 * sg, 742, 's'), (CX + 29 * sg, 737), (CX + 29 * sg, 720),
                        (CX + 10 * sg, 713)], True, 0.2), tones('#ffb3cf'), hi=(-2, 2), sh=(2, -3))
    bow(d, CX, 724, 0.85, tones('#ff6f9f'))


def coat_09(d):    # sports jersey
    c = tones('#8b6cf0')
    trim = tones('#ffe05c')
    for s in 'LR':
        d.shape(sleeve(s, 636, 7, 4), c)
        d.shape(sleeve_cuff(s, 640, 9, 10), trim, hi=(-1, 1), sh=(2, -2))
    coat_body(d, c, 'v', 466, 6, 2)
    d.line('M%s 719 L373 668 L%s 719' % (f(CX - 19), f(CX + 19)), trim[0], 6)
    hw = torso_hw(470) + 8
    d.shape(smooth([(CX - hw, 476), (CX + hw, 476), (CX + hw, 462), (CX - hw, 462)], True, 0.05), trim, hi=(-1, 1), sh=(2, -2))
    d.shape(star(CX, 596, 30, 14), trim)
    d.add('<path d="M%s 608 L%s 610 L%s 584" %s/>' % (f(CX - 5), f(CX + 2), f(CX + 2), ln(c[2], 4)))


COATS = [coat_01, coat_02, coat_03, coat_04, coat_05, coat_06, coat_07, coat_08, coat_09]

# ------------------------------------------------------------------ skirts & trousers (worn with coats)


def waistband(d, col, y=548, h=14, ease=6):
    hw = torso_hw(y) + ease
    d.shape(smooth([(CX - hw, y + h / 2), (CX + hw, y + h / 2), (CX + hw, y - h / 2), (CX - hw, y - h / 2)], True, 0.06),
            col, hi=(-2, 2), sh=(2, -3))


def tb_01(d):   # red plaid pleated skirt
    c = tones('#e6505e')
    plaid = (stripes_h((250, 380, 500, 560), 6, c[2], 18) + stripes_v((250, 380, 500, 560), 6, c[2], 18) +
             stripes_v((259, 380, 500, 560), 2, '#ffe38a', 22))
    d.shape(skirt(top=556, hem=392, hw_hem=86, p=1, curve=4, wave=6, amp=5), c, inner=plaid)
    for k in range(-3, 4):
        d.line('M%s 540 L%s 398' % (f(CX + k * 9), f(CX + k * 22)), c[2], 3)
    waistband(d, c, 548, 14, 5)


def tb_02(d):   # jeans
    c = tones('#4f7fd0')
    d.shape(pants_path(6, 96, 3), c)
    for sg in (-1, 1):
        x, w = spine_at(LEG_R, 110)
        x = CX + (x - CX) * sg
        d.shape(smooth([(x - w / 2 - 9, 118), (x + w / 2 + 9, 118), (x + w / 2 + 10, 96), (x - w / 2 - 10, 96)], True, 0.06),
                tones('#7fa6e6'), hi=(-1, 1), sh=(2, -2))
        d.line('M%s 470 L%s 130' % (f(CX + 27 * sg), f(CX + 22 * sg)), c[1], 2)
        d.line('M%s 532 Q%s 500 %s 500' % (f(CX + 20 * sg), f(CX + 22 * sg), f(CX + 44 * sg)), c[2], 3)
    waistband(d, c, 548, 14, 6)
    d.line('M%s 540 L%s 480' % (f(CX + 2), f(CX + 2)), c[2], 3)
    d.shape(circle(CX, 548, 4), GOLD, hi=(-1, 1), sh=(1, -1), lw=2.5)


def tb_03(d):   # denim shorts with turn-ups
    c = tones('#6d9ae0')
    d.shape(pants_path(7, 404, 4), c)
    for sg in (-1, 1):
        x, w = spine_at(LEG_R, 406)
        x = CX + (x - CX) * sg
        d.shape(smooth([(x - w / 2 - 11, 420), (x + w / 2 + 12, 420), (x + w / 2 + 12, 402), (x - w / 2 - 11, 402)],
                       True, 0.05), tones('#a8c6f2'), hi=(-1, 1), sh=(2, -2))
        d.shape(smooth([(CX + 20 * sg, 510, 's'), (CX + 40 * sg, 510, 's'), (CX + 40 * sg, 486), (CX + 30 * sg, 480),
                        (CX + 20 * sg, 486)], True, 0.2), c, hi=(-1, 1), sh=(2, -2), lw=3)
    waistband(d, c, 548, 14, 7)
    d.shape(heart(CX + 32, 450, 9), tones('#ff7aa2'), hi=(-1, 1), sh=(2, -2), lw=3)


def tb_04(d):   # tulle tutu skirt
    for k, (hem, hw, col) in enumerate(((424, 128, '#c9a6ff'), (440, 118, '#e0ccff'), (458, 106, '#c9a6ff'))):
        d.shape(skirt(top=552, hem=hem, hw_top=52, hw_hem=hw, p=0.5, wave=8, amp=7, curve=6), tones(col))
    for x in (290, 330, 373, 416, 456):
        d.line('M%s 530 L%s 466' % (f(CX + (x - CX) * 0.4), f(x)), tones('#c9a6ff')[2], 2.5)
    waistband(d, tones('#9d7be6'), 548, 14, 6)
    d.shape(star(CX + 40, 548, 9), GOLD, hi=(-1, 1), sh=(1, -1), lw=2.5)


def tb_05(d):   # floral maxi skirt
    c = tones('#b69cf0')
    flowers = ''.join('<path d="%s" fill="%s"/>' % (flower(x, y, 7), col)
                      for (x, y), col in zip([(300, 150), (340, 210), (400, 170), (440, 240), (320, 300), (380, 330),
                                              (430, 380), (350, 420), (400, 480), (300, 400), (450, 140), (370, 120)],
                                             ['#ffffff', '#ffd1e8', '#fff2a8'] * 4))
    d.shape(skirt(top=556, hem=98, hw_hem=104, p=1.1, curve=8, wave=6, amp=4), c, inner=flowers)
    folds(d, ['M352 530 Q330 300 300 110', 'M394 530 Q416 300 446 110'], c[2])
    waistband(d, tones('#7f62d6'), 548, 14, 5)


def tb_06(d):   # mustard wide-leg trousers
    c = tones('#f4b63c')
    d.shape(pants_path(8, 92, 26), c)
    for sg in (-1, 1):
        d.line('M%s 470 Q%s 300 %s 100' % (f(CX + 22 * sg), f(CX + 22 * sg), f(CX + 24 * sg)), c[2], 3)
    waistband(d, c, 548, 14, 8)
    for sg in (-1, 1):
        d.shape(circle(CX + 16 * sg, 548, 3.5), tones('#8a5a2a'), flat=True, lw=0)


def tb_07(d):   # green A-line button skirt
    c = tones('#58c27a')
    d.shape(skirt(top=556, hem=356, hw_hem=94, p=1, curve=6), c)
    d.line('M%s 540 L%s 362' % (f(CX), f(CX)), c[2], 3)
    for y in (520, 480, 440, 400):
        d.shape(circle(CX + 7, y, 4.5), GOLD, hi=(-1, 1), sh=(1, -1), lw=3)
    for sg in (-1, 1):
        d.line('M%s 506 Q%s 480 %s 470' % (f(CX + 30 * sg), f(CX + 46 * sg), f(CX + 64 * sg)), c[2], 3)
    waistband(d, c, 548, 14, 6)


def tb_08(d):   # comfy joggers with a side stripe
    c = tones('#9aa3c8')
    d.shape(pants_path(8, 112, 4), c)
    for sg in (-1, 1):
        x, w = spine_at(LEG_R, 120)
        x = CX + (x - CX) * sg
        d.shape(smooth([(x - w / 2 - 8, 128), (x + w / 2 + 8, 128), (x + w / 2 + 7, 108), (x - w / 2 - 7, 108)], True, 0.1),
                c, hi=(-1, 1), sh=(2, -3))
        pts = []
        for y in (470, 400, 320, 250, 175, 130):
            xx, ww = spine_at(LEG_R, y)
            pts.append((CX + (xx + ww / 2 + 5 - CX) * sg, y))
        d.line(smooth(pts, False), '#ffffff', 5)
    waistband(d, c, 548, 16, 8)
    for sg in (-1, 1):
        d.line('M%s 542 L%s 516' % (f(CX + 6 * sg), f(CX + 9 * sg)), '#ffffff', 3)


def tb_09(d):   # coral tiered ruffle skirt
    c = tones('#ff8a70')
    d.shape(skirt(top=556, hem=366, hw_hem=104, p=1, curve=6, wave=7, amp=6), c)
    d.shape(skirt(top=556, hem=430, hw_hem=80, p=1, curve=5, wave=6, amp=6), tones('#ffb09c'))
    d.shape(skirt(top=556, hem=490, hw_hem=62, p=1, curve=4, wave=5, amp=5), c)
    waistband(d, tones('#ffd36e'), 548, 14, 5)


TOPBOTTOMS = [tb_01, tb_02, tb_03, tb_04, tb_05, tb_06, tb_07, tb_08, tb_09]

# ------------------------------------------------------------------ leggings & tights (under dresses)


def leggings(d, col, hem=86, ease=3.5, inner=''):
    d.shape(pants_path(ease, hem, 0), col, inner=inner)


def leg_band(d, y, h, col, ease=5):
    for sg in (-1, 1):
        x, w = spine_at(LEG_R, y)
        x = CX + (x - CX) * sg
        d.shape(smooth([(x - w / 2 - ease, y + h / 2), (x + w / 2 + ease, y + h / 2), (x + w / 2 + ease, y - h / 2),
                        (x - w / 2 - ease, y - h / 2)], True, 0.08), col, hi=(-1, 1), sh=(2, -2))


def bt_01(d):   # white tights
    leggings(d, ('#fdfbff', '#ffffff', '#e4dcef'))


def bt_02(d):   # candy striped tights
    leggings(d, tones('#ffffff'), inner=stripes_h((280, 60, 470, 560), 14, '#ff8fb8', 14))


def bt_03(d):   # navy polka-dot leggings
    leggings(d, tones('#3d4f99'), inner=dots((290, 60, 460, 560), 4, '#ffffff', 20, 5))


def bt_04(d):   # purple star leggings
    c = tones('#9a6ee8')
    st = ''.join('<path d="%s" fill="#ffe66b"/>' % star(x, y, 6)
                 for x, y in ((340, 120), (400, 160), (350, 220), (395, 300), (345, 360), (405, 420), (350, 460),
                              (340, 300), (400, 240), (402, 100)))
    leggings(d, c, inner=st)


def bt_05(d):   # teal capri leggings with lace frill
    c = tones('#2fb5b0')
    leggings(d, c, hem=186)
    for sg in (-1, 1):
        x, w = spine_at(LEG_R, 186)
        x = CX + (x - CX) * sg
        pts = [(x - w / 2 - 6, 192)] + [(x - w / 2 - 6 + k * (w + 12) / 6, 176 if k % 2 else 182) for k in range(1, 6)] + \
              [(x + w / 2 + 6, 192)]
        pts2 = [(x + w / 2 + 7, 180)] + [(x + w / 2 + 7 - k * (w + 14) / 6, 168 if k % 2 else 174) for k in range(1, 6)] + \
               [(x - w / 2 - 7, 180)]
        d.shape(smooth([(x - w / 2 - 5, 194, 's'), (x + w / 2 + 5, 194, 's')] + pts2, True, 0.2), WHITE, hi=(-1, 1), sh=(2, -2))


def bt_06(d):   # striped knee socks
    for sg in (-1, 1):
        sp = cut_spine(LEG_R, 276, 86)
        sp = [(CX + (x - CX) * sg, y, w) for x, y, w in sp]
        d.shape(tube(sp, 3), tones('#ffffff'), inner=stripes_h((300, 60, 450, 270), 10, '#5ac8fa', 10))
        x, w = spine_at(LEG_R, 268)
        x = CX + (x - CX) * sg
        d.shape(smooth([(x - w / 2 - 5, 282), (x + w / 2 + 5, 282), (x + w / 2 + 5, 262), (x - w / 2 - 5, 262)], True, 0.1),
                tones('#5ac8fa'), hi=(-1, 1), sh=(2, -2))


def bt_07(d):   # lilac leggings with fluffy leg warmers
    leggings(d, tones('#c8b4f0'))
    for sg in (-1, 1):
        sp = cut_spine(LEG_R, 220, 90)
        sp = [(CX + (x - CX) * sg, y, w + 10) for x, y, w in sp]
        d.shape(tube(sp, 4), tones('#ff9fc8'),
                inner=''.join('<path d="M%s %s q12 -6 24 0 q12 -6 24 0" %s/>' % (f(CX + 20 * sg - 24), y, ln(tones('#ff9fc8')[2], 2.5))
                              for y in range(110, 220, 22)))


def bt_08(d):   # rainbow tights
    cols = ['#ff7a8a', '#ffb36b', '#ffe66b', '#8fe08a', '#6bc6ff', '#b38cff']
    bands = ''.join('<rect x="280" y="%d" width="200" height="40" fill="%s"/>' % (60 + 40 * k, cols[k % 6]) for k in range(13))
    leggings(d, tones('#ff7a8a'), inner=bands)


def bt_09(d):   # mint heart leggings with ankle ruffles
    c = tones('#8fe0c8')
    hs = ''.join('<path d="%s" fill="#ff7aa2"/>' % heart(x, y, 7)
                 for x, y in ((345, 140), (400, 190), (350, 250), (398, 320), (345, 390), (400, 450), (350, 470),
                              (340, 320), (402, 130)))
    leggings(d, c, hem=100, inner=hs)
    for sg in (-1, 1):
        x, w = spine_at(LEG_R, 100)
        x = CX + (x - CX) * sg
        pts = [(x + w / 2 + 9, 96)] + [(x + w / 2 + 9 - k * (w + 18) / 6, 84 if k % 2 else 90) for k in range(1, 6)] + \
              [(x - w / 2 - 9, 96)]
        d.shape(smooth([(x - w / 2 - 5, 110, 's'), (x + w / 2 + 5, 110, 's')] + pts, True, 0.2), WHITE, hi=(-1, 1), sh=(2, -2))


BOTTOMS = [bt_01, bt_02, bt_03, bt_04, bt_05, bt_06, bt_07, bt_08, bt_09]

# ------------------------------------------------------------------ shoes


def shoe_shape(fx, top=82, w=23, toe=29, sole_y=30):
    return smooth([(fx - w + 6, top), (fx + w - 6, top), (fx + w + 2, 60), (fx + toe * 0.9, 40),
                   (fx + toe * 0.6, sole_y + 4, 's'), (fx - toe * 0.6, sole_y + 4, 's'), (fx - toe * 0.9, 40),
                   (fx - w - 2, 60)], True, 0.18)


def sole(d, fx, col, y=30, h=8, toe=27):
    d.shape(smooth([(fx - toe * 0.66, y + h), (fx + toe * 0.66, y + h), (fx + toe * 0.62, y), (fx - toe * 0.62, y)], True, 0.2),
            col, hi=(-1, 1), sh=(2, -2))


def feet_x():
    return (FOOT_L[0], FOOT_R[0])


def shoes_01(d):   # pink Mary Janes
    c = tones('#ff7ab0')
    for fx in feet_x():
        d.shape(shoe_shape(fx, 74), c)
        d.fill(ellipse(fx - 8, 60, 6, 4), c[1])
        d.shape(smooth([(fx - 20, 76), (fx + 20, 76), (fx + 20, 68), (fx - 20, 68)], True, 0.1), c, hi=(-1, 1), sh=(1, -2), lw=3)
        bow(d, fx, 56, 0.55, tones('#ffffff'), tails=False)
        sole(d, fx, tones('#b34a78'))


def shoes_02(d):   # sneakers
    for fx in feet_x():
        d.shape(shoe_shape(fx, 86, 22, 29), WHITE)
        d.shape(smooth([(fx - 22, 60), (fx - 10, 74), (fx + 10, 74), (fx + 22, 60), (fx + 18, 50), (fx - 18, 50)], True, 0.2),
                tones('#4fa8ff'), hi=(-1, 1), sh=(2, -2), lw=3)
        for y in (78, 70, 62):
            d.line('M%s %s L%s %s' % (f(fx - 7), y, f(fx + 7), y), INK, 2.5)
        sole(d, fx, tones('#ff6f7a'), 30, 10, 29)


def shoes_03(d):   # yellow rain boots
    c = tones('#ffd23f')
    for fx in feet_x():
        x, w = spine_at(LEG_R, 180)
        d.shape(smooth([(fx - 22, 200), (fx + 22, 200), (fx + 21, 120), (fx + 24, 62), (fx + 26, 40),
                        (fx + 17, 34, 's'), (fx - 17, 34, 's'), (fx - 26, 40), (fx - 24, 62), (fx - 21, 120)], True, 0.18), c)
        d.shape(smooth([(fx - 24, 206), (fx + 24, 206), (fx + 24, 190), (fx - 24, 190)], True, 0.15), c, hi=(-1, 1), sh=(2, -2))
        d.shape(circle(fx, 140, 7), tones('#ff7a8a'), hi=(-1, 1), sh=(1, -2), lw=3)
        sole(d, fx, tones('#3f5fb0'), 28, 9, 28)


def shoes_04(d):   # red ballet flats with ribbons
    c = tones('#ff5a72')
    for fx in feet_x():
        d.line('M%s 62 L%s 140 M%s 62 L%s 140' % (f(fx - 14), f(fx + 14), f(fx + 14), f(fx - 14)), INK, 8)
        d.line('M%s 62 L%s 140 M%s 62 L%s 140' % (f(fx - 14), f(fx + 14), f(fx + 14), f(fx - 14)), c[0], 4)
        d.shape(smooth([(fx - 19, 64), (fx - 8, 70), (fx + 8, 70), (fx + 19, 64), (fx + 25, 42), (fx + 15, 34, 's'),
                        (fx - 15, 34, 's'), (fx - 25, 42)], True, 0.2), c)
        bow(d, fx, 62, 0.5, c, tails=False)
        sole(d, fx, tones('#9a3048'), 30, 6, 25)


def shoes_05(d):   # tan sandals with a flower
    c = tones('#c98a4e')
    for fx in feet_x():
        sole(d, fx, c, 30, 8, 28)
        for y in (50, 72):
            d.shape(smooth([(fx - 20, y + 5), (fx + 20, y + 5), (fx + 19, y - 4), (fx - 19, y - 4)], True, 0.2), c,
                    hi=(-1, 1), sh=(1, -2), lw=3)
        d.shape(flower(fx, 62, 8), tones('#ffe066'), hi=(-1, 1), sh=(1, -1), lw=2.5)
        d.fill(circle(fx, 62, 2.5), '#ff8a3a')


def shoes_06(d):   # ankle boots with fluffy tops
    c = tones('#9a6238')
    for fx in feet_x():
        d.shape(smooth([(fx - 21, 128), (fx + 21, 128), (fx + 22, 70), (fx + 27, 44), (fx + 17, 34, 's'),
                        (fx - 17, 34, 's'), (fx - 27, 44), (fx - 22, 70)], True, 0.2), c)
        d.shape(smooth([(fx - 26, 136), (fx - 12, 142), (fx, 138), (fx + 12, 142), (fx + 26, 136), (fx + 24, 118),
                        (fx + 10, 114), (fx - 10, 114), (fx - 24, 118)], True, 0.22), tones('#fff4e6'), hi=(-1, 1), sh=(2, -2))
        sole(d, fx, tones('#4a3040'), 28, 9, 28)


def shoes_07(d):   # bunny slippers
    c = tones('#fff1f6')
    for fx in feet_x():
        for sg in (-1, 1):
            d.shape(ellipse(fx + 8 * sg, 92, 6, 15, -12 * sg), c, hi=(-1, 1), sh=(2, -2))
            d.fill(ellipse(fx + 8 * sg, 92, 2.5, 10, -12 * sg), '#ffaccb')
        d.shape(smooth([(fx - 20, 78), (fx + 20, 78), (fx + 28, 54), (fx + 22, 34, 's'), (fx - 22, 34, 's'), (fx - 28, 54)],
                       True, 0.22), c)
        d.fill(circle(fx - 8, 60, 2.6), INK)
        d.fill(circle(fx + 8, 60, 2.6), INK)
        d.fill(ellipse(fx, 52, 3, 2), '#ff8fb8')
        d.fill(ellipse(fx - 14, 50, 4, 2.5), '#ffaccb', 0.8)
        d.fill(ellipse(fx + 14, 50, 4, 2.5), '#ffaccb', 0.8)


def shoes_08(d):   # purple high-tops with a star
    c = tones('#9b6cf0')
    for fx in feet_x():
        d.shape(smooth([(fx - 21, 124), (fx + 21, 124), (fx + 22, 70), (fx + 28, 46), (fx + 20, 36, 's'),
                        (fx - 20, 36, 's'), (fx - 28, 46), (fx - 22, 70)], True, 0.2), c)
        d.shape(star(fx, 92, 9), tones('#ffe066'), hi=(-1, 1), sh=(1, -1), lw=2.5)
        d.shape(smooth([(fx - 27, 56), (fx + 27, 56), (fx + 27, 46), (fx - 27, 46)], True, 0.2), WHITE, hi=(-1, 1), sh=(1, -1), lw=3)
        sole(d, fx, WHITE, 30, 10, 29)


def shoes_09(d):   # gold party shoes
    c = GOLD
    for fx in feet_x():
        d.shape(smooth([(fx - 20, 66), (fx + 20, 66), (fx + 26, 42), (fx + 16, 34, 's'), (fx - 16, 34, 's'), (fx - 26, 42)],
                       True, 0.22), c, inner=dots((fx - 30, 30, fx + 30, 70), 1.6, '#ffffff', 9, fx))
        d.shape(smooth([(fx - 20, 80), (fx + 20, 80), (fx + 20, 73), (fx - 20, 73)], True, 0.1), c, hi=(-1, 1), sh=(1, -1), lw=3)
        d.shape(heart(fx, 56, 7), tones('#ff6f9f'), hi=(-1, 1), sh=(1, -1), lw=2.5)
        sole(d, fx, tones('#c88a1a'), 28, 8, 26)


SHOES = [shoes_01, shoes_02, shoes_03, shoes_04, shoes_05, shoes_06, shoes_07, shoes_08, shoes_09]
