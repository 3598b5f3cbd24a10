#!/usr/bin/env python3
"""Makes captions.otf, the glyphs the windows' captions need beyond ASCII ("タイマー設定", "時間", "分",
"開始"), cut from Noto Sans CJK JP Regular, which the SIL Open Font License 1.1 (OFL.txt) lets us
carry, changed, under a name of our own. The program adds it only where no installed font draws
Japanese, so the captions never show as empty boxes.

    src/app/fonts/make_captions_font.py [NotoSansCJK-Regular.ttc]

Needs fontTools (Debian: python3-fonttools) and the font (fonts-noto-cjk). The characters are those of
the Designer files in src/app; run it again when a caption gains a new one (the caption glyph test
fails until then). The same font file gives the same bytes.
"""

import glob
import os
import sys
import xml.etree.ElementTree as ET

from fontTools import subset
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
FAMILY = "Quorvel Captions"


def caption_characters():
    found = set()
    for path in sorted(glob.glob(os.path.join(HERE, "..", "*.ui"))):
        for element in ET.parse(path).iter("string"):
            found.update(c for c in element.text or "" if ord(c) > 0x7e)
    return sorted(found)


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else SOURCE
    font = TTFont(source, fontNumber=0, lazy=False)  # 0: the Japanese face of the collection
    if font["name"].getDebugName(1) != "Noto Sans CJK JP":
        sys.exit(f"error: {source}'s first face is not Noto Sans CJK JP")
    characters = caption_characters()
    options = subset.Options()
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]  # copyright and licence stay with the glyphs
    options.layout_features = []
    options.hinting = False
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in characters])
    subsetter.subset(font)
    # A changed font under a name of its own, as the licence asks of a modified version.
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 3, 4, 6, 16, 17):
            names.removeNames(nameID=record.nameID)
    names.setName(FAMILY, 1, 3, 1, 0x409)
    names.setName("Regular", 2, 3, 1, 0x409)
    names.setName(f"{FAMILY}: subset of Noto Sans CJK JP Regular", 3, 3, 1, 0x409)
    names.setName(FAMILY, 4, 3, 1, 0x409)
    names.setName(FAMILY.replace(" ", "") + "-Regular", 6, 3, 1, 0x409)
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [FAMILY.replace(" ", "") + "-Regular"]
        top = cff.topDictIndex[0]
        for key in ("FullName", "FamilyName"):
            if hasattr(top, key):
                setattr(top, key, FAMILY)
    font.recalcTimestamp = False
    out = os.path.join(HERE, "captions.otf")
    font.save(out)
    print(f"{out}: {''.join(characters)} ({os.path.getsize(out)} bytes)")


if __name__ == "__main__":
    main()
