#!/usr/bin/env python3
"""Draws the scroll-button glyphs of the string-list picker and writes
resources/BITMAP/BROWSESTRLST.bmp.

The bitmap is 54 x 20 pixels, 4 bits a pixel: six glyphs of 9 x 10 side by side, in the
order of the picker's buttons (first page, page up, line up, line down, page down, last
page); the top row is drawn for enabled buttons, the bottom row for disabled ones. The
colour of the bottom-left pixel (olive) is transparent: the picker puts the button face
there. Run this script again after changing a glyph and commit the bitmap with it.

    python3 resources/glyphs/make_browse_strlst.py
"""

import os
import struct

PALETTE = [(128, 128, 0), (0, 0, 0), (128, 128, 128), (255, 255, 255)] + [(0, 0, 0)] * 12
OLIVE, BLACK, GREY, WHITE = 0, 1, 2, 3
GLYPH_W, GLYPH_H = 9, 10

# '#' ink; rows top to bottom, for the upward glyphs; the downward ones are these turned over.
BAR = '#########'
UP1 = ['....#....', '...###...', '..#####..', '.#######.']
UP2 = UP1 + ['....#....', '...###...', '..#####..', '.#######.']
SHAPES_UP = {
    0: [BAR, '.........'] + UP2,       # first page: a bar over two triangles
    1: ['.........'] + UP2,            # page up: two triangles
    2: ['.........'] * 3 + UP1,        # line up: one triangle
}


def glyph(index):
    rows = SHAPES_UP[index if index < 3 else 5 - index]
    rows = rows + ['.........'] * (GLYPH_H - len(rows))
    if index >= 3:
        rows = rows[::-1]
    return rows


def draw():
    pixels = [[OLIVE] * (6 * GLYPH_W) for _ in range(2 * GLYPH_H)]
    for i in range(6):
        rows = glyph(i)
        for y, row in enumerate(rows):
            for x, c in enumerate(row):
                if c != '#':
                    continue
                pixels[y][i * GLYPH_W + x] = BLACK
                # disabled: grey ink with a white shadow below and right
                dy, dx = GLYPH_H + y, i * GLYPH_W + x
                if dy + 1 < 2 * GLYPH_H and dx + 1 < (i + 1) * GLYPH_W and pixels[dy + 1][dx + 1] == OLIVE:
                    pixels[dy + 1][dx + 1] = WHITE
                pixels[dy][dx] = GREY
    return pixels


def write_bmp(path, pixels):
    height, width = len(pixels), len(pixels[0])
    row_bytes = ((width * 4 + 31) // 32) * 4
    data = b''
    for row in reversed(pixels):  # bottom-up
        packed = bytearray()
        for x in range(0, width, 2):
            hi = row[x]
            lo = row[x + 1] if x + 1 < width else 0
            packed.append(hi << 4 | lo)
        data += bytes(packed) + b'\0' * (row_bytes - len(packed))
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 4, 0, len(data), 2835, 2835, 16, 0)
    with open(path, 'wb') as f:
        f.write(header + info + palette + data)


if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    write_bmp(os.path.join(here, '..', 'BITMAP', 'BROWSESTRLST.bmp'), draw())
