"""Drawing primitives: paths made of polygons, an anti-aliased scan-line filler and an RGBA canvas.

Shapes are lists of closed polygons (lists of (x, y) points, pixel units, y downwards). A fill
computes each pixel's coverage exactly along x and with 16 samples along y, so edges that lie on
whole pixel coordinates come out crisp and slanted or curved edges come out smooth. Colours are
composited "over" in premultiplied form. Everything is plain floating-point arithmetic in a fixed
order, so the same input always gives the same pixels.
"""

import math

SUBROWS = 16  # vertical samples per pixel row


# ---------------------------------------------------------------------------------------------
# Colours and paints


def rgb(text, alpha=1.0):
    """'#RRGGBB' (or 'RRGGBB') to a colour tuple of floats 0..1, with an alpha."""
    t = text.lstrip('#')
    return (int(t[0:2], 16) / 255.0, int(t[2:4], 16) / 255.0, int(t[4:6], 16) / 255.0, alpha)


def mix(c1, c2, t):
    """The colour t of the way from c1 to c2."""
    return tuple(a + (b - a) * t for a, b in zip(c1, c2))


def with_alpha(c, alpha):
    return (c[0], c[1], c[2], alpha)


def _as_colour(c):
    return rgb(c) if isinstance(c, str) else c


def _stop_colour(stops, t):
    t = min(1.0, max(0.0, t))
    for i in range(1, len(stops)):
        t0, c0 = stops[i - 1]
        t1, c1 = stops[i]
        if t <= t1:
            return mix(c0, c1, 0.0 if t1 == t0 else (t - t0) / (t1 - t0))
    return stops[-1][1]


def linear(x0, y0, x1, y1, stops):
    """A paint that runs through stops [(t, colour), ...] from (x0, y0) to (x1, y1)."""
    stops = [(t, _as_colour(c)) for t, c in stops]
    dx, dy = x1 - x0, y1 - y0
    d2 = dx * dx + dy * dy or 1.0

    def paint(x, y):
        return _stop_colour(stops, ((x - x0) * dx + (y - y0) * dy) / d2)
    return paint


def radial(cx, cy, r, stops):
    """A paint that runs through stops from the centre (cx, cy) out to radius r."""
    stops = [(t, _as_colour(c)) for t, c in stops]

    def paint(x, y):
        return _stop_colour(stops, math.hypot(x - cx, y - cy) / r)
    return paint


# ---------------------------------------------------------------------------------------------
# Geometry helpers


def signed_area(poly):
    a = 0.0
    n = len(poly)
    for i in range(n):
        x0, y0 = poly[i]
        x1, y1 = poly[(i + 1) % n]
        a += x0 * y1 - x1 * y0
    return a / 2.0


def oriented(poly, positive=True):
    """poly turned so that its signed area is positive (or negative): unions of like-turned
    polygons fill correctly under the non-zero rule, an opposite turn cuts a hole."""
    if (signed_area(poly) >= 0) != positive:
        return list(reversed(poly))
    return list(poly)


def _steps(r, sweep):
    """Segments for an arc of radius r pixels over sweep radians: fine enough to look round."""
    return max(2, int(math.ceil(abs(sweep) * max(r, 0.5) / 1.2)) + 2)


def arc(cx, cy, rx, ry, a0, a1, steps=None):
    """Points along an elliptic arc from angle a0 to a1 (degrees, clockwise on screen, 0 = east)."""
    r0, r1 = math.radians(a0), math.radians(a1)
    n = steps or _steps(max(rx, ry), r1 - r0)
    return [(cx + rx * math.cos(r0 + (r1 - r0) * i / n), cy + ry * math.sin(r0 + (r1 - r0) * i / n))
            for i in range(n + 1)]


def ellipse(cx, cy, rx, ry=None):
    ry = rx if ry is None else ry
    return arc(cx, cy, rx, ry, 0, 360)[:-1]


def circle(cx, cy, r):
    return ellipse(cx, cy, r, r)


def rect(x, y, w, h):
    return [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]


def rrect(x, y, w, h, r):
    """A rectangle with corners rounded to radius r (limited to half the shorter side)."""
    r = max(0.0, min(r, w / 2.0, h / 2.0))
    if r <= 0:
        return rect(x, y, w, h)
    pts = []
    pts += arc(x + w - r, y + r, r, r, -90, 0)
    pts += arc(x + w - r, y + h - r, r, r, 0, 90)
    pts += arc(x + r, y + h - r, r, r, 90, 180)
    pts += arc(x + r, y + r, r, r, 180, 270)
    return pts


def cubic(p0, p1, p2, p3, steps=16):
    """Points of a cubic Bezier curve, p0 included."""
    out = []
    for i in range(steps + 1):
        t = i / steps
        u = 1 - t
        out.append((u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
                    u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]))
    return out


def transform(points, sx=1.0, sy=None, dx=0.0, dy=0.0, rot=0.0, ox=0.0, oy=0.0):
    """Scales points about the origin, rotates them (degrees) about (ox, oy), then moves them."""
    sy = sx if sy is None else sy
    c, s = math.cos(math.radians(rot)), math.sin(math.radians(rot))
    out = []
    for x, y in points:
        x, y = x * sx - ox, y * sy - oy
        out.append((x * c - y * s + ox + dx, x * s + y * c + oy + dy))
    return out


def inset(poly, d):
    """The polygon moved inwards by d on every edge (mitred corners); for outlines of even width."""
    poly = oriented(poly, True)
    # Drop repeated points: they give edges without direction.
    pts = [p for i, p in enumerate(poly) if math.hypot(p[0] - poly[i - 1][0], p[1] - poly[i - 1][1]) > 1e-9]
    n = len(pts)
    lines = []
    for i in range(n):
        (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
        ex, ey = x1 - x0, y1 - y0
        ln = math.hypot(ex, ey)
        # Positive area in y-down screen space turns clockwise; the inner normal is (-ey, ex).
        nx, ny = -ey / ln, ex / ln
        lines.append(((x0 + nx * d, y0 + ny * d), (ex, ey)))
    out = []
    for i in range(n):
        (p, r), (q, s) = lines[i - 1], lines[i]
        cross = r[0] * s[1] - r[1] * s[0]
        if abs(cross) < 1e-9:
            out.append(q)
            continue
        t = ((q[0] - p[0]) * s[1] - (q[1] - p[1]) * s[0]) / cross
        out.append((p[0] + r[0] * t, p[1] + r[1] * t))
    return out


def stroke(points, width, closed=False, cap='round', join='round'):
    """The outline of a line of the given width through points, as polygons to fill together.

    cap: 'round', 'butt' or 'square'; join: 'round' or 'miter' (mitres of sharp corners are cut
    back to a bevel)."""
    pts = [p for i, p in enumerate(points) if i == 0 or p != points[i - 1]]
    if closed and len(pts) > 1 and pts[0] == pts[-1]:
        pts = pts[:-1]
    hw = width / 2.0
    out = []
    if len(pts) == 1:
        return [circle(pts[0][0], pts[0][1], hw)] if cap == 'round' else []
    segs = list(zip(pts, pts[1:] + pts[:1])) if closed else list(zip(pts, pts[1:]))
    for i, ((x0, y0), (x1, y1)) in enumerate(segs):
        dx, dy = x1 - x0, y1 - y0
        ln = math.hypot(dx, dy)
        ux, uy = dx / ln, dy / ln
        if not closed and cap == 'square':
            if i == 0:
                x0, y0 = x0 - ux * hw, y0 - uy * hw
            if i == len(segs) - 1:
                x1, y1 = x1 + ux * hw, y1 + uy * hw
        nx, ny = -uy * hw, ux * hw
        out.append(oriented([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]))
    # Joins at inner points (and every point of a closed line).
    inner = range(len(pts)) if closed else range(1, len(pts) - 1)
    for i in inner:
        px, py = pts[i]
        if join == 'round':
            out.append(oriented(circle(px, py, hw)))
        else:
            (ax, ay), (bx, by) = pts[i - 1], pts[(i + 1) % len(pts)]
            u = _unit(px - ax, py - ay)
            v = _unit(bx - px, by - py)
            turn = u[0] * v[1] - u[1] * v[0]
            if abs(turn) < 1e-9:
                continue
            side = 1 if turn < 0 else -1  # the outer side of the corner
            o1 = (px - u[1] * hw * side, py + u[0] * hw * side)
            o2 = (px - v[1] * hw * side, py + v[0] * hw * side)
            cos_half = math.sqrt(max(0.0, (1 + (u[0] * v[0] + u[1] * v[1])) / 2))
            if cos_half < 0.25:  # very sharp: bevel
                out.append(oriented([(px, py), o1, o2]))
            else:
                m = hw / cos_half
                # The mitre tip lies along the outer bisector of the corner.
                ob = _unit(o1[0] + o2[0] - 2 * px, o1[1] + o2[1] - 2 * py)
                tip = (px + ob[0] * m, py + ob[1] * m)
                out.append(oriented([(px, py), o1, tip, o2]))
    if not closed and cap == 'round':
        out.append(oriented(circle(pts[0][0], pts[0][1], hw)))
        out.append(oriented(circle(pts[-1][0], pts[-1][1], hw)))
    return out


def _unit(x, y):
    ln = math.hypot(x, y) or 1.0
    return (x / ln, y / ln)


# ---------------------------------------------------------------------------------------------
# Coverage


def coverage(polys, width, height, rule='nonzero'):
    """Per-pixel coverage (0..1) of the polygons: a dict row -> (first column, list of values)."""
    edges = []
    for poly in polys:
        n = len(poly)
        for i in range(n):
            xa, ya = poly[i]
            xb, yb = poly[(i + 1) % n]
            if ya == yb:
                continue
            if ya < yb:
                edges.append((ya, yb, xa, (xb - xa) / (yb - ya), 1))
            else:
                edges.append((yb, ya, xb, (xa - xb) / (ya - yb), -1))
    if not edges:
        return {}
    ytop = max(0, int(math.floor(min(e[0] for e in edges))))
    ybot = min(height, int(math.ceil(max(e[1] for e in edges))))
    xlo = max(0, int(math.floor(min(min(p[0] for p in poly) for poly in polys if poly))))
    xhi = min(width, int(math.ceil(max(max(p[0] for p in poly) for poly in polys if poly))))
    if xhi <= xlo:
        return {}
    span_w = xhi - xlo
    wt = 1.0 / SUBROWS
    rows = {}
    for py in range(ytop, ybot):
        row_edges = [e for e in edges if e[0] < py + 1 and e[1] > py]
        if not row_edges:
            continue
        acc = [0.0] * (span_w + 1)
        diff = [0.0] * (span_w + 2)
        for k in range(SUBROWS):
            sy = py + (k + 0.5) / SUBROWS
            xs = []
            for y0, y1, x0, dxdy, d in row_edges:
                if y0 <= sy < y1:
                    xs.append((x0 + (sy - y0) * dxdy, d))
            if not xs:
                continue
            xs.sort()
            wind = 0
            start = 0.0
            for x, d in xs:
                before = wind
                wind += d
                inside_before = (before != 0) if rule == 'nonzero' else (before % 2 == 1)
                inside_after = (wind != 0) if rule == 'nonzero' else (wind % 2 == 1)
                if not inside_before and inside_after:
                    start = x
                elif inside_before and not inside_after:
                    _add_span(acc, diff, start - xlo, x - xlo, span_w, wt)
        run = 0.0
        vals = []
        for i in range(span_w):
            run += diff[i]
            vals.append(min(1.0, acc[i] + run))
        rows[py] = (xlo, vals)
    return rows


def _add_span(acc, diff, a, b, w, wt):
    a = max(0.0, a)
    b = min(float(w), b)
    if b <= a:
        return
    ia, ib = int(a), int(b)
    if ia == ib:
        acc[ia] += (b - a) * wt
        return
    acc[ia] += (ia + 1 - a) * wt
    diff[ia + 1] += wt
    diff[ib] -= wt
    if ib < w:
        acc[ib] += (b - ib) * wt


# ---------------------------------------------------------------------------------------------
# Canvas


class Canvas:
    """An RGBA picture in premultiplied floats, transparent at first."""

    def __init__(self, width, height, background=None):
        self.width = width
        self.height = height
        self.px = [0.0] * (width * height * 4)
        if background is not None:
            self.fill(rect(0, 0, width, height), background)

    def fill(self, polys, paint, rule='nonzero', opacity=1.0, clip=None):
        """Fills polygons (one polygon or a list of them) with a colour, '#hex' or paint function.
        clip: polygons that limit the fill (their coverage multiplies it)."""
        polys = _poly_list(polys)
        cov = coverage(polys, self.width, self.height, rule)
        clip_cov = coverage(_poly_list(clip), self.width, self.height) if clip is not None else None
        paint = _as_colour(paint)
        fn = paint if callable(paint) else None
        px = self.px
        for py, (x0, vals) in cov.items():
            crow = None
            if clip_cov is not None:
                crow = clip_cov.get(py)
                if crow is None:
                    continue
            for i, c in enumerate(vals):
                if c <= 0.0:
                    continue
                x = x0 + i
                if crow is not None:
                    j = x - crow[0]
                    if j < 0 or j >= len(crow[1]):
                        continue
                    c *= crow[1][j]
                    if c <= 0.0:
                        continue
                col = fn(x + 0.5, py + 0.5) if fn else paint
                a = col[3] * c * opacity
                k = (py * self.width + x) * 4
                inv = 1.0 - a
                px[k] = col[0] * a + px[k] * inv
                px[k + 1] = col[1] * a + px[k + 1] * inv
                px[k + 2] = col[2] * a + px[k + 2] * inv
                px[k + 3] = a + px[k + 3] * inv

    def stroke(self, points, width, paint, closed=False, cap='round', join='round', opacity=1.0, clip=None):
        self.fill(stroke(points, width, closed, cap, join), paint, opacity=opacity, clip=clip)

    def outlined(self, poly, fill, outline, width=1.0, clip=None):
        """A polygon filled with fill inside an outline of the given width along its edge."""
        self.fill(poly, outline, clip=clip)
        self.fill(inset(poly, width), fill, clip=clip)

    def draw(self, other, dx=0, dy=0, opacity=1.0):
        """Composites another canvas onto this one at a whole-pixel offset."""
        for y in range(other.height):
            ty = y + dy
            if ty < 0 or ty >= self.height:
                continue
            for x in range(other.width):
                tx = x + dx
                if tx < 0 or tx >= self.width:
                    continue
                s = (y * other.width + x) * 4
                a = other.px[s + 3] * opacity
                if a <= 0.0:
                    continue
                d = (ty * self.width + tx) * 4
                inv = 1.0 - a
                for c in range(3):
                    self.px[d + c] = other.px[s + c] * opacity + self.px[d + c] * inv
                self.px[d + 3] = a + self.px[d + 3] * inv

    def shadow(self, radius, colour, dx=0, dy=0, opacity=1.0):
        """A soft copy of this canvas's shape (its alpha, blurred) in one colour."""
        sh = Canvas(self.width, self.height)
        alpha = [self.px[i * 4 + 3] for i in range(self.width * self.height)]
        for _ in range(3):
            alpha = _box_blur(alpha, self.width, self.height, radius)
        col = _as_colour(colour)
        for i, a in enumerate(alpha):
            a *= col[3] * opacity
            x, y = i % self.width + dx, i // self.width + dy
            if a <= 0.0 or not (0 <= x < self.width and 0 <= y < self.height):
                continue
            k = (y * self.width + x) * 4
            sh.px[k:k + 4] = [col[0] * a, col[1] * a, col[2] * a, a]
        return sh

    def rgba8(self):
        """Straight (not premultiplied) 8-bit RGBA pixels, rows from the top."""
        out = bytearray(self.width * self.height * 4)
        px = self.px
        for i in range(self.width * self.height):
            a = px[i * 4 + 3]
            if a <= 0.0:
                continue
            a8 = _to8(a)
            if a8 == 0:
                continue
            out[i * 4] = _to8(px[i * 4] / a)
            out[i * 4 + 1] = _to8(px[i * 4 + 1] / a)
            out[i * 4 + 2] = _to8(px[i * 4 + 2] / a)
            out[i * 4 + 3] = a8
        return bytes(out)


def _to8(v):
    return max(0, min(255, int(v * 255.0 + 0.5)))


def _poly_list(polys):
    if polys and isinstance(polys[0], tuple):
        return [polys]
    return polys


def _box_blur(vals, w, h, r):
    """One horizontal and one vertical running-sum box blur of radius r."""
    if r <= 0:
        return vals
    n = 2 * r + 1
    tmp = [0.0] * (w * h)
    for y in range(h):
        row = vals[y * w:(y + 1) * w]
        s = sum(row[0:min(r, w)])
        for x in range(w):
            if x + r < w:
                s += row[x + r]
            if x - r - 1 >= 0:
                s -= row[x - r - 1]
            tmp[y * w + x] = s / n
    out = [0.0] * (w * h)
    for x in range(w):
        s = sum(tmp[y * w + x] for y in range(min(r, h)))
        for y in range(h):
            if y + r < h:
                s += tmp[(y + r) * w + x]
            if y - r - 1 >= 0:
                s -= tmp[(y - r - 1) * w + x]
            out[y * w + x] = s / n
    return out
