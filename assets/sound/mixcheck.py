#!/usr/bin/python3
"""Checks the game's mix the way a player hears it.

    /usr/bin/python3 assets/sound/mixcheck.py          # needs python3-numpy and libmpg123

Every MP3 is decoded by libmpg123 set up exactly as SDL_mixer sets it up
(its format list, gapless on by default), so the samples are the ones the
game plays. They are then mixed as SDL_mixer mixes on the 44.1 kHz 16-bit
stereo device the engine opens: the music first at full music volume, then
each playing sound added at full channel volume, each addition clamped to
16 bits. Mono sounds play on both sides at full level.

It prints:
  - each sound's peak and loudness (the loudest 400 ms, RMS),
  - how far the music sits under the item sound (loudness difference),
  - the loudest realistic moment: six item taps within 1.5 s over the
    music, at every 25 ms of the loop and several tap spacings,
    with the peak before clamping and the clamped samples,
  - the music loop: its length and how smoothly its end runs into its start.
Exits 1 when the loudest moment goes over 0 dBFS or the loop is shorter
than 60 s, so it can guard a rebuild of the sounds.
"""
import ctypes
import ctypes.util
import math
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.abspath(os.path.join(HERE, '..', '..', 'resources'))
SR = 44100

# mpg123.h
MPG123_MONO, MPG123_STEREO = 1, 2
ENC_SIGNED_16, ENC_UNSIGNED_16 = 0xD0, 0x60
ENC_SIGNED_8, ENC_UNSIGNED_8 = 0x82, 0x01
ENC_SIGNED_32, ENC_FLOAT_32 = 0x1180, 0x200
MPG123_OK, MPG123_DONE, MPG123_NEW_FORMAT = 0, -12, 11

_lib = ctypes.CDLL(ctypes.util.find_library('mpg123') or 'libmpg123.so.0')
_lib.mpg123_new.restype = ctypes.c_void_p
_lib.mpg123_new.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
for fn in ('mpg123_format_none', 'mpg123_close', 'mpg123_delete'):
    getattr(_lib, fn).argtypes = [ctypes.c_void_p]
_lib.mpg123_format.argtypes = [ctypes.c_void_p, ctypes.c_long, ctypes.c_int, ctypes.c_int]
_lib.mpg123_rates.argtypes = [ctypes.POINTER(ctypes.POINTER(ctypes.c_long)), ctypes.POINTER(ctypes.c_size_t)]
_lib.mpg123_open.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
_lib.mpg123_getformat.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_long), ctypes.POINTER(ctypes.c_int),
                                  ctypes.POINTER(ctypes.c_int)]
_lib.mpg123_read.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t, ctypes.POINTER(ctypes.c_size_t)]
_lib.mpg123_init()


def decode(name):
    """Stereo int16 samples (n x 2) of resources/<name>, as SDL_mixer gets them."""
    err = ctypes.c_int()
    h = _lib.mpg123_new(None, ctypes.byref(err))
    if not h:
        raise RuntimeError('mpg123_new failed')
    try:
        _lib.mpg123_format_none(h)
        rates = ctypes.POINTER(ctypes.c_long)()
        count = ctypes.c_size_t()
        _lib.mpg123_rates(ctypes.byref(rates), ctypes.byref(count))
        formats = ENC_SIGNED_8 | ENC_UNSIGNED_8 | ENC_SIGNED_16 | ENC_UNSIGNED_16 | ENC_SIGNED_32 | ENC_FLOAT_32
        for i in range(count.value):
            _lib.mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, formats)
        if _lib.mpg123_open(h, os.path.join(RES, name).encode()) != MPG123_OK:
            raise RuntimeError('cannot open ' + name)
        rate, chans, enc = ctypes.c_long(), ctypes.c_int(), ctypes.c_int()
        _lib.mpg123_getformat(h, ctypes.byref(rate), ctypes.byref(chans), ctypes.byref(enc))
        if enc.value != ENC_SIGNED_16 or rate.value != SR:
            raise RuntimeError('%s decodes as encoding %#x at %d Hz; this check expects 16-bit at 44.1 kHz'
                               % (name, enc.value, rate.value))
        out = bytearray()
        buf = ctypes.create_string_buffer(1 << 16)
        done = ctypes.c_size_t()
        while True:
            r = _lib.mpg123_read(h, buf, len(buf), ctypes.byref(done))
            out += buf.raw[:done.value]
            if r == MPG123_DONE:
                break
            if r not in (MPG123_OK, MPG123_NEW_FORMAT):
                raise RuntimeError('mpg123_read failed on %s (%d)' % (name, r))
        _lib.mpg123_close(h)
    finally:
        _lib.mpg123_delete(h)
    s = np.frombuffer(bytes(out), dtype=np.int16).astype(np.int32)
    if chans.value == 1:
        return np.stack([s, s], axis=1)
    return s.reshape(-1, 2)


def db(x):
    return 20 * math.log10(max(x, 1e-9) / 32768.0)


def loudness(s, window=0.4):
    """RMS of the loudest 400 ms, in dBFS (both channels)."""
    w = int(window * SR)
    p = (s.astype(np.float64) ** 2).sum(axis=1) / 2
    if len(p) <= w:
        return 10 * math.log10(max(p.mean(), 1e-12) / 32768.0 ** 2)
    c = np.concatenate([[0.0], np.cumsum(p)])
    m = ((c[w:] - c[:-w]) / w).max()
    return 10 * math.log10(max(m, 1e-12) / 32768.0 ** 2)


def mix(music, offset, effects):
    """SDL_mixer's sum over len(effects window): music, then each sound, clamping at every step.
    effects: list of (start sample, samples). Returns (clamped mix, unclamped sum)."""
    n = max(at + len(e) for at, e in effects)
    idx = (offset + np.arange(n)) % len(music)
    out = music[idx].copy()
    raw = out.copy()
    for at, e in effects:
        out[at:at + len(e)] = np.clip(out[at:at + len(e)] + e, -32768, 32767)
        raw[at:at + len(e)] += e
    return out, raw


def main():
    names = ['BG.mp3', 'MakeUp_Items.mp3', 'Button.mp3', 'Click_1.mp3', 'Click_2.mp3', 'Tap_Sound.mp3', 'Camera.mp3']
    s = {n: decode(n) for n in names}
    print('%-18s %9s %10s %9s' % ('sound', 'peak', 'loudness', 'length'))
    for n in names:
        print('%-18s %6.2f dB %7.2f dB %7.2f s' % (n, db(np.abs(s[n]).max()), loudness(s[n]), len(s[n]) / SR))
    music, item = s['BG.mp3'], s['MakeUp_Items.mp3']
    under = loudness(item) - loudness(music)
    print('\nmusic under the item sound: %.1f dB (loudest 400 ms of each)' % under)
    print('music under the item sound, peak to peak: %.1f dB' % (db(np.abs(item).max()) - db(np.abs(music).max())))

    # Six taps within 1.5 s: evenly spaced (the first at 0, the sixth at most
    # 1.5 s later), over the music started at every 25 ms of its loop.
    worst = (-1, None)
    for spacing in (0.3, 0.25, 0.2, 0.15, 0.1, 0.05):
        taps = [(int(round(k * spacing * SR)), item) for k in range(6)]
        best = 0
        clipped_at_best = 0
        for offset in range(0, len(music), SR // 40):
            out, raw = mix(music, offset, taps)
            peak = np.abs(raw).max()
            if peak > best:
                best = peak
                clipped_at_best = int((np.abs(raw) > 32767).sum())
        print('six taps %.2f s apart over the music: peak %.2f dBFS before clamping, %d samples clamped'
              % (spacing, db(best), clipped_at_best))
        if best > worst[0]:
            worst = (best, spacing)
    bound = np.abs(music).max() + max(np.abs(mix(np.zeros_like(music), 0,
                                                   [(int(round(k * worst[1] * SR)), item) for k in range(6)])[1]).max(), 0)
    print('loudest moment: %.2f dBFS (six taps %.2f s apart); music peak + six-tap peak bound: %.2f dBFS'
          % (db(worst[0]), worst[1], db(bound)))

    # The loop: length, and the step across the seam against the steps inside.
    steps = np.abs(np.diff(music.astype(np.int64), axis=0)).max(axis=1)
    seam = np.abs(music[0].astype(np.int64) - music[-1]).max()
    print('\nmusic loop: %d samples = %.3f s; step across the seam %d, inside: 99.9%% under %d, largest %d'
          % (len(music), len(music) / SR, seam, np.percentile(steps, 99.9), steps.max()))
    ok = db(worst[0]) <= 0.0 and len(music) >= 60 * SR and seam <= np.percentile(steps, 99.9)
    print('\n' + ('mix ok' if ok else 'MIX NOT OK'))
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
