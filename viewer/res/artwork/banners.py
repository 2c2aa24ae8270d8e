"""The splash picture and the about box picture."""

import icons
import lettering
from raster import Canvas, circle, cubic, linear, rgb, with_alpha

SPLASH_W, SPLASH_H = 404, 255
# The program writes its version here, in black, over the picture: keep it plain and light.
VERSION_BOX = (16, 149, 257, 25)

ABOUT_W, ABOUT_H = 121, 119
# The about box is white behind its texts and picture.
ABOUT_BACKGROUND = (0xFF, 0xFF, 0xFF)

NAVY = '#173A75'
SLATE = '#55667A'


def logo_tile(size):
    """The logo as a tile of the given size with a soft shadow below it, on a canvas a little
    larger than the tile (the shadow needs room): returns the canvas and the tile's offset."""
    pad = max(4, size // 10)
    tile = Canvas(size, size)
    icons.logo(tile, icons.Grid(size), inset_px=0)
    out = Canvas(size + 2 * pad, size + 2 * pad)
    out.draw(tile, pad, pad)
    shadow = out.shadow(max(2, size // 24), '#0B2550', dy=max(1, size // 32), opacity=0.35)
    shadow.draw(out)
    return shadow, pad


def splash():
    c = Canvas(SPLASH_W, SPLASH_H, linear(0, 0, 0, SPLASH_H, [(0, '#FFFFFF'), (1, '#E6EEF8')]))
    # Large pale circles behind the logo.
    c.fill(circle(360, 40, 150), with_alpha(rgb(icons.LOGO_TOP), 0.07))
    c.fill(circle(420, 120, 110), with_alpha(rgb(icons.LOGO_BOTTOM), 0.06))
    # A band along the bottom with a gentle wave on its upper edge.
    top = 214
    wave = cubic((0, top + 10), (120, top - 14), (260, top + 22), (SPLASH_W, top - 6), 48)
    band = wave + [(SPLASH_W, SPLASH_H), (0, SPLASH_H)]
    c.fill(band, linear(0, 0, SPLASH_W, 0, [(0, icons.LOGO_BOTTOM), (1, icons.LOGO_TOP)]))
    accent = cubic((0, top + 4), (120, top - 20), (260, top + 16), (SPLASH_W, top - 12), 48)
    c.fill(accent + list(reversed(wave)), with_alpha(rgb(icons.LOGO_ACCENT), 0.9))
    c.fill(circle(350, 262, 40), with_alpha(rgb('#FFFFFF'), 0.07))
    c.fill(circle(60, 270, 30), with_alpha(rgb('#FFFFFF'), 0.06))

    tile, pad = logo_tile(96)
    c.draw(tile, 288 - pad, 36 - pad)

    c.fill(lettering.text('Vantrel', 18, 48, 13, weight=1.7, spacing=2.8), icons.BLUE)
    c.fill(lettering.text('Dorvex', 16, 100, 40, weight=1.9, spacing=1.4), NAVY)
    c.fill(lettering.text('XMIT file viewer', 18, 128, 12, weight=1.5), SLATE)
    return c


def about():
    c = Canvas(ABOUT_W, ABOUT_H, '#%02X%02X%02X' % ABOUT_BACKGROUND)
    tile, pad = logo_tile(96)
    c.draw(tile, (ABOUT_W - 96) // 2 - pad, (ABOUT_H - 96) // 2 - pad - 1)
    return c
