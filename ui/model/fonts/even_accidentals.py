"""Writes Noto Music with its quarter-tone signs drawn at the size of the sharp and the flat.

Noto Music draws the half-sharp and half-flat (U+1D132, U+1D133) less than half as tall as the
sharp and flat and raised above them, so in running text they read as specks beside a full-size
sharp. Each is scaled and moved to span the height of its whole-size sibling; nothing else in the
face changes.

usage: even_accidentals.py SOURCE.ttf OUTPUT.woff2
"""
import sys

from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

# Each quarter-tone sign and the sign whose height it takes.
SIBLINGS = {0x1D132: 0x266F, 0x1D133: 0x266D}


def even(font, sign, sibling):
    cmap = font.getBestCmap()
    glyf = font['glyf']
    name = cmap[sign]
    glyph = glyf[name]
    target = glyf[cmap[sibling]]
    glyph.recalcBounds(glyf)
    target.recalcBounds(glyf)
    scale = (target.yMax - target.yMin) / (glyph.yMax - glyph.yMin)
    advance, lsb = font['hmtx'][name]
    right = advance - glyph.xMax
    pen = TTGlyphPen(glyf)
    glyph.draw(TransformPen(pen, (scale, 0, 0, scale,
                                  lsb - scale * glyph.xMin, target.yMin - scale * glyph.yMin)), glyf)
    glyf[name] = pen.glyph()
    glyf[name].recalcBounds(glyf)
    font['hmtx'][name] = (round(lsb + scale * (glyph.xMax - glyph.xMin) + right), lsb)


def main(source, output):
    font = TTFont(source)
    for sign, sibling in SIBLINGS.items():
        even(font, sign, sibling)
    font.flavor = 'woff2'
    font.save(output)


if __name__ == '__main__':
    main(*sys.argv[1:])
