"""Draws the viewer's pictures and writes them into a folder.

    python3 generate.py OUTPUT_FOLDER

Writes ICON_MainImageList_0.ico ... ICON_MainImageList_19.ico (16, 24, 32 and 48 pixels, each in
32-bit colour with alpha and in 8-bit colour), Dorvex.ico (the program icon: 16, 24, 32, 48 and
256 pixels), infopanel.ico (16, 32 and 48 pixels), splash.bmp (404 x 255) and about.bmp
(121 x 119). The same input always gives the same bytes. Uses the standard library only.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import banners  # noqa: E402
import icons  # noqa: E402
import imagefiles  # noqa: E402

LIST_SIZES = (16, 24, 32, 48)
APP_SIZES = (16, 24, 32, 48, 256)
INFO_SIZES = (16, 32, 48)


def icon_file(draw, sizes, with_8bit=True):
    """An .ico holding draw(size) at each size: 32-bit entries first, then the 8-bit ones;
    256-pixel pictures are stored as PNG."""
    pictures = [(s, draw(s).rgba8()) for s in sizes]
    entries = []
    for s, px in pictures:
        if s >= 256:
            entries.append((s, s, 32, imagefiles.png_bytes(s, s, px)))
        else:
            entries.append((s, s, 32, imagefiles.icon_entry_32(s, s, px)))
    if with_8bit:
        for s, px in pictures:
            if s < 256:
                entries.append((s, s, 8, imagefiles.icon_entry_8(s, s, px)))
    return imagefiles.ico_bytes(entries)


def write(folder, name, data):
    """Writes a file whole or not at all (a stopped build leaves no half-written picture)."""
    path = os.path.join(folder, name)
    tmp = path + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(data)
    os.replace(tmp, path)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write('usage: generate.py OUTPUT_FOLDER\n')
        return 2
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    for i in range(len(icons.PICTURES)):
        write(folder, 'ICON_MainImageList_%d.ico' % i,
              icon_file(lambda s, i=i: icons.list_icon(i, s), LIST_SIZES))
    write(folder, 'Dorvex.ico', icon_file(icons.app_icon, APP_SIZES))
    write(folder, 'infopanel.ico', icon_file(icons.info_panel, INFO_SIZES))
    write(folder, 'splash.bmp', imagefiles.bmp24_bytes(banners.SPLASH_W, banners.SPLASH_H, banners.splash().rgba8()))
    write(folder, 'about.bmp', imagefiles.bmp24_bytes(banners.ABOUT_W, banners.ABOUT_H, banners.about().rgba8(),
                                                      banners.ABOUT_BACKGROUND))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
