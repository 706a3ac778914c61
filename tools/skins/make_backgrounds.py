#!/usr/bin/env python3
"""Draws the background pictures into data/skins/ (bg_0.png ... bg_29.png).

Backgrounds 0-20 go with the 21 maps, 21 is the default, 22-29 go with tile skins 1-8. Each is a
vertical two-colour gradient with soft light discs, small enough to ship and smooth when stretched.
Pure Python (zlib) so it runs anywhere: python3 tools/skins/make_backgrounds.py
"""
import colorsys, math, os, random, struct, zlib

W, H = 144, 256
OUT = os.path.join(os.path.dirname(__file__), "..", "..", "data", "skins")

def png(path, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    def chunk(t, d):
        c = struct.pack(">I", len(d)) + t + d
        return c + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)

def hsv(h, s, v):
    return [c * 255 for c in colorsys.hsv_to_rgb(h % 1.0, s, v)]

def draw(n, top, bottom, seed):
    rnd = random.Random(seed)
    discs = [(rnd.uniform(0, W), rnd.uniform(0, H), rnd.uniform(14, 46), rnd.uniform(0.06, 0.16)) for _ in range(9)]
    rows = []
    for y in range(H):
        t = y / (H - 1)
        base = [top[i] * (1 - t) + bottom[i] * t for i in range(3)]
        row = []
        for x in range(W):
            c = list(base)
            for (cx, cy, r, a) in discs:
                d = math.hypot(x - cx, y - cy)
                if d < r:
                    k = a * (1 - (d / r) ** 2)
                    c = [c[i] * (1 - k) + 255 * k for i in range(3)]
            row += [max(0, min(255, int(v + 0.5))) for v in c]
        rows.append(row)
    png(os.path.join(OUT, "bg_%d.png" % n), rows)

def main():
    os.makedirs(OUT, exist_ok=True)
    # Maps: hues walk round the wheel so neighbouring maps look apart.
    for m in range(21):
        h = (m * 0.381966) % 1.0
        draw(m, hsv(h, 0.45, 0.95), hsv(h + 0.08, 0.75, 0.55), 100 + m)
    # The default: the house night blue.
    draw(21, [74, 96, 160], [43, 58, 103], 121)
    # Tile skins 1-8: animals, sweets, meals, sea, garden, sports, vehicles, objects.
    pairs = [((0.30, 0.45, 0.85), (0.25, 0.70, 0.45)), ((0.92, 0.30, 0.98), (0.85, 0.55, 0.70)),
             ((0.08, 0.45, 0.98), (0.03, 0.70, 0.60)), ((0.55, 0.45, 0.95), (0.60, 0.85, 0.45)),
             ((0.20, 0.35, 0.95), (0.38, 0.65, 0.50)), ((0.15, 0.10, 0.95), (0.35, 0.55, 0.45)),
             ((0.62, 0.15, 0.85), (0.65, 0.35, 0.35)), ((0.78, 0.35, 0.85), (0.72, 0.65, 0.40))]
    for k, (a, b) in enumerate(pairs):
        draw(22 + k, hsv(*a), hsv(*b), 200 + k)

main()
