#!/usr/bin/env python3
"""Write Twirl & Twinkle's four sparkle bursts as emitter-config plists.

    python3 assets/particles/make_particles.py

Run assets/ui/build.py first: it draws the particle pictures
(particle_star.png, particle_spark.png, particle_dot.png) into resources/,
and star_earring.plist carries an embedded gzip+base64 copy of its picture.
"""
import base64
import gzip
import os
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.abspath(os.path.join(HERE, '..', '..', 'resources'))

INTS = {'maxParticles', 'emitterType', 'blendFuncSource', 'blendFuncDestination'}
ADDITIVE = (770, 1)
NORMAL = (770, 771)

# What every effect shares; each effect below overrides what it needs.
BASE = {
    'duration': 0.4, 'emitterType': 0, 'maxParticles': 60,
    'particleLifespan': 0.7, 'particleLifespanVariance': 0.2,
    'angle': 90.0, 'angleVariance': 180.0,
    'speed': 80.0, 'speedVariance': 30.0,
    'gravityx': 0.0, 'gravityy': 0.0,
    'radialAcceleration': 0.0, 'radialAccelVariance': 0.0,
    'tangentialAcceleration': 0.0, 'tangentialAccelVariance': 0.0,
    'sourcePositionx': 0.0, 'sourcePositiony': 0.0,
    'sourcePositionVariancex': 0.0, 'sourcePositionVariancey': 0.0,
    'startParticleSize': 24.0, 'startParticleSizeVariance': 8.0,
    'finishParticleSize': 6.0, 'finishParticleSizeVariance': 2.0,
    'startColorRed': 1.0, 'startColorGreen': 1.0, 'startColorBlue': 1.0, 'startColorAlpha': 1.0,
    'startColorVarianceRed': 0.0, 'startColorVarianceGreen': 0.0, 'startColorVarianceBlue': 0.0,
    'startColorVarianceAlpha': 0.0,
    'finishColorRed': 1.0, 'finishColorGreen': 1.0, 'finishColorBlue': 1.0, 'finishColorAlpha': 0.0,
    'finishColorVarianceRed': 0.0, 'finishColorVarianceGreen': 0.0, 'finishColorVarianceBlue': 0.0,
    'finishColorVarianceAlpha': 0.0,
    'rotationStart': 0.0, 'rotationStartVariance': 180.0,
    'rotationEnd': 0.0, 'rotationEndVariance': 180.0,
    'maxRadius': 0.0, 'maxRadiusVariance': 0.0, 'minRadius': 0.0,
    'rotatePerSecond': 0.0, 'rotatePerSecondVariance': 0.0,
    # plain alpha blending: the studio and stage are pale, and additive glitter
    # would wash out to white there instead of showing its colour
    'blendFuncSource': NORMAL[0], 'blendFuncDestination': NORMAL[1],
}


def colour(prefix, r, g, b, a, vr=0.0, vg=0.0, vb=0.0, va=0.0):
    n = {'start': 'startColor', 'finish': 'finishColor'}[prefix]
    return {n + 'Red': r, n + 'Green': g, n + 'Blue': b, n + 'Alpha': a,
            n + 'VarianceRed': vr, n + 'VarianceGreen': vg, n + 'VarianceBlue': vb, n + 'VarianceAlpha': va}


# Every burst is a ring of sparkles around the new item (radius mode: born on
# a circle, drifting outwards while it turns), so it frames the item instead
# of hiding it. Each sparkle is born a white glint and warms into its colour
# as it fades (to half, then it pops out like a twinkle); the whole burst
# reads for about a second and is gone by 1.4 s.
EFFECTS = {
    # pink and gold stars round the new hairdo (also round new tights); ~300 px ring
    'Hair_partical': dict(
        textureFileName='particle_star.png', maxParticles=90, duration=0.5, emitterType=1,
        particleLifespan=0.65, particleLifespanVariance=0.15, angleVariance=180.0,
        maxRadius=118.0, maxRadiusVariance=10.0, minRadius=150.0,
        rotatePerSecond=60.0, rotatePerSecondVariance=45.0,
        sourcePositionVariancex=6.0, sourcePositionVariancey=6.0,
        startParticleSize=36.0, startParticleSizeVariance=10.0,
        finishParticleSize=12.0, finishParticleSizeVariance=4.0,
        rotationEnd=180.0,
        **colour('start', 1.0, 1.0, 1.0, 1.0, 0.0, 0.05, 0.05),
        **colour('finish', 1.0, 0.2, 0.55, 0.5, 0.0, 0.4, 0.3)),
    # the big "ta-da!" when a whole outfit changes: a wide ring round the body; ~520 px
    'dress_change_part': dict(
        textureFileName='particle_spark.png', maxParticles=220, duration=0.55, emitterType=1,
        particleLifespan=0.7, particleLifespanVariance=0.15, angleVariance=180.0,
        maxRadius=225.0, maxRadiusVariance=14.0, minRadius=265.0,
        rotatePerSecond=40.0, rotatePerSecondVariance=30.0,
        sourcePositionVariancex=8.0, sourcePositionVariancey=20.0,
        startParticleSize=52.0, startParticleSizeVariance=16.0,
        finishParticleSize=14.0, finishParticleSizeVariance=4.0,
        rotationEnd=270.0, rotationEndVariance=90.0,
        **colour('start', 1.0, 1.0, 1.0, 1.0, 0.0, 0.05, 0.0),
        **colour('finish', 0.75, 0.2, 1.0, 0.5, 0.25, 0.3, 0.0)),
    # blue and white stars round small pieces (necklaces, bags, hats, shoes); ~170 px ring
    'star_blue': dict(
        textureFileName='particle_star.png', maxParticles=70, duration=0.45, emitterType=1,
        particleLifespan=0.6, particleLifespanVariance=0.15, angleVariance=180.0,
        maxRadius=66.0, maxRadiusVariance=6.0, minRadius=88.0,
        rotatePerSecond=110.0, rotatePerSecondVariance=50.0,
        sourcePositionVariancex=4.0, sourcePositionVariancey=4.0,
        startParticleSize=34.0, startParticleSizeVariance=10.0,
        finishParticleSize=10.0, finishParticleSizeVariance=3.0,
        rotationEnd=120.0,
        **colour('start', 1.0, 1.0, 1.0, 1.0),
        **colour('finish', 0.1, 0.45, 1.0, 0.5, 0.15, 0.25, 0.0)),
    # a golden twinkle circling each earring; ~80 px ring
    'star_earring': dict(
        textureFileName='particle_spark.png', maxParticles=40, duration=0.45, emitterType=1,
        particleLifespan=0.6, particleLifespanVariance=0.15, angleVariance=180.0,
        maxRadius=26.0, maxRadiusVariance=3.0, minRadius=38.0,
        rotatePerSecond=220.0, rotatePerSecondVariance=60.0,
        startParticleSize=26.0, startParticleSizeVariance=6.0,
        finishParticleSize=9.0, finishParticleSizeVariance=2.0,
        **colour('start', 1.0, 1.0, 1.0, 1.0),
        **colour('finish', 1.0, 0.62, 0.0, 0.5, 0.0, 0.08, 0.0)),
}

EMBED = {'star_earring'}


def value(k, v):
    if isinstance(v, str):
        return f'<string>{escape(v)}</string>'
    if k in INTS:
        return f'<integer>{int(v)}</integer>'
    return f'<real>{float(v):g}</real>'


def write(name, over):
    cfg = dict(BASE)
    cfg.update(over)
    cfg['configName'] = name
    if name in EMBED:
        png = open(os.path.join(RES, cfg['textureFileName']), 'rb').read()
        cfg['textureImageData'] = base64.b64encode(gzip.compress(png, 9, mtime=0)).decode()
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">', '<dict>']
    for k in sorted(cfg):
        lines.append(f'\t<key>{k}</key>')
        lines.append(f'\t{value(k, cfg[k])}')
    lines += ['</dict>', '</plist>', '']
    path = os.path.join(RES, name + '.plist')
    with open(path, 'w') as f:
        f.write('\n'.join(lines))
    # how long until the last particle is gone
    life = cfg['duration'] + cfg['particleLifespan'] + cfg['particleLifespanVariance']
    print(f'wrote resources/{name}.plist  (all gone after {life:.2f} s)')


if __name__ == '__main__':
    for n, e in EFFECTS.items():
        write(n, e)
