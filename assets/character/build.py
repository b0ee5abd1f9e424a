#!/usr/bin/env python3
"""Renders every character and wardrobe picture into resources/.

    python3 assets/character/build.py            # everything
    python3 assets/character/build.py hair cap   # only names containing these words
    python3 assets/character/build.py --no-sheets

Each layered picture is drawn on the shared skeleton (geom.py) in the full
768 x 1024 design space, then cut out with a crop centred exactly on the
position the game draws it at.
"""
import base64
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from geom import *                       # noqa
import body as B                         # noqa
import wardrobe as W                     # noqa
import extras as X                       # noqa

ROOT = os.path.abspath(os.path.join(HERE, '..', '..'))
OUT = os.path.join(ROOT, 'resources')
SRC = os.path.join(HERE, 'svg')
CONTACT = os.path.join(HERE, 'contact')

BODY_C = (362.035675, 467.041016)

# name -> (centre, crop w, crop h, z)
CROPS = {
    'body': (BODY_C, 260, 950, 2),
    'on_hand': (BODY_C, 240, 120, 9),
    'eyeback': (BODY_C, 110, 780, 2),
    'eye_shadow': ((371.020905, 835.468689), 130, 70, 2),
    'lips': ((372.019257, 783.554016), 60, 40, 2),
    'eye': ((372.019257, 831.475281), 110, 50, 2),
    'blusher': ((371.020905, 794.53595), 130, 50, 2),
    'eyebrow': ((372.019257, 851.442444), 120, 40, 2),
    'eyelash': ((371.020905, 835.468689), 130, 70, 2),
    'bottom': ((350.055328, 217.483749), 220, 680, 3),
    'topbottom': ((350.055328, 311.32962), 310, 500, 3),
    'shoes': ((372.019257, 49.759239), 130, 340, 4),
    'saree': ((356.045471, 532.965576), 340, 940, 5),
    'cot': ((372.019257, 598.857361), 240, 530, 5),
    'necklace': ((375.014343, 698.693359), 120, 110, 6),
    'hair': ((376.012695, 820.493347), 280, 560, 7),
    'erring': ((372.019257, 787.547485), 150, 80, 8),
    'cap': ((374.015961, 910.352295), 270, 330, 8),
    'bag': ((372.019257, 597.85083), 330, 440, 8),
}


def face_fn(fn):
    return lambda i: (lambda d: fn(d, i))


CATS = [  # (category, file stem, list of draw functions)
    ('eye_shadow', 'dressup_eye_shadow_%02d', [face_fn(B.draw_eye_shadow)(i) for i in range(9)]),
    ('lips', 'dressup_lips_%02d', [face_fn(B.draw_lips)(i) for i in range(9)]),
    ('eye', 'dressup_eye_%02d', [face_fn(B.draw_eye)(i) for i in range(9)]),
    ('blusher', 'dressup_blusher_%02d', [face_fn(B.draw_blusher)(i) for i in range(9)]),
    ('eyebrow', 'dressup_eyebrow_%02d', [face_fn(B.draw_eyebrow)(i) for i in range(9)]),
    ('eyelash', 'dressup_eyelash_%02d', [face_fn(B.draw_eyelash)(i) for i in range(9)]),
    ('bottom', 'dressup_bottom_%02d', W.BOTTOMS),
    ('topbottom', 'dressup_topbottom_%02d', W.TOPBOTTOMS),
    ('shoes', 'dressup_shoes_%02d', W.SHOES),
    ('saree', 'dressup_saree_%02d', W.DRESSES),
    ('cot', 'dressup_cot_%02d', W.COATS),
    ('necklace', 'dressup_necklace_%02d', X.NECKLACES),
    ('hair', 'dressup_hair_%02d', X.HAIRS),
    ('erring', 'dressup_erring_%02d', X.EARRINGS),
    ('cap', 'dressup_cap_%02d', X.CAPS),
    ('bag', 'dressup_bag_%02d', X.BAGS),
]


def jobs():
    """Every shipped layered picture: (file name, crop key, draw function)."""
    out = []
    for key, skin in (('dressup_main', 'main'), ('dressup_black', 'black'), ('dressup_white', 'white')):
        out.append((key + '.png', 'body', lambda d, s=skin: B.draw_body(d, SKINS[s], who=s)))
    out.append(('on_hand.png', 'on_hand', B.draw_gloves))
    out.append(('dressup_eyeback.png', 'eyeback', B.draw_eyeback))
    for cat, stem, fns in CATS:
        for i, fn in enumerate(fns):
            out.append(((stem % (i + 1)) + '.png', cat, fn))
    return out


def render(svg_text, name, png_path):
    os.makedirs(SRC, exist_ok=True)
    svg_path = os.path.join(SRC, name.replace('.png', '.svg'))
    with open(svg_path, 'w') as fh:
        fh.write(svg_text)
    subprocess.run(['rsvg-convert', '-f', 'png', '-o', png_path, svg_path], check=True)
    subprocess.run(['optipng', '-quiet', '-o2', '-strip', 'all', png_path], check=True)
    return png_path


def layer_svg(key, fn, prefix='a'):
    (cx, cy), w, h, z = CROPS[key]
    d = Doc(prefix)
    fn(d)
    return svg_doc(d, cx, cy, w, h)

# ------------------------------------------------------------------ dressed pictures

LOOKS = {
    # skin, hair, dress or (coat, topbottom), bottom, shoes, bag, earrings, necklace, cap, face
    'title': dict(skin='main', hair=3, dress=5, bottom=1, shoes=3, bag=None, ear=2, neck=0, cap=2,
                  face=(7, 0, 7, 3, 0, 4)),
}


def draw_look(d, L, gloves=False):
    skin = SKINS[L['skin']]
    B.draw_body(d, skin, outfit=True, hands=True)
    B.draw_eyeback(d)
    sh, lp, ey, bl, br, la = L['face']
    B.draw_eye_shadow(d, sh)
    B.draw_lips(d, lp)
    B.draw_eye(d, ey)
    B.draw_blusher(d, bl)
    B.draw_eyebrow(d, br)
    B.draw_eyelash(d, la)
    if L.get('bottom') is not None:
        W.BOTTOMS[L['bottom']](d)
    if L.get('top') is not None:
        W.TOPBOTTOMS[L['top']](d)
    W.SHOES[L['shoes']](d)
    if L.get('dress') is not None:
        W.DRESSES[L['dress']](d)
    if L.get('coat') is not None:
        W.COATS[L['coat']](d)
    if L.get('neck') is not None:
        X.NECKLACES[L['neck']](d)
    X.HAIRS[L['hair']](d)
    if L.get('ear') is not None:
        X.EARRINGS[L['ear']](d)
    if L.get('cap') is not None:
        X.CAPS[L['cap']](d)
    if L.get('bag') is not None:
        X.BAGS[L['bag']](d)
    if gloves:
        B.draw_gloves(d)
    else:
        B.draw_skin_hands(d, skin)


def floor_shadow(d):
    d.fill(ellipse(373, 36, 110, 11), '#3b2a3a', 0.14)


def sparkles(d, pts):
    for x, y, r in pts:
        d.shape(star(x, y, r, r * 0.4), tones('#ffe066'), hi=(-1, 1), sh=(1, -1), lw=3)


from cloth import star   # noqa


# The studio's opening look, layer by layer in the order the studio draws
# them (z-order, then the order it adds them), with the pictures the studio
# starts on. The carousel girls are these very layers on each girl's body, so
# the girl a child picks is the girl she dresses.
STUDIO_OPENING = [('eye_shadow', 'dressup_eye_shadow_01.png'), ('eyeback', 'dressup_eyeback.png'),
                  ('lips', 'dressup_lips_01.png'), ('eye', 'dressup_eye_01.png'),
                  ('blusher', 'dressup_blusher_01.png'), ('eyebrow', 'dressup_eyebrow_01.png'),
                  ('eyelash', 'dressup_eyelash_01.png'), ('shoes', 'dressup_shoes_01.png'),
                  ('saree', 'dressup_saree_01.png'), ('hair', 'dressup_hair_01.png'),
                  ('erring', 'dressup_erring_01.png'), ('bag', 'dressup_bag_01.png'), ('on_hand', 'on_hand.png')]
CAROUSEL = {'main.png': 'dressup_main.png', 'black.png': 'dressup_black.png', 'white.png': 'dressup_white.png'}
# The carousel picture: design region centred at (373, 506), 984 tall, shown
# 720 px tall; only as wide as the girl with her bag (trimmed, so her box
# leaves the step buttons beside her free).
CAROUSEL_REGION_W = 288
CAROUSEL_SCALE = 720 / 984.0


def layer_image(name, key):
    """<image> of a shipped picture at its studio position, read fresh."""
    (cx, cy), w, h, z = CROPS[key]
    return ('<image x="%.4f" y="%.4f" width="%d" height="%d" xlink:href="data:image/png;base64,%s"/>'
            % (cx - w / 2, 1024 - cy - h / 2, w, h, b64(os.path.join(OUT, name))))


def carousel_svg(body):
    rw, rh = CAROUSEL_REGION_W, 984.0
    x0, y0 = 373 - rw / 2, 1024 - (506 + rh / 2)
    w, h = round(rw * CAROUSEL_SCALE), 720
    parts = ['<ellipse cx="373" cy="988" rx="110" ry="11" fill="#3b2a3a" opacity="0.14"/>',
             layer_image(body, 'body')]
    parts += [layer_image(n, k) for k, n in STUDIO_OPENING]
    return ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="%d" height="%d" viewBox="%.4f %.4f %.4f %.4f">%s</svg>'
            % (w, h, x0, y0, rw, rh, ''.join(parts)))


def dressed_jobs():
    out = []
    def title():
        d = Doc('t')
        floor_shadow(d)
        draw_look(d, LOOKS['title'])
        sparkles(d, [(238, 860, 16), (520, 760, 12), (250, 560, 10), (508, 940, 9)])
        return svg_doc(d, 382, 500, 588, 990, 380 / 588)
    out.append(('mainscreen_charector.png', title))
    return out

# ------------------------------------------------------------------ contact sheets


def b64(path):
    with open(path, 'rb') as fh:
        return base64.b64encode(fh.read()).decode()


_cache = {}


def img(name, key):
    """<image> of a shipped picture at its game position (svg coords)."""
    if name not in _cache:
        _cache[name] = b64(os.path.join(OUT, name))
    (cx, cy), w, h, z = CROPS[key]
    return ('<image x="%.4f" y="%.4f" width="%d" height="%d" xlink:href="data:image/png;base64,%s"/>'
            % (cx - w / 2, 1024 - cy - h / 2, w, h, _cache[name]))


DEFAULT = {'body': 'dressup_main.png', 'eyeback': 'dressup_eyeback.png',
           'eye_shadow': 'dressup_eye_shadow_01.png', 'lips': 'dressup_lips_01.png', 'eye': 'dressup_eye_01.png',
           'blusher': 'dressup_blusher_01.png', 'eyebrow': 'dressup_eyebrow_01.png',
           'eyelash': 'dressup_eyelash_01.png', 'shoes': 'dressup_shoes_01.png', 'saree': 'dressup_saree_01.png',
           'hair': 'dressup_hair_01.png', 'erring': 'dressup_erring_01.png', 'bag': 'dressup_bag_01.png',
           'on_hand': 'on_hand.png'}
ORDER = ['body', 'eyeback', 'eye_shadow', 'lips', 'eye', 'blusher', 'eyebrow', 'eyelash', 'bottom', 'topbottom',
         'shoes', 'saree', 'cot', 'necklace', 'hair', 'erring', 'cap', 'bag', 'on_hand']


def frame(layers):
    parts = []
    for k in ORDER:
        if layers.get(k):
            parts.append(img(layers[k], k))
    return ''.join(parts)


def sheet(path, cells, cols, cw, ch, view=(0, 0, 768, 1024), bg='#efe9f6', labels=None):
    rows = (len(cells) + cols - 1) // cols
    W_, H_ = cols * cw, rows * (ch + 18)
    out = ['<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
           'width="%d" height="%d"><rect width="100%%" height="100%%" fill="#ffffff"/>' % (W_, H_)]
    for i, c in enumerate(cells):
        x, y = (i % cols) * cw, (i // cols) * (ch + 18)
        out.append('<svg x="%d" y="%d" width="%d" height="%d" viewBox="%s %s %s %s">'
                   '<rect x="-2000" y="-2000" width="5000" height="5000" fill="%s"/>'
                   '<rect x="0" y="0" width="768" height="1024" fill="none" stroke="#c8b8dc" stroke-width="2"/>'
                   '%s</svg>' % (x + 2, y + 2, cw - 4, ch - 4, view[0], view[1], view[2], view[3], bg, c))
        if labels:
            out.append('<text x="%d" y="%d" font-family="DejaVu Sans" font-size="12" fill="#3b2a3a">%s</text>'
                       % (x + 6, y + ch + 13, labels[i]))
    out.append('</svg>')
    svg_path = path.replace('.png', '.svg')
    with open(svg_path, 'w') as fh:
        fh.write(''.join(out))
    subprocess.run(['rsvg-convert', '-o', path, svg_path], check=True)
    os.remove(svg_path)


def contact_sheets():
    os.makedirs(CONTACT, exist_ok=True)
    _cache.clear()
    full = (120, 0, 528, 1024)
    head = (280, 700 - 0, 200, 200)
    face_view = (300, 1024 - 900, 150, 150)
    # every picture on its own
    names = [j[0] for j in jobs()] + [j[0] for j in dressed_jobs()] + list(CAROUSEL)
    cells, labels = [], []
    for n in names:
        data = b64(os.path.join(OUT, n))
        cells.append('<image x="0" y="0" width="768" height="1024" preserveAspectRatio="xMidYMid meet" '
                     'xlink:href="data:image/png;base64,%s"/>' % data)
        labels.append(n.replace('dressup_', '').replace('.png', ''))
    sheet(os.path.join(CONTACT, 'all_pictures.png'), cells, 14, 110, 147, bg='#d9d2e4', labels=labels)
    # per category, on the default character
    for cat, stem, fns in CATS:
        cells, labels = [], []
        for i in range(len(fns)):
            L = dict(DEFAULT)
            n = (stem % (i + 1)) + '.png'
            L[cat] = n
            if cat in ('cot', 'topbottom'):
                L.pop('saree')
                L['cot'] = L.get('cot') if cat == 'cot' else 'dressup_cot_01.png'
                L['topbottom'] = L.get('topbottom') if cat == 'topbottom' else 'dressup_topbottom_01.png'
            cells.append(frame(L))
            labels.append(n)
        is_face = cat in ('eye_shadow', 'lips', 'eye', 'blusher', 'eyebrow', 'eyelash', 'erring')
        if is_face:
            sheet(os.path.join(CONTACT, 'cat_%s.png' % cat), cells, 5, 300, 300, face_view, labels=labels)
        else:
            sheet(os.path.join(CONTACT, 'cat_%s.png' % cat), cells, 5, 264, 512, full, labels=labels)
    # outfits: the three bodies, coat + top-bottom, dress + leggings
    cells, labels = [], []
    for b in ('dressup_main.png', 'dressup_black.png', 'dressup_white.png'):
        L = dict(DEFAULT)
        L['body'] = b
        cells.append(frame(L))
        labels.append(b)
        L2 = {k: v for k, v in DEFAULT.items() if k in ('body', 'eyeback', 'on_hand')}
        L2['body'] = b
        cells.append(frame(L2))
        labels.append('bare ' + b)
    for c, t, h in ((1, 2, 5), (4, 1, 2), (5, 6, 7), (7, 8, 4)):
        L = dict(DEFAULT)
        L.pop('saree')
        L['cot'] = 'dressup_cot_%02d.png' % c
        L['topbottom'] = 'dressup_topbottom_%02d.png' % t
        L['hair'] = 'dressup_hair_%02d.png' % h
        L['cap'] = 'dressup_cap_%02d.png' % (h + 1)
        cells.append(frame(L))
        labels.append('cot %d + topbottom %d' % (c, t))
    for s, bt in ((1, 2), (3, 4), (6, 7), (9, 6)):
        L = dict(DEFAULT)
        L['saree'] = 'dressup_saree_%02d.png' % s
        L['bottom'] = 'dressup_bottom_%02d.png' % bt
        L['necklace'] = 'dressup_necklace_%02d.png' % bt
        cells.append(frame(L))
        labels.append('dress %d + bottom %d' % (s, bt))
    sheet(os.path.join(CONTACT, 'outfits.png'), cells, 7, 264, 512, full, labels=labels)
    # every necklace on the tops with the highest collars, long and short hair, the darkest skin
    tops = [('saree', 1, 1, 'dressup_main.png'), ('cot', 2, 1, 'dressup_main.png'), ('cot', 5, 5, 'dressup_black.png'),
            ('cot', 7, 3, 'dressup_white.png'), ('cot', 6, 9, 'dressup_main.png'), ('saree', 4, 4, 'dressup_black.png'),
            ('cot', 1, 7, 'dressup_black.png'), ('cot', 8, 2, 'dressup_white.png')]
    cells, labels = [], []
    for n in range(1, 10):
        for kind, i, hair, body in tops:
            L = dict(DEFAULT)
            L['body'] = body
            L['hair'] = 'dressup_hair_%02d.png' % hair
            if kind == 'cot':
                L.pop('saree')
                L['cot'] = 'dressup_cot_%02d.png' % i
                L['topbottom'] = 'dressup_topbottom_01.png'
            else:
                L['saree'] = 'dressup_saree_%02d.png' % i
            L['necklace'] = 'dressup_necklace_%02d.png' % n
            cells.append(frame(L))
            labels.append('necklace %d, %s %d' % (n, kind, i))
    sheet(os.path.join(CONTACT, 'necklaces.png'), cells, 8, 180, 170, (285, 244, 176, 150), labels=labels)
    # the dressed pictures side by side
    cells = []
    cw = round(CAROUSEL_REGION_W * CAROUSEL_SCALE)
    for n, w, h in (('main.png', cw, 720), ('black.png', cw, 720), ('white.png', cw, 720),
                    ('mainscreen_charector.png', 380, 640)):
        cells.append('<image x="%d" y="0" width="%d" height="%d" xlink:href="data:image/png;base64,%s"/>'
                     % ((460 - w) // 2, w, h, b64(os.path.join(OUT, n))))
    sheet(os.path.join(CONTACT, 'dressed.png'), cells, 4, 470, 730, (0, 0, 460, 720), labels=['main', 'black', 'white', 'title'])


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    os.makedirs(OUT, exist_ok=True)
    work = []
    for name, key, fn in jobs():
        if args and not any(a in name for a in args):
            continue
        work.append((name, layer_svg(key, fn)))
    for name, fn in dressed_jobs():
        if args and not any(a in name for a in args):
            continue
        work.append((name, fn()))
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as ex:
        list(ex.map(lambda w: render(w[1], w[0], os.path.join(OUT, w[0])), work))
    # The carousel girls come last: they are made of the pictures just drawn.
    for name, body in CAROUSEL.items():
        render(carousel_svg(body), name, os.path.join(OUT, name))
        work.append((name, None))
    print('rendered %d pictures' % len(work))
    if '--no-sheets' not in sys.argv:
        contact_sheets()
        print('contact sheets in', CONTACT)


if __name__ == '__main__':
    main()
