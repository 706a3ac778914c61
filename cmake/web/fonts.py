#!/usr/bin/env python3
"""The browser build's fonts: the colour emoji cut down to the pictures the game names, and the text
fonts as they are. The desktop finds these on the system; the page carries them in its data.

usage: fonts.py SOURCE_ROOT OUT_DIR

The game names an emoji by its code point in hexadecimal, "emoji/1F34E" or a bare "1F34E" in a
table of its own, in src/ and data/; every such name that the colour font draws is kept."""
import os
import re
import shutil
import subprocess
import sys

from fontTools.ttLib import TTFont

FONTS = {
    "emoji": "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
    "regular": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "bold": "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
}
NAMED = re.compile(r'emoji/([0-9A-Fa-f]{1,6})\b|"([0-9A-Fa-f]{4,6})"')


def named_code_points(root):
    found = set()
    for top in ("src", "data"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith((".cpp", ".h", ".json")):
                    continue
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    for m in NAMED.finditer(f.read()):
                        found.add(int(m.group(1) or m.group(2), 16))
    return found


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    root, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for style in ("regular", "bold"):
        shutil.copyfile(FONTS[style], os.path.join(out, style + ".ttf"))
    cmap = TTFont(FONTS["emoji"], lazy=True).getBestCmap()
    keep = sorted(cp for cp in named_code_points(root) if cp in cmap and cp >= 0x80)
    if not keep:
        sys.exit("fonts.py: no emoji named in the sources")
    target = os.path.join(out, "emoji.ttf")
    # pyftsubset keeps the colour bitmaps (CBDT/CBLC) of the kept glyphs; nothing is re-encoded.
    subprocess.run(["pyftsubset", FONTS["emoji"], "--unicodes=" + ",".join("%X" % cp for cp in keep),
                    "--output-file=" + target, "--no-hinting", "--drop-tables+=GSUB,GPOS,GDEF"],
                   check=True)
    print("fonts.py: %d emoji kept, %d bytes (the whole font: %d)"
          % (len(keep), os.path.getsize(target), os.path.getsize(FONTS["emoji"])))


if __name__ == "__main__":
    main()
