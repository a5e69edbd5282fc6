#!/usr/bin/python3
"""Builds resources/fonts/TockwellSymbols-{Regular,Bold}.ttf: the symbols the
interface draws that the two text fonts lack, cut from DejaVu Sans and renamed
as its licence asks of a changed font.

Run after adding a symbol to the interface (the glyph-coverage test names any
that is missing):  scripts/bootstrap.sh fonts && tools/fonts/make_symbols.py
"""
import pathlib
import sys

from fontTools import subset
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

SOURCE = pathlib.Path("/usr/share/fonts/truetype/dejavu")
OUT = pathlib.Path(__file__).resolve().parents[2] / "resources" / "fonts"
FAMILY = "Tockwell Symbols"

# Every symbol the interface shows, by code point.
SYMBOLS = [
    0x2022, 0x2014, 0x2026, 0x2039, 0x203A, 0x2192,  # • — … ‹ › →
    0x21BA, 0x22EE, 0x2699, 0x260E,                  # ↺ ⋮ ⚙ ☎
    0x2713, 0x2715, 0x271A,                          # ✓ ✕ ✚
    0x25A0, 0x25A3, 0x25A4, 0x25A6, 0x25B2, 0x25B6,  # ■ ▣ ▤ ▦ ▲ ▶
    0x25C6, 0x25C8, 0x25C9, 0x25CC, 0x25CE, 0x25CF,  # ◆ ◈ ◉ ◌ ◎ ●
]
# The full-width plus of "＋ New": DejaVu has none, so it is DejaVu's plus
# centred in a full em.
FULLWIDTH_PLUS = 0xFF0B


def add_fullwidth_plus(font: TTFont) -> None:
    cmap = font.getBestCmap()
    plus = cmap[ord("+")]
    em = font["head"].unitsPerEm
    advance, _ = font["hmtx"][plus]
    shift = (em - advance) // 2
    glyf = font["glyf"]
    pen = TTGlyphPen(font.getGlyphSet())
    pen.addComponent(plus, (1, 0, 0, 1, shift, 0))
    glyph = pen.glyph()
    name = "uniFF0B"
    font.setGlyphOrder(font.getGlyphOrder() + [name])
    glyf[name] = glyph
    glyph.recalcBounds(glyf)
    font["hmtx"][name] = (em, glyph.xMin)
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap[FULLWIDTH_PLUS] = name
    font["maxp"].numGlyphs = len(font.getGlyphOrder())


def rename(font: TTFont, style: str) -> None:
    names = {1: FAMILY, 2: style, 3: f"{FAMILY} {style}", 4: f"{FAMILY} {style}",
             6: f"TockwellSymbols-{style}", 16: FAMILY, 17: style}
    table = font["name"]
    keep = {0, 5, 7, 10, 11, 12, 13, 14}  # copyright, version, trademark, licence
    table.names = [n for n in table.names if n.nameID in keep]
    for name_id, text in names.items():
        table.setName(text, name_id, 3, 1, 0x409)
        table.setName(text, name_id, 1, 0, 0)


def build(source: str, style: str) -> pathlib.Path:
    font = TTFont(SOURCE / source)
    options = subset.Options()
    options.layout_features = []
    options.hinting = False
    options.notdef_outline = True
    options.name_IDs = ["*"]
    sub = subset.Subsetter(options)
    sub.populate(unicodes=SYMBOLS + [ord("+")])
    sub.subset(font)
    add_fullwidth_plus(font)
    rename(font, style)
    out = OUT / f"TockwellSymbols-{style}.ttf"
    font.save(out)
    return out


def main() -> int:
    for source, style in (("DejaVuSans.ttf", "Regular"), ("DejaVuSans-Bold.ttf", "Bold")):
        out = build(source, style)
        print(f"{out}: {out.stat().st_size} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
