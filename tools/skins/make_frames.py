#!/usr/bin/env python3
"""Draws the thirteen portrait frames into data/Avatar/ (frame_0.png ... frame_12.png).

Each is a ring around a clear middle: its own colour and its own trim (plain, dots, double ring,
notches, gems), so two frames never look alike at badge size. Pure Python: python3 tools/skins/make_frames.py
"""
import math, os, struct, zlib

S = 160
OUT = os.path.join(os.path.dirname(__file__), "..", "..", "data", "Avatar")

def png(path, px):
    raw = b"".join(b"\x00" + bytes(px[y * S * 4:(y + 1) * S * 4]) for y in range(S))
    def chunk(t, d):
        c = struct.pack(">I", len(d)) + t + d
        return c + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", S, S, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)

def cov(d, r0, r1):
    # Anti-aliased coverage of the band r0 <= d <= r1.
    return max(0.0, min(1.0, d - r0 + 0.5, r1 - d + 0.5))

FRAMES = [  # colour, trim colour, trim
    ((0xE8, 0xD5, 0xB0), None, "plain"),
    ((0x4C, 0xC3, 0x6B), (0xFF, 0xFF, 0xFF), "dots"),
    ((0x3D, 0x8B, 0xFF), (0xFF, 0xFF, 0xFF), "double"),
    ((0xE5, 0x53, 0x3D), (0xFF, 0xD2, 0x4A), "notches"),
    ((0x18, 0x77, 0xF2), (0xFF, 0xFF, 0xFF), "gems"),
    ((0xFF, 0x8A, 0x3D), (0x7A, 0x3B, 0x10), "dots"),
    ((0x9B, 0x59, 0xD0), (0xFF, 0xD2, 0x4A), "gems"),
    ((0x2B, 0x3A, 0x67), (0x7F, 0xA6, 0xFF), "double"),
    ((0xFF, 0xD2, 0x4A), (0xD9, 0x63, 0x1B), "notches"),
    ((0xFF, 0x6F, 0xB5), (0xFF, 0xFF, 0xFF), "dots"),
    ((0x1A, 0xB5, 0xB0), (0xFF, 0xF7, 0xE8), "gems"),
    ((0x33, 0x33, 0x33), (0xFF, 0xD2, 0x4A), "double"),
    ((0xC0, 0xC8, 0xD8), (0x5A, 0x66, 0x80), "notches"),
]

def draw(n, colour, trim, kind):
    px = bytearray(S * S * 4)
    c = (S - 1) / 2
    for y in range(S):
        for x in range(S):
            dx, dy = x - c, y - c
            d = math.hypot(dx, dy)
            a = math.atan2(dy, dx)
            rgb, alpha = colour, cov(d, 64, 78)
            shade = 1.0 - 0.25 * (dy / 78)  # lit from above
            if trim and alpha > 0:
                t = 0.0
                if kind == "dots":
                    for k in range(12):
                        ang = k * math.pi / 6
                        t = max(t, cov(math.hypot(dx - 71 * math.cos(ang), dy - 71 * math.sin(ang)), 0, 4))
                elif kind == "double":
                    t = cov(d, 70, 72)
                elif kind == "notches":
                    t = cov(d, 64, 78) if (math.degrees(a) % 30) < 8 else 0.0
                elif kind == "gems":
                    for k in range(4):
                        ang = k * math.pi / 2 - math.pi / 2
                        gx, gy = dx - 71 * math.cos(ang), dy - 71 * math.sin(ang)
                        t = max(t, cov(abs(gx) + abs(gy), 0, 11))
                    if t > 0:
                        alpha = max(alpha, t)
                rgb = tuple(colour[i] * (1 - t) + trim[i] * t for i in range(3))
            i = (y * S + x) * 4
            px[i:i + 4] = bytes([max(0, min(255, int(v * shade))) for v in rgb] + [int(255 * alpha)])
    png(os.path.join(OUT, "frame_%d.png" % n), px)

os.makedirs(OUT, exist_ok=True)
for n, (colour, trim, kind) in enumerate(FRAMES):
    draw(n, colour, trim, kind)
