"""The icon designs: the twenty pictures of the viewer's image lists, the program icon and the
information panel's picture.

Every design has two drawings: one on a 16-unit grid for 16-pixel icons (thick strokes, edges on
whole pixels) and one on a 32-unit grid for 24, 32 and 48 pixels (more detail). Coordinates on the
grid are scaled to the icon's size and snapped to whole pixels, so straight edges stay crisp at
every size. Colours come from one palette and every shape has a darker outline of its own hue.
"""

import math

import lettering
from raster import (Canvas, arc, circle, ellipse, inset, linear, oriented, radial, rect, rgb, rrect,
                    stroke, with_alpha)

# ---------------------------------------------------------------------------------------------
# Palette

PAPER = '#FFFFFF'
PAPER_EDGE = '#5E6E80'
PAPER_FOLD = '#D8E1EB'
INK = '#8497AD'
INK_DARK = '#5E7189'
FOLDER = '#FFCA4A'
FOLDER_BACK = '#EFA91F'
FOLDER_LIGHT = '#FFE394'
FOLDER_EDGE = '#B37D0A'
BLUE = '#3A86DA'
BLUE_LIGHT = '#7DB8F2'
BLUE_DARK = '#2C6DBB'
BLUE_EDGE = '#1B559C'
GREEN = '#3DAE5A'
GREEN_LIGHT = '#6FCB86'
GREEN_EDGE = '#217637'
RED = '#E2483C'
RED_EDGE = '#A0271E'
METAL = '#CDD6E0'
METAL_DARK = '#98A6B5'
METAL_EDGE = '#5E6E80'
CARTON = '#DDA862'
CARTON_DARK = '#C48B42'
CARTON_LIGHT = '#EAC48C'
CARTON_EDGE = '#8A5C22'
BOARD = '#C7884A'
BOARD_EDGE = '#82531F'
DISK = '#4B63C6'
DISK_EDGE = '#2B3C8A'
GREY = '#8C9AAA'
GREY_LIGHT = '#E4E9EF'
GREY_EDGE = '#4E5C6B'
LOGO_TOP = '#3C8CF0'
LOGO_BOTTOM = '#1E48B8'
LOGO_ACCENT = '#FFB43C'
WHITE = '#FFFFFF'

# Outline width in pixels for each icon size.
OUTLINE = {16: 1, 24: 1, 32: 1, 48: 2, 256: 6}


class Grid:
    """Maps design units to the pixels of one icon size."""

    def __init__(self, size):
        self.size = size
        self.small = size < 24
        self.unit = 16 if self.small else 32
        self.k = size / float(self.unit)
        self.ow = OUTLINE.get(size, max(1, int(size / 40)))

    def __call__(self, v):
        """A design coordinate snapped to a whole pixel."""
        return math.floor(v * self.k + 0.5)

    def f(self, v):
        """A design length scaled without snapping."""
        return v * self.k

    def pts(self, points):
        return [(self(x), self(y)) for x, y in points]

    def rect(self, x0, y0, x1, y1):
        return rect(self(x0), self(y0), self(x1) - self(x0), self(y1) - self(y0))

    def rrect(self, x0, y0, x1, y1, r):
        return rrect(self(x0), self(y0), self(x1) - self(x0), self(y1) - self(y0), self.f(r))


def outlined(c, g, poly, fill, edge, width=None):
    w = g.ow if width is None else width
    c.fill(poly, edge)
    c.fill(inset(poly, w), fill)


def outlined_stroke(c, g, points, width, fill, edge, closed=False, cap='round', join='round'):
    c.fill(stroke(points, width + 2 * g.ow, closed, cap, join), edge)
    c.fill(stroke(points, width, closed, cap, join), fill)


def hline(c, g, x0, x1, y, colour, thick=1):
    """A horizontal bar from x0 to x1 (design units) whose top is at y, thick pixels high."""
    c.fill(rect(g(x0), g(y), g(x1) - g(x0), thick), colour)


# ---------------------------------------------------------------------------------------------
# Shared pieces


def page(c, g, x0, y0, x1, y1, fold, lines=None, line_colour=INK):
    """A sheet with its top right corner folded over; lines: (x0, x1, y) bars in design units."""
    X0, Y0, X1, Y1, F = g(x0), g(y0), g(x1), g(y1), g(fold) - g(0)
    body = [(X0, Y0), (X1 - F, Y0), (X1, Y0 + F), (X1, Y1), (X0, Y1)]
    outlined(c, g, body, PAPER, PAPER_EDGE)
    if not g.small and g.size >= 32:
        # A faint shade along the bottom gives the sheet some body.
        c.fill(inset(body, g.ow), linear(0, Y0, 0, Y1, [(0.6, with_alpha(rgb(PAPER_FOLD), 0.0)),
                                                     (1.0, with_alpha(rgb(PAPER_FOLD), 0.55))]))
    corner = [(X1 - F, Y0), (X1 - F, Y0 + F), (X1, Y0 + F)]
    c.fill(corner, PAPER_EDGE)
    if F > 2 * g.ow + 1:
        c.fill(inset(corner, g.ow), PAPER_FOLD)
    thick = 1 if g.size <= 32 else max(1, g(1.3) - g(0))
    for lx0, lx1, ly in (lines or []):
        hline(c, g, lx0, lx1, ly, line_colour, thick)


def cylinder(c, g, label):
    """The blue container of a partitioned data set with a label in the pixel font."""
    if g.small:
        x0, x1, top, bottom, ry = 0, 16, 3, 13, 2.5
    else:
        x0, x1, top, bottom, ry = 2, 30, 7, 26, 5
    X0, X1, T, B = g(x0), g(x1), g(top), g(bottom)
    RY = g.f(ry) if g.small else max(2.0, g(ry))
    cx, rx = (X0 + X1) / 2.0, (X1 - X0) / 2.0
    body = arc(cx, B, rx, RY, 0, 180) + arc(cx, T, rx, RY, 180, 360)
    c.fill(body, BLUE_EDGE)
    w = g.ow
    inner = arc(cx, B, rx - w, RY - w, 0, 180) + arc(cx, T, rx - w, RY - w, 180, 360)
    c.fill(inner, linear(X0, 0, X1, 0, [(0, BLUE_LIGHT), (0.35, BLUE), (1, BLUE_DARK)]))
    # The lid: a lighter ellipse with its own rim.
    c.fill(ellipse(cx, T, rx, RY), BLUE_EDGE)
    c.fill(ellipse(cx, T, rx - w, RY - w), linear(X0, 0, X1, 0, [(0, '#B5D7F8'), (1, BLUE_LIGHT)]))
    # The label, white, in the middle of the side.
    if not label:
        return
    if g.size <= 16:
        font, cell, y = lettering.PIXEL_3x5_NARROW, 1, 7
    elif g.size <= 24:
        font, cell, y = lettering.PIXEL_3x5, 1, 11
    elif g.size <= 32:
        font, cell, y = lettering.PIXEL_5x7, 1, 14
    else:
        font, cell, y = lettering.PIXEL_3x5, 2, 22
    tw = lettering.pixel_text_width(label, font, cell)
    tx = int(math.floor(cx - tw / 2.0 + 0.5))
    tx = max(X0 + w, min(tx, X1 - w - tw))
    c.fill(lettering.pixel_text(label, font, tx, y + cell, cell), with_alpha(rgb(BLUE_EDGE), 0.55))
    c.fill(lettering.pixel_text(label, font, tx, y, cell), WHITE)


def carton_open(c, g):
    """An open cardboard box seen from the front: its inside, then (later) its front."""
    if g.small:
        inside = [(2, 6), (14, 6), (15, 9), (1, 9)]
    else:
        inside = [(5, 13), (27, 13), (30, 18), (2, 18)]
    outlined(c, g, g.pts(inside), '#7A5322', CARTON_EDGE)


def carton_front(c, g):
    if g.small:
        outlined(c, g, g.rect(1, 8, 15, 15), CARTON, CARTON_EDGE)
        hline(c, g, 2, 14, 9, CARTON_LIGHT)
    else:
        front = g.rect(2, 17, 30, 30)
        outlined(c, g, front, linear(0, g(17), 0, g(30), [(0, CARTON_LIGHT), (0.25, CARTON), (1, CARTON_DARK)]),
                 CARTON_EDGE)
        # A label on the front.
        outlined(c, g, g.rect(11, 21, 21, 26), '#F6E6CC', CARTON_EDGE)


def up_arrow(c, g):
    if g.small:
        pts = [(8, 0), (14, 6), (10, 6), (10, 11), (6, 11), (6, 6), (2, 6)]
    else:
        pts = [(16, 1), (26, 11), (20, 11), (20, 22), (12, 22), (12, 11), (6, 11)]
    poly = g.pts(pts)
    if g.small:
        outlined(c, g, poly, GREEN, GREEN_EDGE)
    else:
        outlined(c, g, poly, linear(0, g(1), 0, g(22), [(0, GREEN_LIGHT), (1, GREEN)]), GREEN_EDGE)


# ---------------------------------------------------------------------------------------------
# The twenty pictures


def open_folder(c, g):
    if g.small:
        outlined(c, g, g.pts([(0, 2), (6, 2), (8, 4), (14, 4), (14, 14), (0, 14)]), FOLDER_BACK, FOLDER_EDGE)
        page(c, g, 3, 1, 13, 11, 3, [(5, 10, 4), (5, 11, 6)])
        flap = g.pts([(4, 7), (16, 7), (13, 14), (0, 14)])
        outlined(c, g, flap, FOLDER, FOLDER_EDGE)
        c.fill(rect(4, 8, 11, 1), FOLDER_LIGHT, clip=inset(flap, 1))
    else:
        outlined(c, g, g.pts([(1, 5), (11, 5), (14, 8), (28, 8), (28, 28), (1, 28)]), FOLDER_BACK, FOLDER_EDGE)
        page(c, g, 6, 2, 25, 22, 6, [(9, 19, 8), (9, 22, 12), (9, 20, 16)])
        flap = g.pts([(8, 14), (31, 14), (26, 28), (1, 28)])
        outlined(c, g, flap, linear(0, g(14), 0, g(28), [(0, FOLDER_LIGHT), (0.3, FOLDER), (1, '#F7BC33')]),
                 FOLDER_EDGE)


def scissors(c, g):
    if g.small:
        # Thin dark blades and open red rings: detail that survives 16 pixels.
        for a, b in (((5, 0.5), (10.5, 10)), ((11, 0.5), (5.5, 10))):
            c.fill(stroke([a, b], 1.7, cap='butt'), METAL_EDGE)
        for x in (4, 12):
            c.fill([circle(x, 12, 3.2), circle(x, 12, 1.4)], RED, rule='evenodd')
        c.fill(rect(7, 6, 2, 2), METAL_EDGE)
        return
    k = g.k
    P = (16 * k, 16.5 * k)
    rings = ((9.5 * k, 25 * k), (22.5 * k, 25 * k))
    tips = ((10 * k, 1.5 * k), (22 * k, 1.5 * k))
    ring_r, ring_w = 4.2 * k, 1.9 * k
    for tip, ring in ((tips[0], rings[1]), (tips[1], rings[0])):
        outlined(c, g, _blade(tip, P, 3.6 * k), linear(tip[0], 0, P[0], 0, [(0, GREY_LIGHT), (1, METAL)]),
                 METAL_EDGE)
        outlined_stroke(c, g, [P, _towards(ring, P, ring_r)], ring_w, RED, RED_EDGE)
    for x, y in rings:
        c.fill(stroke(circle(x, y, ring_r), ring_w + 2 * g.ow, closed=True), RED_EDGE)
        c.fill(stroke(circle(x, y, ring_r), ring_w, closed=True), RED)
    c.fill(circle(P[0], P[1], 1.7 * k), METAL_EDGE)
    c.fill(circle(P[0], P[1], 0.8 * k), METAL)


def _blade(tip, pivot, width):
    """A blade: a narrow wedge from its tip to a little beyond the pivot."""
    dx, dy = pivot[0] - tip[0], pivot[1] - tip[1]
    ln = math.hypot(dx, dy)
    ux, uy = dx / ln, dy / ln
    nx, ny = -uy, ux
    end = (pivot[0] + ux * width * 0.8, pivot[1] + uy * width * 0.8)
    return oriented([tip,
                     (tip[0] + nx * width * 0.15, tip[1] + ny * width * 0.15),
                     (end[0] + nx * width / 2, end[1] + ny * width / 2),
                     (end[0] - nx * width / 2, end[1] - ny * width / 2),
                     (tip[0] - nx * width * 0.45, tip[1] - ny * width * 0.45)])


def _towards(p, q, d):
    """The point d away from p in the direction of q."""
    dx, dy = q[0] - p[0], q[1] - p[1]
    ln = math.hypot(dx, dy)
    return (p[0] + dx / ln * d, p[1] + dy / ln * d)


def two_pages(c, g):
    if g.small:
        page(c, g, 1, 0, 10, 11, 3, [(3, 7, 4), (3, 8, 6)])
        page(c, g, 6, 4, 15, 15, 3, [(8, 12, 8), (8, 13, 10), (8, 11, 12)])
    else:
        page(c, g, 3, 1, 20, 22, 6, [(6, 14, 8), (6, 16, 12), (6, 15, 16)])
        page(c, g, 12, 9, 29, 31, 6, [(15, 23, 16), (15, 26, 20), (15, 25, 24)])


def clipboard(c, g):
    if g.small:
        outlined(c, g, g.rrect(2, 1, 14, 16, 1.5), BOARD, BOARD_EDGE)
        c.fill(g.rect(4, 4, 12, 14), PAPER)
        for y, x1 in ((6, 11), (8, 10), (10, 11)):
            hline(c, g, 5, x1, y, INK)
        outlined(c, g, g.rect(5, 0, 11, 4), METAL, METAL_EDGE)
    else:
        outlined(c, g, g.rrect(4, 3, 28, 31, 3), linear(0, 0, 0, g(31), [(0, '#D39A5E'), (1, BOARD)]), BOARD_EDGE)
        outlined(c, g, g.rect(7, 7, 25, 28), PAPER, PAPER_EDGE)
        for y, x1 in ((12, 22), (16, 20), (20, 22), (24, 18)):
            hline(c, g, 10, x1, y, INK, max(1, g(2) - g(0) - 1))
        outlined(c, g, g.rrect(10, 1, 22, 8, 1.5), linear(0, g(1), 0, g(8), [(0, GREY_LIGHT), (1, METAL_DARK)]),
                 METAL_EDGE)
        c.fill(g.rrect(14, 2.5, 18, 4.5, 1), METAL_EDGE)


def blank_page(c, g):
    if g.small:
        page(c, g, 2, 0, 14, 16, 4)
    else:
        page(c, g, 5, 1, 27, 31, 7)


def help_circle(c, g):
    S = g.size
    cx = cy = S / 2.0
    r = S / 2.0 - (0.0 if g.small else g.f(1))
    c.fill(circle(cx, cy, r), BLUE_EDGE)
    c.fill(circle(cx, cy, r - g.ow), radial(cx - r * 0.35, cy - r * 0.45, r * 1.5, [(0, BLUE_LIGHT), (0.55, BLUE),
                                                                                   (1, BLUE_DARK)]))
    if g.small:
        glyph = ['.XXXX.', 'XX..XX', '....XX', '..XXX.', '..XX..', '......', '..XX..']
        polys = []
        for row, bits in enumerate(glyph):
            for col, bit in enumerate(bits):
                if bit == 'X':
                    polys.append(rect(5 + col, 4 + row, 1, 1))
        c.fill(polys, WHITE)
    else:
        k = g.k
        w = 3.4 * k
        hook = arc(16 * k, 12.2 * k, 4.6 * k, 4.6 * k, 190, 395)
        end = hook[-1]
        path = hook + [(16 * k, end[1] + 2.2 * k), (16 * k, 19.6 * k)]
        c.fill(stroke(path, w, cap='butt', join='round'), WHITE)
        c.fill(circle(16 * k, 24.6 * k, 2.1 * k), WHITE)


def folder(c, g):
    if g.small:
        outlined(c, g, g.pts([(0, 2), (6, 2), (8, 4), (16, 4), (16, 14), (0, 14)]), FOLDER_BACK, FOLDER_EDGE)
        outlined(c, g, g.rect(0, 6, 16, 14), FOLDER, FOLDER_EDGE)
        hline(c, g, 1, 15, 7, FOLDER_LIGHT)
    else:
        outlined(c, g, g.pts([(1, 4), (12, 4), (15, 7), (31, 7), (31, 28), (1, 28)]), FOLDER_BACK, FOLDER_EDGE)
        outlined(c, g, g.rect(1, 11, 31, 28), linear(0, g(11), 0, g(28), [(0, FOLDER), (1, '#F6B92E')]),
                 FOLDER_EDGE)
        hline(c, g, 2, 30, 12, FOLDER_LIGHT, max(1, g(1) - g(0)))


def box_arrow(c, g):
    carton_open(c, g)
    up_arrow(c, g)
    carton_front(c, g)


def printer(c, g):
    if g.small:
        page(c, g, 4, 0, 12, 6, 0)
        outlined(c, g, g.rrect(0, 5, 16, 12, 1.5), GREY_LIGHT, GREY_EDGE)
        c.fill(g.rect(1, 9, 15, 11), METAL_DARK)
        c.fill(g.rect(12, 6, 14, 8), GREEN)
        outlined(c, g, g.rect(3, 10, 13, 16), PAPER, PAPER_EDGE)
        hline(c, g, 5, 11, 12, INK)
        hline(c, g, 5, 9, 14, INK)
    else:
        page(c, g, 8, 1, 24, 12, 0, [(11, 21, 5)])
        body = g.rrect(2, 11, 30, 25, 3)
        outlined(c, g, body, linear(0, g(11), 0, g(25), [(0, '#F2F5F8'), (0.55, '#CBD4DE'), (1, '#A9B5C2')]),
                 GREY_EDGE)
        c.fill(g.rect(3, 19, 29, 21), METAL_DARK)
        c.fill(circle(g.f(25.5), g.f(15), g.f(1.5)), GREEN)
        outlined(c, g, g.rect(7, 20, 25, 31), PAPER, PAPER_EDGE)
        for y, x1 in ((23, 21), (26, 19)):
            hline(c, g, 10, x1, y, INK, max(1, g(2) - g(0) - 1))


def page_even(c, g):
    if g.small:
        page(c, g, 2, 0, 14, 16, 4, [(4, 12, y) for y in (6, 8, 10, 12)])
    else:
        page(c, g, 5, 1, 27, 31, 7, [(9, 23, y) for y in (11, 15, 19, 23, 27)] if g.size >= 32 else
             [(9, 23, y) for y in (11, 15, 19, 23)])


def page_uneven(c, g):
    if g.small:
        page(c, g, 2, 0, 14, 16, 4, [(4, x1, y) for x1, y in ((12, 6), (8, 8), (11, 10), (6, 12))])
    else:
        rows = ((23, 11), (16, 15), (21, 19), (13, 23), (19, 27))
        page(c, g, 5, 1, 27, 31, 7, [(9, x1, y) for x1, y in (rows if g.size >= 32 else rows[:4])])


def diskette(c, g):
    if g.small:
        outlined(c, g, g.pts([(0, 0), (13, 0), (16, 3), (16, 16), (0, 16)]), DISK, DISK_EDGE)
        outlined(c, g, g.rect(3, 0, 12, 6), METAL, METAL_EDGE)
        c.fill(g.rect(8, 1, 10, 5), METAL_EDGE)
        outlined(c, g, g.rect(2, 9, 14, 16), PAPER, DISK_EDGE)
        hline(c, g, 4, 12, 11, INK)
        hline(c, g, 4, 10, 13, INK)
    else:
        body = g.pts([(2, 2), (26, 2), (30, 6), (30, 30), (2, 30)])
        outlined(c, g, body, linear(0, g(2), 0, g(30), [(0, '#5E78DA'), (1, DISK)]), DISK_EDGE)
        outlined(c, g, g.rect(8, 2, 24, 13), linear(0, 0, 0, g(13), [(0, GREY_LIGHT), (1, METAL)]), METAL_EDGE)
        c.fill(g.rect(18, 4, 21, 11), DISK_EDGE)
        outlined(c, g, g.rect(6, 17, 26, 30), PAPER, DISK_EDGE)
        for y, x1 in ((21, 23), (25, 19)):
            hline(c, g, 9, x1, y, INK, max(1, g(2) - g(0) - 1))


def logo(c, g, inset_px=None):
    """The maker's mark: a white, two-toned V on a blue tile."""
    S = g.size
    m = (0 if g.small else g(1)) if inset_px is None else inset_px
    r = S * 0.2
    tile = rrect(m, m, S - 2 * m, S - 2 * m, r)
    c.fill(tile, linear(0, m, 0, S - m, [(0, LOGO_TOP), (1, LOGO_BOTTOM)]))
    # The V: two bars meeting at the bottom; the right one in the accent colour.
    u = (S - 2 * m) / 16.0
    ox = oy = m
    left = [(2.8, 3.5), (6.2, 3.5), (9.7, 12.5), (6.3, 12.5)]
    if g.small:
        left = [(2, 3), (6, 3), (10, 13), (6, 13)]
    right = [(16 - x, y) for x, y in left]
    L = [(ox + x * u, oy + y * u) for x, y in left]
    R = [(ox + x * u, oy + y * u) for x, y in right]
    c.fill(R, LOGO_ACCENT)
    c.fill(L, WHITE)


class _InsetGrid(Grid):
    """A grid for a smaller drawing placed at an offset inside a larger icon."""

    def __init__(self, size, sub_size, off):
        Grid.__init__(self, sub_size)
        self.ow = OUTLINE.get(size, max(1, int(size / 40)))
        self.off = off

    def __call__(self, v):
        return math.floor(v * self.k + self.off + 0.5)


def nested_library(c, g):
    """A member that holds a library: a page with a small library container in front of it."""
    if g.small:
        page(c, g, 1, 0, 12, 13, 3)
    else:
        page(c, g, 2, 0, 22, 24, 6)
    S = g.size
    sub = int(S * (0.75 if g.small else 0.72))
    cylinder(c, _InsetGrid(S, sub, S - sub), '')


def zip_box(c, g):
    """A ZIP archive: a closed cardboard box."""
    carton_open(c, g)
    carton_front(c, g)


def tape_reel(c, g):
    """A tape image: a reel with its hub and three windows, the tape leaving at the bottom."""
    S = g.size
    cx = cy = S / 2.0
    r = S / 2.0 - (0.5 if g.small else g.f(1))
    c.fill(circle(cx, cy, r), GREY_EDGE)
    c.fill(circle(cx, cy, r - g.ow), radial(cx - r * 0.3, cy - r * 0.4, r * 1.4, [(0, METAL), (1, METAL_DARK)]))
    # The wound tape.
    c.fill(circle(cx, cy, r * 0.78), '#3B3F46')
    c.fill(circle(cx, cy, r * 0.42), GREY_EDGE)
    c.fill(circle(cx, cy, r * 0.42 - g.ow), METAL)
    c.fill(circle(cx, cy, max(1.0, r * 0.14)), GREY_EDGE)
    if not g.small:
        for a in (90, 210, 330):
            t = math.radians(a)
            c.fill(circle(cx + math.cos(t) * r * 0.6, cy - math.sin(t) * r * 0.6, r * 0.1), METAL_DARK)


def damaged(c, g):
    """A layer that could not be read: a page with a red cross."""
    if g.small:
        page(c, g, 1, 0, 12, 14, 3)
    else:
        page(c, g, 3, 0, 24, 27, 6)
    S = g.size
    r = S * 0.27
    cx = cy = S - r - (0 if g.small else g.f(1))
    c.fill(circle(cx, cy, r), RED_EDGE)
    c.fill(circle(cx, cy, r - g.ow), RED)
    d = r * 0.45
    w = max(1.0, r * 0.28)
    c.stroke([(cx - d, cy - d), (cx + d, cy + d)], w, WHITE)
    c.stroke([(cx + d, cy - d), (cx - d, cy + d)], w, WHITE)


PICTURES = [open_folder, scissors, two_pages, clipboard, blank_page, help_circle, blank_page, folder,
            box_arrow, printer, lambda c, g: cylinder(c, g, 'PDS'), lambda c, g: cylinder(c, g, 'PDSE'),
            page_even, page_uneven, diskette, logo,
            # The layers: a member holding a library, a ZIP archive, a tape image, a damaged layer.
            nested_library, zip_box, tape_reel, damaged]


def list_icon(index, size):
    c = Canvas(size, size)
    PICTURES[index](c, Grid(size))
    return c


# ---------------------------------------------------------------------------------------------
# The program icon: a sheet of records under a magnifying glass.


def app_icon(size):
    c = Canvas(size, size)
    g = Grid(size)
    if g.small:
        page(c, g, 1, 0, 12, 15, 3, [(3, 9, 4), (3, 7, 6), (3, 6, 8), (3, 6, 10)], INK_DARK)
        c.fill(stroke([(11.5, 11.5), (14.6, 14.6)], 2.4, cap='round'), '#2F3943')
        c.fill(circle(9.5, 9.5, 4.5), BLUE_EDGE)
        c.fill(circle(9.5, 9.5, 3.0), '#D8ECFF')
        c.fill(rect(8, 8, 2, 1), BLUE_LIGHT)
    else:
        big = size >= 48
        lines = [(7, 21, 9), (7, 17, 13), (7, 20, 17), (7, 13, 21), (7, 15, 25)]
        page(c, g, 3, 1, 25, 30, 7, lines, BLUE if big else INK_DARK)
        _magnifier(c, g, (20.5, 18.5), 7.0, 2.6, (29.5, 29.5), 3.6)
    return c


def _magnifier(c, g, centre, r, rim, handle_end, handle_w):
    k = g.k
    cx, cy = centre[0] * k, centre[1] * k
    R = r * k
    # Handle first, then the lens over it.
    hx, hy = handle_end[0] * k, handle_end[1] * k
    ux, uy = (hx - cx), (hy - cy)
    ln = math.hypot(ux, uy)
    start = (cx + ux / ln * R, cy + uy / ln * R)
    outlined_stroke(c, g, [start, (hx - ux / ln * handle_w * k / 2, hy - uy / ln * handle_w * k / 2)],
                    handle_w * k, linear(cx, cy, hx, hy, [(0, '#56636F'), (1, '#2F3943')]), '#1E262E', cap='round')
    c.fill(circle(cx, cy, R + rim * k / 2 + g.ow), BLUE_EDGE)
    c.fill(circle(cx, cy, R + rim * k / 2), linear(cx - R, cy - R, cx + R, cy + R, [(0, BLUE_LIGHT), (1, BLUE_DARK)]))
    c.fill(circle(cx, cy, R - rim * k / 2), BLUE_EDGE)
    lens = circle(cx, cy, R - rim * k / 2 - g.ow)
    c.fill(lens, radial(cx - R * 0.4, cy - R * 0.4, R * 1.4, [(0, '#EAF5FF'), (1, '#A9D2F7')]))
    if not g.small:
        # Magnified record lines seen through the lens.
        for dy, w in ((-0.35, 0.95), (0.05, 0.7), (0.45, 0.85)):
            y = cy + dy * R
            x0 = cx - R * 0.55
            c.fill(rect(x0, y - 0.07 * R, w * R, 0.14 * R), BLUE, clip=lens)
        # A glint on the glass.
        c.fill(stroke(arc(cx, cy, R * 0.62, R * 0.62, 200, 250), max(1.0, R * 0.12)), with_alpha(rgb(WHITE), 0.9),
               clip=lens)


# ---------------------------------------------------------------------------------------------
# The information panel's picture: a parcel with an "i" badge (an embedded file).


def info_panel(size):
    c = Canvas(size, size)
    g = Grid(size)
    if g.small:
        outlined(c, g, g.pts([(0, 5), (4, 1), (15, 1), (11, 5)]), CARTON_LIGHT, CARTON_EDGE)
        outlined(c, g, g.pts([(11, 5), (15, 1), (15, 11), (11, 15)]), CARTON_DARK, CARTON_EDGE)
        outlined(c, g, g.rect(0, 5, 12, 16), CARTON, CARTON_EDGE)
        c.fill(g.rect(5, 5, 7, 9), '#F6E6CC')
        _badge(c, g, (11.5, 11.5), 4.5)
    else:
        top = g.pts([(2, 10), (10, 3), (30, 3), (22, 10)])
        side = g.pts([(22, 10), (30, 3), (30, 23), (22, 30)])
        front = g.rect(2, 10, 23, 30)
        outlined(c, g, top, CARTON_LIGHT, CARTON_EDGE)
        outlined(c, g, side, CARTON_DARK, CARTON_EDGE)
        outlined(c, g, front, linear(0, g(10), 0, g(30), [(0, '#E4B473'), (1, CARTON)]), CARTON_EDGE)
        # Tape across the lid and down the front.
        c.fill(g.pts([(9, 10), (17, 3), (21, 3), (13, 10)]), '#F6E6CC')
        c.fill(g.rect(9, 10 + 0, 13, 17), '#F6E6CC')
        _badge(c, g, (23, 23), 8.5)
    return c


def _badge(c, g, centre, r):
    k = g.k
    cx, cy, R = centre[0] * k, centre[1] * k, r * k
    c.fill(circle(cx, cy, R + g.ow), WHITE)
    c.fill(circle(cx, cy, R), BLUE_EDGE)
    c.fill(circle(cx, cy, R - g.ow), linear(0, cy - R, 0, cy + R, [(0, BLUE_LIGHT), (1, BLUE)]))
    if g.small:
        c.fill([rect(11, 8, 1, 1), rect(11, 10, 1, 4)], WHITE)
    else:
        c.fill(circle(cx, cy - R * 0.45, R * 0.17), WHITE)
        c.fill(rrect(cx - R * 0.15, cy - R * 0.15, R * 0.3, R * 0.7, R * 0.08), WHITE)
