#!/usr/bin/env python3
"""Synthesise every sound of Twirl & Twinkle and encode it to MP3 with lame.

    python3 assets/sound/make_sounds.py          # all of them
    python3 assets/sound/make_sounds.py BG       # just one

Pure python (wave + math) writes 16-bit 44.1 kHz WAVs into a temporary
folder, lame turns them into resources/*.mp3.  Seeded noise, so every run
gives the same sounds.  The effects peak at EFFECT_PEAK_DB and the music sits
MUSIC_UNDER_DB under them (see main), measured on the decoded MP3; mixcheck.py
checks the mix the way the game plays it.
"""
import array
import math
import os
import random
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.abspath(os.path.join(HERE, '..', '..', 'resources'))
SR = 44100
PEAK = 10 ** (-1.3 / 20)      # leaves room for the MP3 round trip to land near -1 dBFS
TAU = 2 * math.pi


def zeros(seconds):
    return [0.0] * int(round(seconds * SR))


def normalise(chans, peak=PEAK):
    m = max(max(abs(v) for v in c) for c in chans) or 1.0
    g = peak / m
    return [[v * g for v in c] for c in chans]


def fade_edges(buf, fin=0.002, fout=0.01):
    n_in, n_out = int(fin * SR), int(fout * SR)
    for i in range(min(n_in, len(buf))):
        buf[i] *= i / n_in
    for i in range(min(n_out, len(buf))):
        buf[-1 - i] *= i / n_out
    return buf


def write_wav(path, chans):
    n = len(chans[0])
    data = array.array('h')
    for i in range(n):
        for c in chans:
            v = max(-1.0, min(1.0, c[i]))
            data.append(int(round(v * 32767)))
    with wave.open(path, 'wb') as w:
        w.setnchannels(len(chans))
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(data.tobytes())


def mp3_peak_db(path):
    """Peak of the decoded MP3, in dBFS."""
    st = subprocess.run(['sox', path, '-n', 'stat'], capture_output=True, text=True).stderr
    vals = [abs(float(l.split()[-1])) for l in st.splitlines()
            if l.startswith(('Maximum amplitude', 'Minimum amplitude'))]
    return 20 * math.log10(max(vals))


def encode(name, chans, kbps, target_db=-1.0):
    """Encode with lame; if the MP3 round trip moved the peak, rescale once and encode again."""
    out = os.path.join(RES, name + '.mp3')
    mode = 'm' if len(chans) == 1 else 'j'
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, name + '.wav')
        for attempt in range(3):
            write_wav(wav, chans)
            subprocess.run(['lame', '--quiet', '--noreplaygain', '-q', '2', '-b', str(kbps), '-m', mode,
                            '--resample', '44.1', wav, out], check=True)
            peak = mp3_peak_db(out)
            if abs(peak - target_db) < 0.15:
                break
            g = 10 ** ((target_db - peak) / 20)
            chans = [[v * g for v in c] for c in chans]
    print(f'wrote {os.path.relpath(out, os.path.join(RES, ".."))}  peak {peak:.2f} dBFS')


# ---------------------------------------------------------------- little filters

def highpass(buf, a=0.9):
    out, prev_x, prev_y = [], 0.0, 0.0
    for x in buf:
        y = a * (prev_y + x - prev_x)
        out.append(y)
        prev_x, prev_y = x, y
    return out


def lowpass(buf, a=0.2):
    out, y = [], 0.0
    for x in buf:
        y += a * (x - y)
        out.append(y)
    return out


def resonator(buf, freq, q=20.0):
    """Two-pole band-pass ringing at freq."""
    r = math.exp(-math.pi * freq / (q * SR))
    c = 2 * r * math.cos(TAU * freq / SR)
    y1 = y2 = 0.0
    out = []
    for x in buf:
        y = (1 - r) * x + c * y1 - r * r * y2
        out.append(y)
        y2, y1 = y1, y
    return out


def noise(rng, n):
    return [rng.uniform(-1, 1) for _ in range(n)]


def mix_into(dst, src, at=0, gain=1.0):
    for i, v in enumerate(src):
        j = at + i
        if j < len(dst):
            dst[j] += v * gain
    return dst


# ---------------------------------------------------------------- interface sounds

def button():
    """Bubble pop: a sine whose pitch leaps up as it dies away."""
    buf = zeros(0.16)
    ph = 0.0
    for i in range(len(buf)):
        t = i / SR
        f = 380 + 1500 * (1 - math.exp(-t / 0.03))
        ph += TAU * f / SR
        env = min(1.0, t / 0.002) * math.exp(-t / 0.035)
        buf[i] = math.sin(ph) * env
    return [fade_edges(buf)]


def click_1():
    """Wooden click: a noise tick through a few woody resonances."""
    rng = random.Random(101)
    n = int(0.11 * SR)
    exc = [v * math.exp(-i / (0.0015 * SR)) for i, v in enumerate(noise(rng, n))]
    buf = [0.0] * n
    for f, q, g in ((820, 18, 1.0), (1750, 22, 0.7), (3100, 25, 0.35)):
        mix_into(buf, resonator(exc, f, q), 0, g)
    mix_into(buf, [v * 0.25 for v in highpass(exc, 0.7)])
    return [fade_edges(buf, 0.0005)]


def click_2():
    """Bright click: two crisp high blips, the second softer."""
    buf = zeros(0.13)
    for at, f, g in ((0.0, 2600, 1.0), (0.045, 3400, 0.55)):
        start = int(at * SR)
        for i in range(int(0.04 * SR)):
            t = i / SR
            env = min(1.0, t / 0.0008) * math.exp(-t / 0.009)
            v = math.sin(TAU * f * t) + 0.4 * math.sin(TAU * 2 * f * t)
            buf[start + i] += v * env * g
    return [fade_edges(buf, 0.0005)]


def tap_sound():
    """Soft tap: a low, round thump with a touch of felt."""
    rng = random.Random(202)
    buf = zeros(0.18)
    ph = 0.0
    for i in range(len(buf)):
        t = i / SR
        f = 140 + 220 * math.exp(-t / 0.015)
        ph += TAU * f / SR
        buf[i] = math.sin(ph) * min(1.0, t / 0.0015) * math.exp(-t / 0.045)
    felt = lowpass(noise(rng, int(0.03 * SR)), 0.25)
    felt = [v * math.exp(-i / (0.006 * SR)) for i, v in enumerate(felt)]
    mix_into(buf, felt, 0, 0.8)
    return [fade_edges(buf, 0.0005)]


def bell(f, seconds, decay=0.35):
    out = [0.0] * int(seconds * SR)
    parts = ((1.0, 1.0, 1.0), (2.0, 0.45, 0.6), (3.01, 0.2, 0.4), (5.43, 0.12, 0.25))
    for i in range(len(out)):
        t = i / SR
        a = min(1.0, t / 0.002)
        out[i] = a * sum(g * math.sin(TAU * f * m * t) * math.exp(-t / (decay * d)) for m, g, d in parts)
    return out


def makeup_items():
    """Magic sparkle: a climbing run of bell notes, the first strike the
    brightest and each next one softer, with a shimmer of high twinkles.
    Front-loaded on purpose: when a child taps six items in a row the new
    strike always lands on softer tails, so the run of them stays clear."""
    rng = random.Random(303)
    n = int(0.9 * SR)
    buf = [0.0] * n
    notes = [84, 88, 91, 96, 100, 103, 108]   # C major, climbing
    for k, m in enumerate(notes):
        at = int(0.04 * k * SR)
        b = bell(440 * 2 ** ((m - 69) / 12), 0.9, 0.22)
        mix_into(buf, b[:n - at], at, 0.72 ** k)
    for k in range(10):
        f = rng.uniform(4000, 7500)
        at = int(rng.uniform(0.05, 0.5) * SR)
        tw = [math.sin(TAU * f * i / SR) * math.exp(-i / (0.025 * SR)) for i in range(int(0.1 * SR))]
        mix_into(buf, tw, at, 0.1)
    for i in range(int(0.25 * SR)):
        buf[n - 1 - i] *= i / (0.25 * SR)
    return [fade_edges(buf, 0.001, 0.05)]


def camera():
    """Shutter: "ka-chick". A bright metallic click as the shutter opens,
    the deeper clack of it closing 80 ms later, then the quick ratchet of
    the wind-on. Every part is a tiny tick ringing through a few hard,
    narrow metal resonances, so it clicks instead of hissing."""
    rng = random.Random(404)
    buf = zeros(0.36)

    def tick(at, modes, g, tau=0.0008, air=0.15):
        n = int(0.07 * SR)
        exc = [v * math.exp(-i / (tau * SR)) for i, v in enumerate(noise(rng, n))]
        out = [0.0] * n
        for f, q, mg in modes:
            mix_into(out, resonator(exc, f, q), 0, mg)
        mix_into(out, highpass(exc, 0.5), 0, air)
        mix_into(buf, out, int(at * SR), g)

    # opening: small and bright
    tick(0.000, ((3400, 45, 1.0), (5200, 60, 0.7), (7600, 70, 0.4)), 1.0)
    # closing: bigger, lower, with a thump of the body
    tick(0.082, ((1250, 30, 1.0), (2350, 40, 0.8), (4100, 55, 0.5)), 1.25, tau=0.0012)
    for i in range(int(0.05 * SR)):
        t = i / SR
        buf[int(0.082 * SR) + i] += 0.35 * math.sin(TAU * (110 + 80 * math.exp(-t / 0.006)) * t) * math.exp(-t / 0.014)
    # wind-on ratchet: six ticks, slowing and softening
    t = 0.16
    for k in range(6):
        tick(t, ((2800 + 90 * k, 35, 1.0), (4700, 50, 0.5)), 0.32 * 0.85 ** k, tau=0.0005, air=0.05)
        t += 0.022 + 0.003 * k
    return [fade_edges(buf, 0.0005, 0.03)]


# ---------------------------------------------------------------- background tune

BPM = 120
BEAT = 60 / BPM
BARS = 32
LOOP = int(round(BARS * 4 * BEAT * SR))   # exactly 64 s: an A and a B section of 16 bars


def midi(name):
    names = {'C': 0, 'D': 2, 'E': 4, 'F': 5, 'G': 7, 'A': 9, 'B': 11}
    n = names[name[0]]
    rest = name[1:]
    if rest.startswith('#'):
        n += 1
        rest = rest[1:]
    elif rest.startswith('b'):
        n -= 1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + n


def hz(m):
    return 440.0 * 2 ** ((m - 69) / 12)


CHORDS = ['C', 'Am', 'F', 'G', 'C', 'Am', 'F', 'G', 'F', 'G', 'Em', 'Am', 'F', 'G', 'C', 'G',
          'F', 'G', 'Em', 'Am', 'Dm', 'G', 'C', 'C', 'F', 'G', 'Em', 'A', 'Dm', 'G', 'C', 'G']
TRIADS = {'C': ('C4', 'E4', 'G4'), 'Am': ('A3', 'C4', 'E4'), 'F': ('F3', 'A3', 'C4'),
          'G': ('G3', 'B3', 'D4'), 'Em': ('E3', 'G3', 'B3'), 'Dm': ('A3', 'D4', 'F4'),
          'A': ('A3', 'C#4', 'E4')}
ROOTS = {'C': 'C3', 'Am': 'A2', 'F': 'F2', 'G': 'G2', 'Em': 'E2', 'Dm': 'D3', 'A': 'A2'}

# (beats, note) per bar; 4 beats each
MELODY = [
    [(1, 'E5'), (1, 'G5'), (1.5, 'C6'), (0.5, 'G5')],
    [(1, 'A5'), (0.5, 'G5'), (0.5, 'E5'), (1, 'C5'), (1, 'E5')],
    [(1, 'F5'), (1, 'A5'), (1, 'C6'), (0.5, 'A5'), (0.5, 'F5')],
    [(1.5, 'G5'), (0.5, 'F5'), (1, 'E5'), (1, 'D5')],
    [(1, 'E5'), (1, 'G5'), (1, 'C6'), (1, 'E6')],
    [(0.5, 'D6'), (0.5, 'C6'), (1, 'A5'), (1, 'E5'), (1, 'A5')],
    [(1, 'C6'), (0.5, 'A5'), (0.5, 'F5'), (0.5, 'G5'), (0.5, 'A5'), (1, 'C6')],
    [(1.5, 'B5'), (0.5, 'A5'), (2, 'G5')],
    [(0.5, 'A5'), (0.5, 'C6'), (0.5, 'A5'), (0.5, 'F5'), (1, 'A5'), (1, 'C6')],
    [(0.5, 'B5'), (0.5, 'D6'), (0.5, 'B5'), (0.5, 'G5'), (1, 'B5'), (1, 'D6')],
    [(1, 'E6'), (0.5, 'D6'), (0.5, 'B5'), (1, 'G5'), (1, 'B5')],
    [(1.5, 'C6'), (0.5, 'B5'), (2, 'A5')],
    [(0.5, 'A5'), (0.5, 'G5'), (0.5, 'F5'), (0.5, 'A5'), (1, 'C6'), (1, 'F6')],
    [(0.5, 'E6'), (0.5, 'D6'), (0.5, 'C6'), (0.5, 'B5'), (2, 'D6')],
    [(1, 'C6'), (1, 'G5'), (1, 'E5'), (1, 'G5')],
    [(1, 'D6'), (1, 'B5'), (1, 'G5'), (1, 'B5')],
    # B section: higher and brighter, back to the start through the old turnaround
    [(1, 'A5'), (1, 'C6'), (1, 'F6'), (1, 'C6')],
    [(1.5, 'B5'), (0.5, 'D6'), (1, 'G5'), (1, 'B5')],
    [(1, 'G5'), (0.5, 'B5'), (0.5, 'E6'), (2, 'D6')],
    [(1, 'C6'), (1, 'A5'), (1, 'E5'), (1, 'A5')],
    [(0.5, 'F5'), (0.5, 'A5'), (1, 'D6'), (1, 'F6'), (1, 'E6')],
    [(1, 'D6'), (0.5, 'B5'), (0.5, 'G5'), (2, 'B5')],
    [(1, 'C6'), (1, 'E6'), (1, 'G6'), (1, 'E6')],
    [(2, 'C6'), (1, 'G5'), (1, 'E5')],
    [(0.5, 'F5'), (0.5, 'G5'), (0.5, 'A5'), (0.5, 'C6'), (1, 'F6'), (1, 'C6')],
    [(0.5, 'G5'), (0.5, 'A5'), (0.5, 'B5'), (0.5, 'D6'), (1, 'G6'), (1, 'D6')],
    [(1, 'E6'), (1, 'B5'), (1, 'G5'), (1, 'B5')],
    [(1.5, 'C#6'), (0.5, 'A5'), (2, 'E6')],
    [(1, 'F6'), (1, 'D6'), (1, 'A5'), (1, 'F5')],
    [(1, 'G5'), (1, 'B5'), (1, 'D6'), (1, 'F6')],
    [(1.5, 'E6'), (0.5, 'D6'), (1, 'C6'), (1, 'G5')],
    [(0.5, 'D5'), (0.5, 'E5'), (0.5, 'F5'), (0.5, 'G5'), (0.5, 'A5'), (0.5, 'B5'), (1, 'D6')],
]


class Loop:
    """A stereo buffer exactly one loop long; sounds that run past the end
    wrap round to the start, so the last bar rings on into the first."""

    def __init__(self):
        self.L = [0.0] * LOOP
        self.R = [0.0] * LOOP

    def add(self, at_beats, samples, gain=1.0, pan=0.5):
        start = int(round(at_beats * BEAT * SR))
        gl, gr = gain * math.cos(pan * math.pi / 2) * 1.41, gain * math.sin(pan * math.pi / 2) * 1.41
        L, R = self.L, self.R
        for i, v in enumerate(samples):
            j = (start + i) % LOOP
            L[j] += v * gl
            R[j] += v * gr


def celesta(f, beats):
    """Toy-piano lead: bright attack, warm ring."""
    n = int((beats * BEAT + 0.35) * SR)
    hold = beats * BEAT
    out = [0.0] * n
    w = TAU * f / SR
    for i in range(n):
        t = i / SR
        env = min(1.0, t / 0.004) * math.exp(-t / 0.55)
        if t > hold:
            env *= math.exp(-(t - hold) / 0.08)
        p = w * i
        out[i] = env * (math.sin(p) + 0.32 * math.sin(2 * p) * math.exp(-t / 0.2)
                        + 0.1 * math.sin(3 * p) * math.exp(-t / 0.1) + 0.06 * math.sin(4.1 * p) * math.exp(-t / 0.05))
    return out


def bass(f, beats):
    n = int((beats * BEAT + 0.06) * SR)
    hold = beats * BEAT * 0.9
    out = [0.0] * n
    w = TAU * f / SR
    for i in range(n):
        t = i / SR
        env = min(1.0, t / 0.006) * (0.65 + 0.35 * math.exp(-t / 0.08))
        if t > hold:
            env *= max(0.0, 1 - (t - hold) / 0.06)
        p = w * i
        out[i] = env * (math.sin(p) + 0.28 * math.sin(2 * p) + 0.08 * math.sin(3 * p))
    return out


def pluck(f, rng, seconds=0.45, bright=0.5):
    """Karplus-Strong string: a little ukulele strum."""
    period = max(2, int(round(SR / f)))
    ring = [rng.uniform(-1, 1) for _ in range(period)]
    # soften the pick
    for _ in range(2):
        ring = [(ring[i] + ring[i - 1]) * 0.5 for i in range(period)]
    n = int(seconds * SR)
    out = [0.0] * n
    idx = 0
    decay = 0.996
    for i in range(n):
        a = ring[idx]
        b = ring[(idx + 1) % period]
        ring[idx] = decay * (bright * a + (1 - bright) * b) if False else decay * 0.5 * (a + b)
        out[i] = a
        idx = (idx + 1) % period
    for i in range(int(0.03 * SR)):
        out[-1 - i] *= i / (0.03 * SR)
    return out


def kick():
    n = int(0.22 * SR)
    out, ph = [0.0] * n, 0.0
    for i in range(n):
        t = i / SR
        ph += TAU * (48 + 110 * math.exp(-t / 0.03)) / SR
        out[i] = math.sin(ph) * min(1.0, t / 0.001) * math.exp(-t / 0.09)
    return out


def clap(rng):
    n = int(0.16 * SR)
    src = highpass(noise(rng, n), 0.8)
    src = resonator(src, 1500, 2.5)
    out = [0.0] * n
    for i in range(n):
        t = i / SR
        env = math.exp(-t / 0.045)
        for k in (0.0, 0.009, 0.018):
            if t >= k:
                env += 0.8 * math.exp(-(t - k) / 0.004)
        out[i] = src[i] * env
    m = max(abs(v) for v in out)
    return [v / m for v in out]


def hat(rng, tau=0.018):
    n = int(0.07 * SR)
    src = highpass(highpass(noise(rng, n), 0.6), 0.6)
    out = [src[i] * math.exp(-i / (tau * SR)) for i in range(n)]
    m = max(abs(v) for v in out)
    return [v / m for v in out]


def bg():
    rng = random.Random(505)
    mix = Loop()
    # melody, with a soft echo one eighth later on the other side
    at = 0.0
    for bar, notes in enumerate(MELODY):
        t = bar * 4.0
        for beats, name in notes:
            s = celesta(hz(midi(name)), beats)
            mix.add(t, s, 0.32, 0.42)
            mix.add(t + 0.75, s, 0.09, 0.8)
            t += beats
        assert abs(t - (bar + 1) * 4.0) < 1e-9, bar
    # bass: root, bounce, fifth, octave
    for bar, ch in enumerate(CHORDS):
        r = midi(ROOTS[ch])
        fifth = r + 7
        t = bar * 4.0
        for off, m, beats in ((0, r, 1.0), (1.5, r, 0.5), (2, fifth, 1.0), (3, r + 12, 0.5), (3.5, fifth, 0.5)):
            mix.add(t + off, bass(hz(m), beats), 0.42, 0.5)
    # off-beat ukulele strums
    for bar, ch in enumerate(CHORDS):
        t = bar * 4.0
        for off in (0.5, 1.5, 2.5, 3.5):
            for k, name in enumerate(TRIADS[ch]):
                mix.add(t + off + k * 0.012, pluck(hz(midi(name)), rng), 0.16, 0.62)
    # drums
    K, C = kick(), clap(rng)
    hats = [hat(rng) for _ in range(4)]
    for bar in range(BARS):
        t = bar * 4.0
        for off in (0, 2):
            mix.add(t + off, K, 0.55, 0.5)
        if bar % 4 == 3:
            mix.add(t + 3.5, K, 0.35, 0.5)
        for off in (1, 3):
            mix.add(t + off, C, 0.16, 0.5)
        for e in range(8):
            mix.add(t + e * 0.5, hats[(bar + e) % 4], 0.07 if e % 2 == 0 else 0.11, 0.35)
    return normalise([mix.L, mix.R])


SOUNDS = {
    'Button': (button, 96), 'Click_1': (click_1, 96), 'Click_2': (click_2, 96),
    'Tap_Sound': (tap_sound, 96), 'MakeUp_Items': (makeup_items, 96), 'Camera': (camera, 96),
    'BG': (bg, 112),
}


SQUEEZE = {'Click_1', 'Click_2', 'Camera'}

# The mix is made here, in the files, so the game plays every sound at full
# volume: the effects peak at EFFECT_PEAK_DB and the music sits MUSIC_UNDER_DB
# under the item sound (loudest 400 ms of each). That leaves headroom for the
# loudest realistic moment, six item taps in 1.5 s over the music, to stay
# under 0 dBFS in SDL_mixer's clamped sum; mixcheck.py checks it on the
# decoded files.
EFFECT_PEAK_DB = -7.5
MUSIC_UNDER_DB = 9.0


def peak_db(chans):
    return 20 * math.log10(max(max(abs(v) for v in c) for c in chans))


def loudness_db(chans, window=0.4):
    """RMS of the loudest 400 ms over all channels, in dBFS."""
    w = int(window * SR)
    n = len(chans[0])
    power = [sum(c[i] * c[i] for c in chans) / len(chans) for i in range(n)]
    if n <= w:
        return 10 * math.log10(max(sum(power) / n, 1e-12))
    acc = sum(power[:w])
    best = acc
    for i in range(w, n):
        acc += power[i] - power[i - w]
        best = max(best, acc)
    return 10 * math.log10(max(best / w, 1e-12))


def main(names):
    os.makedirs(RES, exist_ok=True)
    for name in names or SOUNDS:
        fn, kbps = SOUNDS[name]
        chans = fn()
        if name in SQUEEZE:
            # a gentle soft-clip so the short, spiky ones sit as loud as the rest
            chans = [[math.tanh(2.2 * v) for v in c] for c in normalise(chans, 1.0)]
        target = EFFECT_PEAK_DB
        if name == 'BG':
            item = normalise(makeup_items(), 10 ** (EFFECT_PEAK_DB / 20))
            target = peak_db(chans) + (loudness_db(item) - MUSIC_UNDER_DB - loudness_db(chans))
        chans = normalise(chans, 10 ** ((target - 0.3) / 20))
        encode(name, chans, kbps, target)


if __name__ == '__main__':
    main(sys.argv[1:])
