"""Contact sheets (not shipped): the three screens with their buttons placed at
the game's positions, and every picture on a checkerboard."""
import base64
import os
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.abspath(os.path.join(HERE, '..', '..', 'resources'))
OUT = os.path.join(HERE, 'contact')


def png_size(path):
    with open(path, 'rb') as f:
        head = f.read(24)
    return struct.unpack('>II', head[16:24])


def img(name, x, y, ox=0, scale=1.0):
    """Place a picture centred at design point (x, y) (y up) in a frame offset by ox."""
    p = os.path.join(RES, name + '.png')
    w, h = png_size(p)
    data = base64.b64encode(open(p, 'rb').read()).decode()
    w2, h2 = w * scale, h * scale
    return (f'<image x="{ox + x - w2 / 2:.2f}" y="{1024 - y - h2 / 2:.2f}" width="{w2:.2f}" height="{h2:.2f}" '
            f'xlink:href="data:image/png;base64,{data}"/>')


def ghost(ox, cx, cy, w, h):
    """Where the other artist's character stands."""
    return (f'<rect x="{ox + cx - w / 2}" y="{1024 - cy - h / 2}" width="{w}" height="{h}" rx="60" '
            f'fill="#7a6a8a" opacity="0.18" stroke="#7a6a8a" stroke-dasharray="12 8" stroke-width="3"/>')


def frame(ox, label):
    return (f'<rect x="{ox}" y="0" width="768" height="1024" fill="none" stroke="#222" stroke-width="2"/>'
            f'<text x="{ox + 10}" y="1060" font-family="DejaVu Sans" font-size="28">{label}</text>')


def crop_marks(ox):
    return ''.join(f'<line x1="{ox + x}" y1="0" x2="{ox + x}" y2="1024" stroke="#ff0000" stroke-width="2" '
                   f'stroke-dasharray="14 10" opacity="0.6"/>' for x in (96, 672))


def screens():
    b = []
    ox = 0
    b.append(img('mainscreen_bg', 384, 512, ox))
    b.append(ghost(ox, 219, 347, 320, 560))
    b.append(img('mainscreen_title', 384, 808, ox, 1.0))
    b.append(img('mainscreen_play_btn', 527, 227, ox))
    b.append(img('more', 70, 70, ox))
    b.append(img('star', 700, 70, ox))
    b.append(crop_marks(ox))
    b.append(frame(ox, 'title (red: 9:16 crop)'))
    ox = 800
    b.append(img('select_character_bg', 384, 512, ox))
    b.append(ghost(ox, 384, 440, 340, 600))
    b.append(img('table', 384, 72, ox))
    b.append(img('select_character_titl', 384, 896, ox))
    b.append(img('back', 70, 835, ox))
    b.append(img('next_btn', 690, 295, ox))
    b.append(img('prev_btn', 80, 295, ox))
    b.append(frame(ox, 'carousel'))
    ox = 1600
    b.append(img('dressup_bg', 384, 512, ox))
    b.append(ghost(ox, 375, 500, 420, 800))
    b.append(img('dressup_pnl', 685.503662, 502.01651, ox))
    for n, y in zip(('dressup_hairstyles_btn', 'dressup_dress_btn', 'dressup_top_03',
                     'DressupBtb_Topbottom_04', 'dressup_capBtn'), (746, 626, 507, 383, 260)):
        b.append(img(n, 690, y, ox))
    b.append(img('dressup_up', 689, 842, ox))
    b.append(img('dressup_down', 689, 167, ox))
    b.append(img('right', 68, 60, ox))
    b.append(img('home', 74, 812, ox))
    b.append(img('music_on', 74, 692, ox))
    b.append(img('Refresh', 74, 572, ox))
    b.append(frame(ox, 'studio'))
    ox = 2400
    b.append(img('dressup_bg', 384, 512, ox))
    b.append(ghost(ox, 375, 500, 420, 800))
    b.append(img('camera', 700, 800, ox))
    b.append(img('share', 700, 680, ox))
    b.append(img('home', 74, 812, ox))
    b.append(img('music_off', 74, 692, ox))
    b.append(img('Refresh', 74, 572, ox))
    # the finish button has left with the panel
    b.append(frame(ox, 'studio, photo time'))
    return 3168, 1080, ''.join(b)


def pictures(only_small=False):
    names = sorted(n[:-4] for n in os.listdir(RES) if n.endswith('.png') and n in MINE)
    small = [n for n in names if png_size(os.path.join(RES, n + '.png'))[0] <= 260]
    big = [n for n in names if n not in small and not n.endswith('_bg')]
    b = []
    cell = 150
    cols = 7
    y = 0
    for i, n in enumerate(small):
        x0, y0 = (i % cols) * cell, (i // cols) * (cell + 20)
        w, h = png_size(os.path.join(RES, n + '.png'))
        s = min(1.0, 130 / max(w, h))
        data = base64.b64encode(open(os.path.join(RES, n + '.png'), 'rb').read()).decode()
        b.append(f'<image x="{x0 + (cell - w * s) / 2}" y="{y0 + (cell - h * s) / 2}" width="{w * s}" height="{h * s}" xlink:href="data:image/png;base64,{data}"/>')
        b.append(f'<text x="{x0 + cell / 2}" y="{y0 + cell + 12}" font-family="DejaVu Sans" font-size="11" text-anchor="middle">{n}</text>')
    y = ((len(small) + cols - 1) // cols) * (cell + 20) + 10
    if only_small:
        return cols * cell, y, ''.join(b)
    x = 0
    rowh = 0
    for n in big:
        w, h = png_size(os.path.join(RES, n + '.png'))
        s = min(1.0, 520 / h)
        if x + w * s > cols * cell + 400:
            x, y, rowh = 0, y + rowh + 30, 0
        data = base64.b64encode(open(os.path.join(RES, n + '.png'), 'rb').read()).decode()
        b.append(f'<image x="{x}" y="{y}" width="{w * s}" height="{h * s}" xlink:href="data:image/png;base64,{data}"/>')
        b.append(f'<text x="{x}" y="{y + h * s + 16}" font-family="DejaVu Sans" font-size="13">{n}</text>')
        x += w * s + 20
        rowh = max(rowh, h * s)
    W = cols * cell + 420
    H = y + rowh + 30
    return W, H, ''.join(b)


MINE = set()


def write(name, size_body, scale=None):
    w, h, body = size_body
    checker = ('<pattern id="ck" width="24" height="24" patternUnits="userSpaceOnUse">'
               '<rect width="24" height="24" fill="#eeeeee"/><rect width="12" height="12" fill="#d8d8d8"/>'
               '<rect x="12" y="12" width="12" height="12" fill="#d8d8d8"/></pattern>')
    text = (f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            f'width="{w}" height="{h}"><defs>{checker}</defs><rect width="{w}" height="{h}" fill="url(#ck)"/>{body}</svg>')
    src = os.path.join(OUT, name + '.svg')
    open(src, 'w').write(text)
    args = ['rsvg-convert', '-o', os.path.join(OUT, name + '.png')]
    if scale:
        args += ['-z', str(scale)]
    subprocess.run(args + [src], check=True)
    os.remove(src)
    subprocess.run(['optipng', '-quiet', '-o1', os.path.join(OUT, name + '.png')], check=True)


def main():
    import buttons, lettering, scenes, sparkles
    for n, _ in buttons.all_buttons() + [lettering.title(), lettering.carousel_title()] + scenes.all_scenes() + sparkles.all_textures():
        MINE.add(n + '.png')
    os.makedirs(OUT, exist_ok=True)
    write('screens', screens(), 0.5)
    write('pictures', pictures())
    write('buttons_2x', pictures(True), 2)


if __name__ == '__main__':
    import sys
    sys.path.insert(0, HERE)
    main()
