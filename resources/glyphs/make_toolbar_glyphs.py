#!/usr/bin/env python3
"""Draws the toolbar glyph strip and its command list.

Writes resources/PNG/TOOLBARIMAGES.png (a strip of 24 x 24 glyphs, 8-bit palette, white
background) and resources/TOOLBARIMAGECOMMANDS/TOOLBARIMAGECOMMANDS.bin (one little-endian
32-bit command id per glyph, strictly increasing, entry 0 is 0). Every command of the
command categories, the toolbar items (separator, scroll arrows, drop-down arrow) and the
33 glyphs used outside the toolbars get a glyph. A few are drawn as pictures below; the
others are a badge in their category's colour with a short label made from the command's
name. The script checks that no two glyphs are alike. Run it again after changing a shape
and commit both files with it:

    python3 resources/glyphs/make_toolbar_glyphs.py
"""

import os
import re
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
SIZE = 24

PALETTE = [
    (255, 255, 255), (0, 0, 0), (96, 96, 96), (160, 160, 160), (208, 208, 208),
    (32, 64, 176), (200, 40, 40), (32, 136, 48), (200, 120, 16), (120, 48, 160),
    (16, 128, 144), (176, 48, 112), (96, 96, 32), (64, 112, 200), (232, 200, 64),
    (232, 240, 255), (255, 240, 224), (232, 255, 232), (255, 232, 240), (240, 232, 255),
]
WHITE, BLACK, DARK, MID, LIGHT = 0, 1, 2, 3, 4
INKS = [5, 6, 7, 8, 9, 10, 11, 12, 13]
FILLS = [15, 16, 17, 18, 19]
YELLOW = 14

# 3 x 5 letters, rows top to bottom.
FONT = {
    'A': '010101111101101', 'B': '110101110101110', 'C': '011100100100011',
    'D': '110101101101110', 'E': '111100110100111', 'F': '111100110100100',
    'G': '011100101101011', 'H': '101101111101101', 'I': '111010010010111',
    'J': '001001001101010', 'K': '101101110101101', 'L': '100100100100111',
    'M': '101111111101101', 'N': '110101101101101', 'O': '010101101101010',
    'P': '110101110100100', 'Q': '010101101110011', 'R': '110101110101101',
    'S': '011100010001110', 'T': '111010010010010', 'U': '101101101101111',
    'V': '101101101101010', 'W': '101101111111101', 'X': '101101010101101',
    'Y': '101101010010010', 'Z': '111001010100111', '0': '111101101101111',
    '1': '010110010010111', '2': '110001010100111', '3': '110001010001110',
    '4': '101101111001001', '5': '111100110001110', '6': '011100111101111',
    '7': '111001010010010', '8': '111101111101111', '9': '111101111001110',
    '+': '000010111010000', '-': '000000111000000', '%': '101001010100101',
    '?': '110001010000010', '<': '001010100010001', '>': '100010001010100',
}

SKIP = {'A', 'AN', 'THE', 'OF', 'TO', 'AND', 'IN', 'FOR', 'WITH', 'AS', 'ON', 'BY', 'FROM',
        'OR', 'AT', 'INTO', 'IS', 'ALL'}


def blank():
    return [[WHITE] * SIZE for _ in range(SIZE)]


def rect(g, x0, y0, x1, y1, ink):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            g[y][x] = ink


def frame(g, x0, y0, x1, y1, ink):
    rect(g, x0, y0, x1, y0, ink)
    rect(g, x0, y1, x1, y1, ink)
    rect(g, x0, y0, x0, y1, ink)
    rect(g, x1, y0, x1, y1, ink)


def text(g, label, x, y, ink, scale):
    for ch in label:
        bits = FONT[ch]
        for row in range(5):
            for col in range(3):
                if bits[row * 3 + col] == '1':
                    rect(g, x + col * scale, y + row * scale, x + col * scale + scale - 1,
                         y + row * scale + scale - 1, ink)
        x += 4 * scale


def label_width(label, scale):
    return len(label) * 4 * scale - scale


def badge(label, ink, fill, shape):
    g = blank()
    if shape == 0:  # a page with a folded corner
        rect(g, 3, 1, 20, 22, fill)
        frame(g, 3, 1, 20, 22, ink)
        rect(g, 16, 1, 20, 5, WHITE)
        rect(g, 16, 1, 16, 5, ink)
        rect(g, 16, 5, 20, 5, ink)
    elif shape == 1:  # a rounded square
        rect(g, 1, 2, 22, 21, fill)
        frame(g, 1, 2, 22, 21, ink)
        for x, y in ((1, 2), (22, 2), (1, 21), (22, 21)):
            g[y][x] = WHITE
    else:  # a square with a heavy bottom edge
        rect(g, 1, 1, 22, 22, fill)
        frame(g, 1, 1, 22, 22, ink)
        rect(g, 1, 20, 22, 22, ink)
    scale = 2 if label_width(label, 2) <= 20 else 1
    w = label_width(label, scale)
    top = 7 if scale == 2 else 9
    text(g, label, (SIZE - w) // 2, top, BLACK if scale == 1 else ink, scale)
    return g


def big_letter(letter, ink, underline=False, slant=False):
    g = blank()
    bits = FONT[letter]
    for row in range(5):
        for col in range(3):
            if bits[row * 3 + col] == '1':
                shift = (4 - row) if slant else 0
                rect(g, 5 + col * 4 + shift, 2 + row * 3, 8 + col * 4 + shift, 4 + row * 3, ink)
    if underline:
        rect(g, 4, 20, 19, 21, ink)
    return g


def lines(align):
    g = blank()
    for i, width in enumerate((18, 12, 18, 10, 18, 14)):
        width = 18 if align == 'justify' else width
        x0 = {'left': 3, 'center': 3 + (18 - width) // 2, 'right': 21 - width,
              'justify': 3}[align]
        rect(g, x0, 3 + i * 3, x0 + width - 1, 3 + i * 3, BLACK)
    return g


def arrow(direction, ink=BLACK):
    g = blank()
    for i in range(7):
        a, b = 12 - i, 12 + i
        # column (or row) pos is 2i + 1 pixels tall: the tip is where i is 0
        pos = 15 - i if direction in ('right', 'down') else 8 + i
        if direction in ('left', 'right'):
            rect(g, pos, a, pos, b, ink)
        else:
            rect(g, a, pos, b, pos, ink)
    return g


def curved(back):
    g = blank()
    rect(g, 6, 8, 18, 9, BLACK)
    rect(g, 17 if back else 5, 8, 18 if back else 6, 17, BLACK)
    tip = 6 if back else 17
    for i in range(5):
        x = tip + i if back else tip - i
        rect(g, x, 8 - (4 - i), x, 9 + (4 - i), BLACK)
    return g


def separator():
    g = blank()
    rect(g, 11, 2, 12, 21, MID)
    return g


def drop_arrow():
    g = blank()
    for i in range(4):
        rect(g, 8 + i, 10 + i, 15 - i, 10 + i, BLACK)
    return g


def new_page():
    return badge('', 5, WHITE, 0)


def folder():
    g = blank()
    rect(g, 2, 6, 21, 19, YELLOW)
    frame(g, 2, 6, 21, 19, 8)
    rect(g, 2, 4, 9, 6, 8)
    return g


def disk():
    g = blank()
    rect(g, 3, 3, 20, 20, 5)
    rect(g, 7, 3, 16, 9, WHITE)
    rect(g, 6, 13, 17, 20, LIGHT)
    return g


def printer():
    g = blank()
    rect(g, 6, 2, 17, 8, WHITE)
    frame(g, 6, 2, 17, 8, DARK)
    rect(g, 2, 8, 21, 17, MID)
    frame(g, 2, 8, 21, 17, DARK)
    rect(g, 6, 14, 17, 21, WHITE)
    frame(g, 6, 14, 17, 21, DARK)
    return g


def border_glyph(rows, columns, outer, inner):
    """A table of rows x columns cells for the border buttons of Table Properties: the outer
    edges and the inside lines drawn solid when set, dotted when not."""
    g = blank()
    lo, hi = 3, 20

    def hline(y, x0, x1, solid):
        for x in range(x0, x1 + 1):
            if solid:
                g[y][x] = BLACK
            elif x % 2 == 0:
                g[y][x] = MID

    def vline(x, y0, y1, solid):
        for y in range(y0, y1 + 1):
            if solid:
                g[y][x] = BLACK
            elif y % 2 == 0:
                g[y][x] = MID

    mid = (lo + hi) // 2
    if rows == 2:
        hline(mid, lo, hi, inner)
    if columns == 2:
        vline(mid, lo, hi, inner)
    for y in (lo, hi):
        hline(y, lo, hi, outer)
    for x in (lo, hi):
        vline(x, lo, hi, outer)
    if outer:
        # The set outer edges are two pixels thick, so that they read apart from the inside.
        hline(lo + 1, lo, hi, True)
        hline(hi - 1, lo, hi, True)
        vline(lo + 1, lo, hi, True)
        vline(hi - 1, lo, hi, True)
    return g


def bookmark_ribbon():
    g = blank()
    rect(g, 3, 1, 18, 22, WHITE)
    frame(g, 3, 1, 18, 22, DARK)
    for y in (6, 10, 14, 18):
        rect(g, 5, y, 9, y, MID)
    # the ribbon hangs over the top edge, its end cut in a notch
    rect(g, 12, 0, 19, 15, 6)
    for i in range(4):
        rect(g, 16 - i, 16 + i, 15 + i, 16 + i, WHITE)
        rect(g, 12, 16 + i, 15 - i, 16 + i, 6)
        rect(g, 16 + i, 16 + i, 19, 16 + i, 6)
    return g


def reveal_marks():
    g = blank()
    # a pilcrow: its bowl and two stems
    rect(g, 4, 3, 9, 10, 5)
    rect(g, 10, 3, 11, 20, 5)
    rect(g, 14, 3, 15, 20, 5)
    rect(g, 10, 3, 18, 4, 5)
    # a magnifying glass over its foot
    frame(g, 14, 13, 20, 19, BLACK)
    rect(g, 15, 14, 19, 18, WHITE)
    rect(g, 16, 15, 18, 17, 15)
    for i in range(3):  # the handle
        rect(g, 20 + i, 20 + i, min(21 + i, SIZE - 1), min(21 + i, SIZE - 1), BLACK)
    return g


def selection_frame():
    g = blank()
    for y in (6, 10, 14, 18):
        rect(g, 5, y, 18 if y != 18 else 12, y, BLACK)
    for x in range(2, 22):
        if x % 3 != 2:
            g[2][x] = 5
            g[21][x] = 5
    for y in range(2, 22):
        if y % 3 != 2:
            g[y][2] = 5
            g[y][21] = 5
    rect(g, 4, 9, 19, 11, 15)
    rect(g, 5, 10, 18, 10, 13)
    return g


def palette_board():
    g = blank()
    rect(g, 3, 4, 20, 19, LIGHT)
    rect(g, 2, 6, 21, 17, LIGHT)
    frame(g, 3, 4, 20, 19, DARK)
    rect(g, 13, 13, 16, 16, WHITE)  # the thumb hole
    for x, y, ink in ((5, 7, 6), (10, 6, 14), (15, 7, 7), (6, 12, 5), (7, 16, 9)):
        rect(g, x, y, x + 2, y + 2, ink)
    return g


def clip_shelf():
    g = blank()
    for x, width, ink, top in ((2, 4, 6, 4), (7, 5, 5, 2), (13, 3, 7, 5)):
        rect(g, x, top, x + width - 1, 20, ink)
        rect(g, x, top + 3, x + width - 1, top + 3, WHITE)
    # the last one leans against the others
    for i in range(14):
        rect(g, 17 + i // 4, 20 - i, 19 + i // 4, 20 - i, 8)
    rect(g, 1, 21, 22, 22, DARK)
    return g


def settings_menu():
    g = blank()
    for y in (4, 9):
        rect(g, 3, y, 20, y + 2, DARK)
    for i in range(5):
        rect(g, 6 + i, 14 + i, 17 - i, 14 + i, BLACK)
    return g


def close_cross():
    g = blank()
    for i in range(15):
        rect(g, 4 + i, 4 + i, 5 + i, 5 + i, DARK)
        rect(g, 18 - i, 4 + i, 19 - i, 5 + i, DARK)
    return g


# The border buttons: (rows, columns, outer set, inside set) by pseudo id.
BORDER_BUTTONS = {
    1000000001: (1, 1, False, False), 1000000002: (2, 1, False, False),
    1000000003: (2, 2, False, False), 1000000004: (2, 1, False, True),
    1000000005: (2, 2, False, True), 1000000006: (1, 2, False, False),
    1000000007: (1, 2, False, True), 1000000008: (1, 1, True, True),
    1000000009: (2, 1, True, False), 1000000010: (2, 2, True, False),
    1000000011: (2, 1, True, True), 1000000012: (2, 2, True, True),
    1000000013: (1, 2, True, False), 1000000014: (1, 2, True, True),
}

PICTURES = {
    12120: lambda: big_letter('B', BLACK),
    12140: lambda: big_letter('I', 5, slant=True),
    12160: lambda: big_letter('U', BLACK, underline=True),
    9080: lambda: lines('left'),
    9081: lambda: lines('center'),
    9082: lambda: lines('right'),
    9083: lambda: lines('justify'),
    3840: lambda: curved(True),
    3860: lambda: curved(False),
    150100: separator,
    151120: lambda: arrow('left'),
    151121: lambda: arrow('right'),
    151122: lambda: arrow('up'),
    151123: lambda: arrow('down'),
    151130: drop_arrow,
    100: new_page,
    120: folder,
    180: disk,
    290: printer,
    150231: bookmark_ribbon,
    150236: reveal_marks,
    150237: selection_frame,
    150238: palette_board,
    150239: clip_shelf,
    1000000025: settings_menu,
    1000000026: close_cross,
}
PICTURES.update({cid: (lambda spec=spec: border_glyph(*spec)) for cid, spec in BORDER_BUTTONS.items()})

ALIAS_SOURCES = {291, 4548, 8122, 4230, 4231, 4232, 4233, 4234, 4235, 4236, 4237, 4238, 4239,
                 4242, 5315, 9001, 9002, 9301, 9302, 150234, 9502, 9503, 9560, 9504, 9535,
                 9505, 9506, 9562, 9609, 12001, 12002, 12441, 12442, 15641, 15642, 15825,
                 90402, 90403, 150232, 150235}
ALIAS_TARGETS = {7410, 3640, 150200, 150230, 150233, 100, 3630, 4540, 4531, 5051, 5052, 15900,
                 4534, 9000, 9300, 9332, 9334, 9335, 6582, 6583, 9330, 9310, 12000, 12440,
                 15662, 15663, 9508, 90020, 90040, 5295, 9315}
TOOLBAR_ITEMS = {150100, 151120, 151121, 151122, 151123, 151130}
# The Control Board's page buttons that show glyphs of their own.
BOARD_PAGES = {150231, 150236, 150237, 150238, 150239}
# The commands of the Control Board's bottom bar (the page table of shell/ControlBoard.cpp)
# that no toolbar category holds: they get badges like the rest.
BOARD_BAR = {6570, 6571, 6575, 6580, 6581, 4537, 4530, 4532, 4533, 4535, 4536, 5301, 5305,
             5310, 5315, 5316, 5320, 15661, 15664, 15670, 9600, 9601, 9609, 9610, 9615, 9620,
             9625, 9331, 9333, 17000, 17001, 17002, 17005, 5350, 5351, 5352, 5353, 5354, 5355,
             706, 15800, 15810, 15820, 15825, 15830, 15835, 5200, 5205, 5210, 5212, 5213, 5215}
# The list dialog's own buttons that no toolbar category holds.
LIST_DIALOG = {9500, 9501, 9507, 9520, 9521}
PSEUDO = list(range(1000000000, 1000000033))


def read_table(name):
    table = {}
    with open(os.path.join(ROOT, 'strings', name), encoding='utf-8') as f:
        for line in f:
            if line.startswith('#') or '\t' not in line:
                continue
            key, value = line.rstrip('\n').split('\t', 1)
            table[int(key)] = value
    return table


def categories():
    """Command id -> the first category index that holds it."""
    owner = {}
    for index, entry in read_table('COMMANDCATEGORIES.txt').items():
        ids = entry.split(':', 1)[1]
        for cid in filter(None, ids.split(',')):
            owner.setdefault(int(cid), index)
    return owner


def label_choices(name):
    words = [w for w in re.findall(r'[A-Za-z0-9]+', name.upper()) if w not in SKIP]
    words = words or ['X']
    yield ''.join(w[0] for w in words)[:3]
    yield ''.join(w[0] for w in words)[:2]
    yield words[0][:3]
    if len(words) > 1:
        yield words[0][:2] + words[-1][0]
        yield words[0][0] + words[-1][:2]
    for digit in '123456789':
        yield words[0][:2] + digit


def main():
    hints = read_table('COMMANDHINTS.txt')
    owner = categories()
    ids = {i for i in owner if i < 200000}
    ids |= ALIAS_TARGETS | TOOLBAR_ITEMS | BOARD_PAGES | BOARD_BAR | LIST_DIALOG
    ids -= ALIAS_SOURCES
    ids = sorted(ids) + PSEUDO
    glyphs, seen = [blank()], set()
    for cid in ids:
        if cid in PICTURES:
            g = PICTURES[cid]()
        else:
            category = owner.get(cid, 29 if cid >= PSEUDO[0] else 30)
            name = hints.get(cid, 'Item %d' % (cid - PSEUDO[0]) if cid >= PSEUDO[0] else str(cid))
            ink, fill = INKS[category % len(INKS)], FILLS[category % len(FILLS)]
            for label in label_choices(name):
                g = badge(label, ink, fill, category % 3)
                if repr(g) not in seen:
                    break
        key = repr(g)
        if key in seen:
            raise SystemExit('two glyphs are alike: command %d' % cid)
        seen.add(key)
        glyphs.append(g)
    write_strip(os.path.join(ROOT, 'PNG', 'TOOLBARIMAGES.png'), glyphs)
    folder_path = os.path.join(ROOT, 'TOOLBARIMAGECOMMANDS')
    os.makedirs(folder_path, exist_ok=True)
    with open(os.path.join(folder_path, 'TOOLBARIMAGECOMMANDS.bin'), 'wb') as f:
        f.write(struct.pack('<%di' % (len(ids) + 1), 0, *ids))


def write_strip(path, glyphs):
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))

    width = SIZE * len(glyphs)
    raw = bytearray()
    for y in range(SIZE):
        raw.append(0)
        for g in glyphs:
            raw.extend(g[y])
    palette = b''.join(bytes(c) for c in PALETTE)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' +
                chunk(b'IHDR', struct.pack('>IIBBBBB', width, SIZE, 8, 3, 0, 0, 0)) +
                chunk(b'PLTE', palette) +
                chunk(b'IDAT', zlib.compress(bytes(raw), 9)) +
                chunk(b'IEND', b''))


if __name__ == '__main__':
    main()
