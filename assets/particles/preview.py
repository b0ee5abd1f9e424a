#!/usr/bin/env python3
"""Contact sheet of the four bursts, frozen mid-way, over the studio background
(assets/ui/contact/particles.png; not shipped). A rough stand-in for the
engine's emitter, just to judge size and colour by eye."""
import base64
import math
import os
import plistlib
import random
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.abspath(os.path.join(HERE, '..', '..', 'resources'))
OUT = os.path.abspath(os.path.join(HERE, '..', 'ui', 'contact'))


def simulate(d, at, rng):
    life = d['particleLifespan']
    rate = d['maxParticles'] / life
    n = int(rate * d['duration'])
    out = []
    for i in range(n):
        t0 = i / rate
        L = life + rng.uniform(-1, 1) * d['particleLifespanVariance']
        age = at - t0
        if age < 0 or age > L:
            continue
        k = age / L
        if d['emitterType'] == 0:
            a = math.radians(d['angle'] + rng.uniform(-1, 1) * d['angleVariance'])
            sp = d['speed'] + rng.uniform(-1, 1) * d['speedVariance']
            x = rng.uniform(-1, 1) * d['sourcePositionVariancex']
            y = rng.uniform(-1, 1) * d['sourcePositionVariancey']
            vx, vy = sp * math.cos(a), sp * math.sin(a)
            t, dt = 0.0, 1 / 120
            while t < age:
                r = math.hypot(x, y) or 1
                ax = d['gravityx'] + d['radialAcceleration'] * x / r
                ay = d['gravityy'] + d['radialAcceleration'] * y / r
                vx += ax * dt; vy += ay * dt; x += vx * dt; y += vy * dt; t += dt
        else:
            a = math.radians(d['angle'] + rng.uniform(-1, 1) * d['angleVariance'])
            r0 = d['maxRadius'] + rng.uniform(-1, 1) * d['maxRadiusVariance']
            rot = d['rotatePerSecond'] + rng.uniform(-1, 1) * d['rotatePerSecondVariance']
            r = r0 + (d['minRadius'] - r0) * k
            a += math.radians(rot * age)
            x, y = r * math.cos(a), r * math.sin(a)
        s0 = d['startParticleSize'] + rng.uniform(-1, 1) * d['startParticleSizeVariance']
        s1 = d['finishParticleSize'] + rng.uniform(-1, 1) * d['finishParticleSizeVariance']
        col = []
        for c in ('Red', 'Green', 'Blue', 'Alpha'):
            c0 = d['startColor' + c] + rng.uniform(-1, 1) * d['startColorVariance' + c]
            c1 = d['finishColor' + c] + rng.uniform(-1, 1) * d['finishColorVariance' + c]
            col.append(max(0, min(1, c0 + (c1 - c0) * k)))
        out.append((x, y, s0 + (s1 - s0) * k, col, rng.uniform(0, 360)))
    return out


def main():
    placed = [('Hair_partical', 375, 800), ('dress_change_part', 375, 480),
              ('star_blue', 250, 200), ('star_earring', 430, 700)]
    bg = base64.b64encode(open(os.path.join(RES, 'dressup_bg.png'), 'rb').read()).decode()
    defs, body = [], [f'<image width="768" height="1024" xlink:href="data:image/png;base64,{bg}"/>']
    tex = {}
    fid = 0
    for name, px, py in placed:
        d = plistlib.load(open(os.path.join(RES, name + '.plist'), 'rb'))
        t = d['textureFileName']
        if t not in tex:
            tex[t] = base64.b64encode(open(os.path.join(RES, t), 'rb').read()).decode()
        rng = random.Random(7)
        for x, y, s, (r, g, b, a), rot in simulate(d, 0.5, rng):
            fid += 1
            defs.append(f'<filter id="f{fid}"><feColorMatrix type="matrix" values="{r:.2f} 0 0 0 0 0 {g:.2f} 0 0 0 '
                        f'0 0 {b:.2f} 0 0 0 0 0 {a:.2f} 0"/></filter>')
            cx, cy = px + x, 1024 - (py + y)
            body.append(f'<image x="{cx - s / 2:.1f}" y="{cy - s / 2:.1f}" width="{s:.1f}" height="{s:.1f}" '
                        f'transform="rotate({rot:.0f} {cx:.1f} {cy:.1f})" filter="url(#f{fid})" '
                        f'xlink:href="data:image/png;base64,{tex[t]}"/>')
        body.append(f'<text x="{px}" y="{1024 - py + 130 if name != "dress_change_part" else 1024 - py + 230}" '
                    f'font-family="DejaVu Sans" font-size="18" text-anchor="middle">{name}</text>')
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="768" height="1024">'
           f'<defs>{"".join(defs)}</defs>{"".join(body)}</svg>')
    os.makedirs(OUT, exist_ok=True)
    src = os.path.join(OUT, 'particles.svg')
    open(src, 'w').write(svg)
    subprocess.run(['rsvg-convert', '-o', os.path.join(OUT, 'particles.png'), src], check=True)
    os.remove(src)
    subprocess.run(['optipng', '-quiet', '-o1', os.path.join(OUT, 'particles.png')], check=True)


if __name__ == '__main__':
    main()
