#!/usr/bin/env python3
"""Writes game/shoal/snd/treeRustling.ogg and grassRustling.ogg.

Both are synthesised from seeded noise, so the script always gives the same
sounds (only the Ogg stream's random serial number differs): a band of filtered noise whose loudness swells with slow gusts,
plus short crackles of higher noise (leaves and blades knocking together)
that come more often when the gust is strong. Leaves are lower and slower,
grass brighter, busier and quieter. The ends fade in and out so the sounds
can loop.

The files are encoded with libsndfile (Ogg Vorbis), called through ctypes,
so nothing beyond python3 and the library the engine already links is needed.

usage: make_rustling_sounds.py [OUT_DIR]
"""
import ctypes
import ctypes.util
import math
import random
import sys

RATE = 22050
DEFAULT_OUT = "game/shoal/snd"


class Biquad:
    """Band-pass (constant peak gain) or low-pass filter after the RBJ cookbook."""

    def __init__(self, kind, freq, q):
        w = 2 * math.pi * freq / RATE
        alpha = math.sin(w) / (2 * q)
        cw = math.cos(w)
        if kind == "band":
            b = (alpha, 0.0, -alpha)
        else:
            b = ((1 - cw) / 2, 1 - cw, (1 - cw) / 2)
        a0 = 1 + alpha
        self.b = [x / a0 for x in b]
        self.a = [-2 * cw / a0, (1 - alpha) / a0]
        self.x1 = self.x2 = self.y1 = self.y2 = 0.0

    def __call__(self, x):
        y = self.b[0] * x + self.b[1] * self.x1 + self.b[2] * self.x2 - self.a[0] * self.y1 - self.a[1] * self.y2
        self.x2, self.x1, self.y2, self.y1 = self.x1, x, self.y1, y
        return y


def slow_curve(rng, n, hz):
    """A smooth random curve between 0 and 1 that changes about `hz` times a second."""
    points = int(n / RATE * hz) + 3
    knots = [rng.random() for _ in range(points)]
    out = []
    for i in range(n):
        t = i / RATE * hz
        k = int(t)
        f = t - k
        f = f * f * (3 - 2 * f)
        out.append(knots[k] * (1 - f) + knots[k + 1] * f)
    return out


def rustle(seed, seconds, body_hz, body_q, crackle_hz, crackles_per_second, crackle_ms, gust_hz, body_level):
    rng = random.Random(seed)
    n = int(seconds * RATE)
    gust = slow_curve(rng, n, gust_hz)
    flutter = slow_curve(rng, n, 9.0)
    body = Biquad("band", body_hz, body_q)
    air = Biquad("low", body_hz * 2.5, 0.7)
    crack = Biquad("band", crackle_hz, 1.2)
    out = []
    burst = 0.0
    decay = math.exp(-1.0 / (crackle_ms / 1000.0 * RATE))
    for i in range(n):
        g = 0.25 + 0.75 * gust[i] ** 1.5
        x = air(body(rng.uniform(-1, 1))) * g * (0.7 + 0.6 * flutter[i]) * body_level
        # A crackle starts at random, more often in a strong gust, and dies away quickly.
        if rng.random() < crackles_per_second * g / RATE:
            burst = rng.uniform(0.4, 1.0)
        burst *= decay
        x += crack(rng.uniform(-1, 1)) * burst
        out.append(x)
    fade = int(0.08 * RATE)
    for i in range(fade):
        w = 0.5 - 0.5 * math.cos(math.pi * i / fade)
        out[i] *= w
        out[n - 1 - i] *= w
    peak = max(abs(v) for v in out)
    return [0.7 * v / peak for v in out]


class SfInfo(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]


SFM_WRITE = 0x20
SF_FORMAT_OGG = 0x200000
SF_FORMAT_VORBIS = 0x0060
SFC_SET_VBR_ENCODING_QUALITY = 0x1300


def write_ogg(path, samples, quality=0.3):
    lib = ctypes.CDLL(ctypes.util.find_library("sndfile") or "libsndfile.so.1")
    lib.sf_open.restype = ctypes.c_void_p
    lib.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(SfInfo)]
    lib.sf_command.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    lib.sf_writef_float.restype = ctypes.c_int64
    lib.sf_writef_float.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_float), ctypes.c_int64]
    lib.sf_close.argtypes = [ctypes.c_void_p]
    lib.sf_strerror.restype = ctypes.c_char_p
    lib.sf_strerror.argtypes = [ctypes.c_void_p]
    info = SfInfo(0, RATE, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0, 0)
    handle = lib.sf_open(path.encode(), SFM_WRITE, ctypes.byref(info))
    if not handle:
        sys.exit("cannot write %s: %s" % (path, lib.sf_strerror(None).decode()))
    q = ctypes.c_double(quality)
    lib.sf_command(handle, SFC_SET_VBR_ENCODING_QUALITY, ctypes.byref(q), ctypes.sizeof(q))
    data = (ctypes.c_float * len(samples))(*samples)
    written = lib.sf_writef_float(handle, data, len(samples))
    lib.sf_close(handle)
    if written != len(samples):
        sys.exit("short write to %s" % path)


def main(out_dir):
    tree = rustle(seed=1001, seconds=4.0, body_hz=1800, body_q=0.6, crackle_hz=3500, crackles_per_second=45,
                  crackle_ms=9, gust_hz=0.6, body_level=1.0)
    grass = rustle(seed=2002, seconds=3.0, body_hz=4200, body_q=0.8, crackle_hz=6500, crackles_per_second=140,
                   crackle_ms=4, gust_hz=1.2, body_level=0.6)
    write_ogg(out_dir + "/treeRustling.ogg", tree)
    write_ogg(out_dir + "/grassRustling.ogg", grass)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT)
