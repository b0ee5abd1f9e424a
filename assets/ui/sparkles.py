"""Particle textures: white, so the particle colour tints them, with a soft
glow round them and a grey rim. The rim takes the tint darker (a pink star
gets a deep pink edge, a white glint a soft grey one), so sparkles read on
the pale studio and stage as well as on dark hair and clothes."""
from style import svg, round_star_path, twinkle_path


def glow(cx, cy, r, gid):
    return (f'<radialGradient id="{gid}" cx="{cx}" cy="{cy}" r="{r}" gradientUnits="userSpaceOnUse">'
            f'<stop offset="0" stop-color="#ffffff" stop-opacity="0.75"/>'
            f'<stop offset="0.35" stop-color="#ffffff" stop-opacity="0.3"/>'
            f'<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></radialGradient>')


def star():
    s = 64
    defs = glow(32, 33, 32, 'g')
    body = (f'<circle cx="32" cy="33" r="32" fill="url(#g)"/>'
            f'<path d="{round_star_path(32, 34, 24, 11, soft=0.2)}" fill="#ffffff" stroke="#8c8c8c" '
            f'stroke-width="4" stroke-linejoin="round"/>'
            f'<path d="{round_star_path(32, 34, 15, 7, soft=0.2)}" fill="#ffffff"/>')
    return 'particle_star', svg(s, s, body, defs)


def spark():
    s = 32
    defs = glow(16, 16, 16, 'g')
    body = (f'<circle cx="16" cy="16" r="16" fill="url(#g)"/>'
            f'<path d="{twinkle_path(16, 16, 14, 0.24)}" fill="#ffffff" stroke="#8c8c8c" stroke-width="2" '
            f'stroke-linejoin="round"/>'
            f'<circle cx="16" cy="16" r="3.5" fill="#ffffff"/>')
    return 'particle_spark', svg(s, s, body, defs)


def dot():
    s = 32
    defs = (f'<radialGradient id="g" cx="16" cy="16" r="16" gradientUnits="userSpaceOnUse">'
            f'<stop offset="0" stop-color="#ffffff" stop-opacity="1"/>'
            f'<stop offset="0.3" stop-color="#ffffff" stop-opacity="0.9"/>'
            f'<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></radialGradient>')
    body = '<circle cx="16" cy="16" r="16" fill="url(#g)"/>'
    return 'particle_dot', svg(s, s, body, defs)


def all_textures():
    return [star(), spark(), dot()]
