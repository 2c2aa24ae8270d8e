"""Writers of the picture files: Windows icons (.ico), 24-bit bitmaps (.bmp) and PNG.

Pictures come in as straight 8-bit RGBA bytes, rows from the top (Canvas.rgba8()).
An icon entry is written in 32 bits (BGRA with alpha, plus the AND mask for screens without
alpha blending), in 8 bits (a palette of up to 256 colours made from the picture, plus the AND
mask) or, for 256-pixel entries, as PNG.
"""

import struct
import zlib

ALPHA_OPAQUE = 128  # pixels at least this opaque are solid in the AND mask and the 8-bit image


# ---------------------------------------------------------------------------------------------
# PNG


def png_bytes(width, height, rgba):
    raw = bytearray()
    stride = width * 4
    for y in range(height):
        raw.append(0)  # no filter
        raw += rgba[y * stride:(y + 1) * stride]

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data
                + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b'\x89PNG\r\n\x1a\n'
            + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(bytes(raw), 9))
            + chunk(b'IEND', b''))


# ---------------------------------------------------------------------------------------------
# BMP


def bmp24_bytes(width, height, rgba, background=(255, 255, 255)):
    """A bottom-up 24-bit BMP file; any transparency is laid over the background colour."""
    stride = (width * 3 + 3) & ~3
    body = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            k = (y * width + x) * 4
            r, g, b, a = rgba[k], rgba[k + 1], rgba[k + 2], rgba[k + 3]
            if a < 255:
                r = (r * a + background[0] * (255 - a) + 127) // 255
                g = (g * a + background[1] * (255 - a) + 127) // 255
                b = (b * a + background[2] * (255 - a) + 127) // 255
            row += bytes((b, g, r))
        row += b'\0' * (stride - width * 3)
        body += row
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(body), 0, 0, 14 + len(info))
    return header + info + bytes(body)


# ---------------------------------------------------------------------------------------------
# Icons


def _and_mask(width, height, rgba):
    """1 bit per pixel, bottom-up, rows padded to 32 bits: 1 where the picture is transparent."""
    stride = ((width + 31) // 32) * 4
    out = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray(stride)
        for x in range(width):
            if rgba[(y * width + x) * 4 + 3] < ALPHA_OPAQUE:
                row[x >> 3] |= 0x80 >> (x & 7)
        out += row
    return bytes(out)


def _dib_header(width, height, bits, image_size, colours=0):
    # The height counts the colour image and the mask together.
    return struct.pack('<IiiHHIIiiII', 40, width, height * 2, 1, bits, 0, image_size, 0, 0, colours, 0)


def icon_entry_32(width, height, rgba):
    body = bytearray()
    for y in range(height - 1, -1, -1):
        for x in range(width):
            k = (y * width + x) * 4
            body += bytes((rgba[k + 2], rgba[k + 1], rgba[k], rgba[k + 3]))
    mask = _and_mask(width, height, rgba)
    return _dib_header(width, height, 32, len(body) + len(mask)) + bytes(body) + mask


def icon_entry_8(width, height, rgba):
    solid = []
    for i in range(width * height):
        if rgba[i * 4 + 3] >= ALPHA_OPAQUE:
            solid.append((rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]))
    palette = quantise(solid, 255)
    # Entry 0 is black: the colour under transparent pixels (the AND mask keeps the screen there).
    palette = [(0, 0, 0)] + palette
    palette += [(0, 0, 0)] * (256 - len(palette))
    lookup = {}
    stride = (width + 3) & ~3
    body = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray(stride)
        for x in range(width):
            k = (y * width + x) * 4
            if rgba[k + 3] < ALPHA_OPAQUE:
                continue
            c = (rgba[k], rgba[k + 1], rgba[k + 2])
            idx = lookup.get(c)
            if idx is None:
                idx = _nearest(palette, c, 1)
                lookup[c] = idx
            row[x] = idx
        body += row
    mask = _and_mask(width, height, rgba)
    pal = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    return _dib_header(width, height, 8, len(body) + len(mask), 256) + pal + bytes(body) + mask


def ico_bytes(entries):
    """entries: (width, height, bits, data) with data made by the icon_entry_* functions or PNG."""
    header = struct.pack('<HHH', 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    dirs = bytearray()
    blobs = bytearray()
    for width, height, bits, data in entries:
        colours = 0 if bits >= 8 else 1 << bits
        dirs += struct.pack('<BBBBHHII', width % 256, height % 256, colours, 0, 1, bits, len(data), offset)
        blobs += data
        offset += len(data)
    return header + bytes(dirs) + bytes(blobs)


# ---------------------------------------------------------------------------------------------
# Colour reduction


def quantise(colours, limit):
    """Up to limit colours that stand for the given list of (r, g, b): every distinct colour when
    there are few enough, else a median cut weighted by how often each colour occurs."""
    counts = {}
    for c in colours:
        counts[c] = counts.get(c, 0) + 1
    distinct = sorted(counts)
    if len(distinct) <= limit:
        return distinct
    boxes = [distinct]
    while len(boxes) < limit:
        # Split the box with the widest channel range (most pixels on ties).
        best, best_key = None, None
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            spread = max(max(c[ch] for c in box) - min(c[ch] for c in box) for ch in range(3))
            key = (spread, sum(counts[c] for c in box), -i)
            if best_key is None or key > best_key:
                best, best_key = i, key
        if best is None:
            break
        box = boxes.pop(best)
        ranges = [max(c[ch] for c in box) - min(c[ch] for c in box) for ch in range(3)]
        ch = ranges.index(max(ranges))
        box.sort(key=lambda c: (c[ch], c))
        total = sum(counts[c] for c in box)
        run, cut = 0, 1
        for j, c in enumerate(box[:-1]):
            run += counts[c]
            if run * 2 >= total:
                cut = j + 1
                break
        boxes.insert(best, box[cut:])
        boxes.insert(best, box[:cut])
    out = []
    for box in boxes:
        n = sum(counts[c] for c in box)
        out.append(tuple((sum(c[ch] * counts[c] for c in box) + n // 2) // n for ch in range(3)))
    return out


def _nearest(palette, c, start):
    best, best_d = start, None
    for i in range(start, len(palette)):
        p = palette[i]
        d = (p[0] - c[0]) ** 2 * 3 + (p[1] - c[1]) ** 2 * 4 + (p[2] - c[2]) ** 2 * 2
        if best_d is None or d < best_d:
            best, best_d = i, d
    return best
