"""The two alphabets of the pictures: a tiny pixel font for labels inside icons and a geometric
stroke font (lines and circular arcs drawn with round ends) for the splash picture.
"""

import math

from raster import stroke

# ---------------------------------------------------------------------------------------------
# Pixel font: one string per row, 'X' marks a pixel.

PIXEL_3x5 = {
    'P': ['XX.', 'X.X', 'XX.', 'X..', 'X..'],
    'D': ['XX.', 'X.X', 'X.X', 'X.X', 'XX.'],
    'S': ['.XX', 'X..', '.X.', '..X', 'XX.'],
    'E': ['XXX', 'X..', 'XX.', 'X..', 'XXX'],
}

# A narrower E: four letters fit the 14 inner pixels of the smallest container.
PIXEL_3x5_NARROW = dict(PIXEL_3x5, E=['XX', 'X.', 'XX', 'X.', 'XX'])

PIXEL_5x7 = {
    'P': ['XXXX.', 'X...X', 'X...X', 'XXXX.', 'X....', 'X....', 'X....'],
    'D': ['XXXX.', 'X...X', 'X...X', 'X...X', 'X...X', 'X...X', 'XXXX.'],
    'S': ['.XXX.', 'X...X', 'X....', '.XXX.', '....X', 'X...X', '.XXX.'],
    'E': ['XXXXX', 'X....', 'X....', 'XXXX.', 'X....', 'X....', 'XXXXX'],
}


def pixel_text_width(text, font, cell=1, gap=1):
    return sum(len(font[ch][0]) for ch in text) * cell + gap * cell * (len(text) - 1)


def pixel_text(text, font, x, y, cell=1, gap=1):
    """Squares (as polygons) of text set in a pixel font with its top left at (x, y)."""
    polys = []
    for ch in text:
        rows = font[ch]
        for r, row in enumerate(rows):
            for c, bit in enumerate(row):
                if bit == 'X':
                    px, py = x + c * cell, y + r * cell
                    polys.append([(px, py), (px + cell, py), (px + cell, py + cell), (px, py + cell)])
        x += (len(rows[0]) + gap) * cell
    return polys


# ---------------------------------------------------------------------------------------------
# Stroke font. Units: capitals 10 high, small letters 7, the baseline at 0, y upwards. A glyph is
# its width and its strokes (lists of points along the centre line of the pen).


def _arc(cx, cy, r, a0, a1, steps=None):
    """Centre line of an arc, angles in degrees counter-clockwise (y up)."""
    n = steps or max(6, int(abs(a1 - a0) / 10))
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]


GLYPHS = {
    ' ': (3.0, []),
    'a': (7.0, [_arc(3.5, 3.5, 3.5, 0, 360), [(7, 7), (7, 0)]]),
    'D': (8.5, [[(3.5, 10), (0, 10), (0, 0), (3.5, 0)] + _arc(3.5, 5, 5, -90, 90)[1:]]),
    'e': (7.0, [[(0, 3.5), (7, 3.5)] + _arc(3.5, 3.5, 3.5, 0, 315)[1:]]),
    'f': (4.0, [[(1.5, 0), (1.5, 8)] + _arc(3.5, 8, 2, 180, 60)[1:], [(0, 7), (4, 7)]]),
    'i': (0.0, [[(0, 0), (0, 7)], [(0, 9.6)]]),
    'I': (0.0, [[(0, 0), (0, 10)]]),
    'l': (0.0, [[(0, 0), (0, 10)]]),
    'M': (10.0, [[(0, 0), (0, 10), (5, 2), (10, 10), (10, 0)]]),
    'n': (6.0, [[(0, 0), (0, 7)], [(0, 4)] + _arc(3, 4, 3, 180, 0)[1:] + [(6, 0)]]),
    'o': (7.0, [_arc(3.5, 3.5, 3.5, 0, 360)]),
    'r': (4.0, [[(0, 0), (0, 7)], [(0, 3.5)] + _arc(3.5, 3.5, 3.5, 180, 90)[1:]]),
    't': (4.0, [[(1.5, 9.5), (1.5, 0)], [(0, 7), (4, 7)]]),
    'T': (8.0, [[(0, 10), (8, 10)], [(4, 10), (4, 0)]]),
    'v': (7.0, [[(0, 7), (3.5, 0), (7, 7)]]),
    'V': (9.0, [[(0, 10), (4.5, 0), (9, 10)]]),
    'w': (10.0, [[(0, 7), (2.5, 0), (5, 7), (7.5, 0), (10, 7)]]),
    'x': (6.0, [[(0, 7), (6, 0)], [(0, 0), (6, 7)]]),
    'X': (8.0, [[(0, 10), (8, 0)], [(0, 0), (8, 10)]]),
}

SPACING = 2.2  # units between the ink of neighbouring glyphs (plus the pen width)


def text_width(text, size, weight=1.3, spacing=SPACING):
    """Width in pixels of text whose capitals are size pixels high (pen width weight units)."""
    k = size / 10.0
    return sum(_glyph(ch)[0] + weight + spacing for ch in text) * k - spacing * k


def text(text_, x, baseline, size, weight=1.3, slant=0.0, spacing=SPACING):
    """Polygons of text with its left ink edge at x and its baseline at y = baseline (screen
    pixels); capitals size pixels high, pen weight and spacing in glyph units, slant as x per unit
    of height."""
    k = size / 10.0
    pen = weight * k
    polys = []
    cx = x + pen / 2
    for ch in text_:
        width, strokes = _glyph(ch)
        for s in strokes:
            pts = [(cx + (px + py * slant) * k, baseline - py * k) for px, py in s]
            polys += stroke(pts, pen, closed=False, cap='round', join='round')
        cx += (width + weight + spacing) * k
    return polys


def _glyph(ch):
    if ch not in GLYPHS:
        raise KeyError('no glyph for %r in the stroke font' % ch)
    return GLYPHS[ch]
