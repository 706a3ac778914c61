#!/usr/bin/env python3
"""Draws the game's icon: three stacked tiles on a rounded square, the front one with a star.

Writes dist/icons/hicolor/<N>x<N>/apps/tilewright.png for the desktop's sizes and data/icon.png (the
window's own icon). Each size is drawn at its own resolution from distances (no downscaling), so
the small ones stay sharp. Pure Python: python3 tools/icon/make_icon.py
"""
import math, os, struct, zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SIZES = [16, 24, 32, 48, 64, 128, 256, 512]


def png(path, size, px):
    raw = b"".join(b"\x00" + bytes(px[y * size * 4:(y + 1) * size * 4]) for y in range(size))

    def chunk(t, d):
        c = struct.pack(">I", len(d)) + t + d
        return c + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def rrect(x, y, cx, cy, hw, hh, r):
    # Signed distance to a rounded rectangle (negative inside).
    qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


STAR = [(math.sin(k * math.pi / 5) * (1 if k % 2 == 0 else 0.45),
         -math.cos(k * math.pi / 5) * (1 if k % 2 == 0 else 0.45)) for k in range(10)]


def star(x, y, cx, cy, r):
    # Signed distance to a five-pointed star of outer radius r (exact for a polygon).
    pts = [(cx + px * r, cy + py * r) for px, py in STAR]
    d, inside = 1e9, False
    for i in range(len(pts)):
        (ax, ay), (bx, by) = pts[i], pts[i - 1]
        ex, ey, wx, wy = bx - ax, by - ay, x - ax, y - ay
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
        d = min(d, math.hypot(wx - ex * t, wy - ey * t))
        if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
            inside = not inside
    return -d if inside else d


def over(dst, rgb, a):
    if a <= 0:
        return dst
    r, g, b, da = dst
    oa = a + da * (1 - a)
    mix = lambda s, d: (s * a + d * da * (1 - a)) / oa if oa > 0 else 0
    return (mix(rgb[0], r), mix(rgb[1], g), mix(rgb[2], b), oa)


def cover(d, px):
    # Anti-aliased coverage of one pixel (px: one pixel in icon units).
    return max(0.0, min(1.0, 0.5 - d / px))


def pixel(u, v, px):
    c = (0, 0, 0, 0.0)
    # The ground: a rounded square, blue at the top to violet at the bottom.
    t = v
    ground = (40 + 60 * t, 120 - 70 * t, 220 - 20 * t)
    c = over(c, ground, cover(rrect(u, v, 0.5, 0.5, 0.46, 0.46, 0.1), px))
    # Three tiles, back to front, each with its shadow and a darker edge below its face.
    for ox, oy, face in ((-0.12, -0.12, (214, 205, 186)), (0.0, -0.05, (232, 224, 206)), (0.08, 0.06, (255, 250, 236))):
        cx, cy = 0.48 + ox, 0.5 + oy
        c = over(c, (10, 10, 40), 0.35 * cover(rrect(u, v, cx + 0.015, cy + 0.04, 0.2, 0.23, 0.05), px * 2))
        c = over(c, (150, 130, 100), cover(rrect(u, v, cx, cy + 0.025, 0.2, 0.23, 0.05), px))
        c = over(c, face, cover(rrect(u, v, cx, cy, 0.2, 0.23, 0.05), px))
    # The front tile's star.
    c = over(c, (230, 150, 20), cover(star(u, v, 0.56, 0.57, 0.15), px))
    c = over(c, (255, 205, 60), cover(star(u, v, 0.56, 0.565, 0.12), px))
    return c


def draw(size):
    px = 1.0 / size
    out = bytearray(size * size * 4)
    for y in range(size):
        for x in range(size):
            r, g, b, a = pixel((x + 0.5) * px, (y + 0.5) * px, px)
            i = (y * size + x) * 4
            out[i:i + 4] = bytes((round(r), round(g), round(b), round(a * 255)))
    return out


for n in SIZES:
    pixels = draw(n)
    png(os.path.join(ROOT, "dist", "icons", "hicolor", f"{n}x{n}", "apps", "tilewright.png"), n, pixels)
    if n == 128:
        png(os.path.join(ROOT, "data", "icon.png"), n, pixels)
