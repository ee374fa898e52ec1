#!/usr/bin/env python3
"""Draws the shared glyph strip and writes resources/PNG/SHAREDGLYPHS.png.

The strip is 631 x 16 pixels with a 16-colour palette: glyphs 0..24 are 16 pixels wide at
x = 16n, glyphs 25..35 are 21 pixels wide at x = 21n - 125. Olive (128, 128, 0) is the
transparent colour. Every glyph is drawn here from the shapes below; run this script again
after changing one and commit the PNG with it.

    python3 resources/glyphs/make_shared_glyphs.py
"""

import os
import struct
import zlib

# One letter per palette entry; '.' is olive, the transparent colour.
PALETTE = [
    ('.', (128, 128, 0)),
    ('k', (0, 0, 0)),
    ('w', (255, 255, 255)),
    ('d', (96, 96, 96)),
    ('s', (192, 192, 192)),
    ('y', (248, 216, 112)),
    ('o', (176, 128, 40)),
    ('r', (224, 32, 32)),
    ('R', (144, 16, 16)),
    ('g', (48, 168, 48)),
    ('G', (16, 96, 16)),
    ('b', (48, 96, 224)),
    ('B', (16, 32, 128)),
    ('c', (160, 200, 248)),
    ('p', (240, 160, 192)),
    ('n', (176, 112, 64)),
]
INDEX = {letter: i for i, (letter, _) in enumerate(PALETTE)}
HEIGHT = 16


def cell(width=16):
    return [['.'] * width for _ in range(HEIGHT)]


def stamp(glyph, art, x=0, y=0):
    """Copies a picture given as rows of palette letters; spaces are left alone."""
    art = art[1:] if art.startswith('\n') else art
    for dy, row in enumerate(art.rstrip('\n').split('\n')):
        for dx, letter in enumerate(row):
            if letter != ' ':
                if y + dy >= HEIGHT or x + dx >= len(glyph[0]):
                    raise ValueError('shape leaves its cell at %d, %d' % (x + dx, y + dy))
                glyph[y + dy][x + dx] = letter
    return glyph


def fill(glyph, x0, y0, x1, y1, letter):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            glyph[y][x] = letter


# Folders: closed and open, each with an optional mark on the front.
FOLDER_CLOSED = """
................
................
.ooooo..........
oyyyyyo.........
oyyyyyyoooooooo.
oyyyyyyyyyyyyyo.
oyyyyyyyyyyyyyo.
oyyyyyyyyyyyyyo.
oyyyyyyyyyyyyyo.
oyyyyyyyyyyyyyo.
oyyyyyyyyyyyyyo.
oyyyyyyyyyyyyyo.
oyyyyyyyyyyyyyo.
ooooooooooooooo.
................
................
"""

FOLDER_OPEN = """
................
................
.ooooo..........
oyyyyyo.........
oyyyyyyooooooo..
oyyyyyyyyyyyyo..
oyoooooooooooooo
oyoyyyyyyyyyyyyo
ooyyyyyyyyyyyyo.
ooyyyyyyyyyyyyo.
oyyyyyyyyyyyyo..
oyyyyyyyyyyyyo..
oyyyyyyyyyyyo...
ooooooooooooo...
................
................
"""

PICTURE_MARK = """
kkkkkkk
kcccccck
kcgcccck
kgggcbck
kggggbbk
kkkkkkkk
"""

SYMBOL_MARK = """
.kkkk.
k....k
k....k
.k..k.
kk..kk
"""


def folder(opened, mark=None):
    glyph = stamp(cell(), (FOLDER_OPEN if opened else FOLDER_CLOSED).replace('.', ' '))
    if mark == 'picture':
        stamp(glyph, PICTURE_MARK.replace('.', ' '), 8, 8)
        glyph[8][15] = '.'
    elif mark == 'symbol':
        stamp(glyph, SYMBOL_MARK.replace('.', ' '), 8, 8)
    return glyph


PAGE = """
..kkkkkkkk......
..kwwwwwwkk.....
..kwwwwwwkwk....
..kwwwwwwkkkk...
..kwwwwwwwwwk...
..kwwwwwwwwwk...
..kwwwwwwwwwk...
..kwwwwwwwwwk...
..kwwwwwwwwwk...
..kwwwwwwwwwk...
..kwwwwwwwwwk...
..kwwwwwwwwwk...
..kwwwwwwwwwk...
..kwwwwwwwwwk...
..kkkkkkkkkkk...
................
"""


def page(lines=False):
    glyph = stamp(cell(), PAGE.replace('.', ' '))
    if lines:
        for y in (5, 7, 9, 11):
            fill(glyph, 4, y, 10 if y != 11 else 8, y, 'd')
    return glyph


# A small screen: the marker of formats taken from the system's own settings.
SCREEN = """
................
................
.kkkkkkkkkkkkk..
.kbbbbbbbbbbbk..
.kbccccccccccbk.
.kbcwcccccccbk..
.kbccccccccccbk.
.kbccccccccccbk.
.kbccccccccccbk.
.kbbbbbbbbbbbk..
.kkkkkkkkkkkkk..
......kdk.......
....kkkkkkk.....
....ksssssk.....
....kkkkkkk.....
................
"""


def screen():
    glyph = stamp(cell(), SCREEN.replace('.', ' '))
    # The sketch above is uneven at its right edge; square it off.
    for y in range(2, 11):
        glyph[y][14] = '.'
        glyph[y][13] = 'k'
    return glyph


SPEAKER = """
................
................
.......k........
......kk........
.....ksk........
.kkkksdk........
.kssssdk........
.ksddsdk........
.ksddsdk........
.kssssdk........
.kkkksdk........
.....ksk........
......kk........
.......k........
................
................
"""

WAVES = """
.........k.....
..........k..k.
...........k..k
.k.........k..k
..k........k..k
...k.......k..k
...........k..k
..........k..k.
.........k.....
"""


def speaker(waves, tint=None, disabled=False):
    glyph = stamp(cell(), SPEAKER.replace('.', ' '))
    if waves:
        art = '\n'.join(row[:1] + '   ' + row[4:] for row in WAVES.strip('\n').split('\n'))
        for dy, row in enumerate(art.split('\n')):
            for dx, letter in enumerate(row):
                if letter == 'k' and dx >= 8:
                    glyph[4 + dy][dx] = tint or 'k'
    if tint:
        for y in range(HEIGHT):
            for x in range(8):
                if glyph[y][x] in 'sd':
                    glyph[y][x] = 'c' if glyph[y][x] == 's' else tint
    if disabled:
        for y in range(HEIGHT):
            for x in range(16):
                if glyph[y][x] not in '.':
                    glyph[y][x] = 's' if glyph[y][x] in 'kdbB' else glyph[y][x]
        for i in range(12):
            glyph[2 + i][2 + i] = 'r'
            if 3 + i < 16:
                glyph[2 + i][3 + i] = 'R'
    return glyph


def small_page():
    """A 13-pixel page for the status bar's icons."""
    glyph = cell()
    stamp(glyph, """
kkkkkkkk
kwwwwwwkk
kwwwwwwkwk
kwwwwwwkkkk
kwwwwwwwwwk
kwwwwwwwwwk
kwwwwwwwwwk
kwwwwwwwwwk
kwwwwwwwwwk
kwwwwwwwwwk
kwwwwwwwwwk
kwwwwwwwwwk
kkkkkkkkkkk
""", 1, 1)
    return glyph


def safe_copy():
    glyph = small_page()
    stamp(glyph, """
 ggg
ggggg
 ggg
""".replace('ggggg', 'ggggg'), 8, 8)
    fill(glyph, 9, 7, 11, 13, 'g')
    fill(glyph, 7, 9, 13, 11, 'g')
    fill(glyph, 10, 8, 10, 12, 'w')
    fill(glyph, 8, 10, 12, 10, 'w')
    return glyph


def restored():
    glyph = small_page()
    stamp(glyph, """
 bbbb
b    b
b   bbb
     b
""", 7, 8)
    stamp(glyph, """
b
bb
bbb
""", 6, 10)
    return glyph


def padlock():
    return stamp(cell(), """

     kkkkk
    kd   dk
    k     k
    k     k
    k     k
  kkkkkkkkkkk
  kyyyyyyyyyk
  kyooyyyyyyk
  kyyyykyyyyk
  kyyyykyyyyk
  kyyyyyyyyyk
  kyyyyyyyyyk
  kkkkkkkkkkk
""")


CHECK = """
           gG
          gG
         gG
 gG     gG
  gG   gG
   gG gG
    gGG
     G
"""


def check(x=0, y=0, glyph=None):
    return stamp(glyph or cell(), CHECK, x, y)


LETTERS_ABC = """
 bb  bbb   bbb
b  b b  b b
bbbb bbb  b
b  b b  b b
b  b bbb   bbb
"""


def spelling_mark():
    glyph = stamp(cell(), LETTERS_ABC, 1, 1)
    return check(1, 7, glyph)


def eraser():
    return stamp(cell(), """

         kkkk
        kppppk
       kppppppk
      kppppppppk
     kppppppppk
    kdppppppdk
   ksdkpppppk
  ksssdkppdk
 ksssssdkdk
 ksssssssk
  kssssssk
   kkkkkk    kk
          kkkk
""")


def pencil():
    return stamp(cell(), """

            kk
           krrk
          kRrrk
         knRrk
        knyyk
       knyyk
      knyyk
     knyyk
    knyyk
   kwnyk
   kwwk
  kkwk
  kkk
""")


def red_cross():
    glyph = cell()
    for i in range(10):
        for w in (0, 1):
            glyph[3 + i][3 + i + w] = 'r'
            glyph[3 + i][12 - i + w - 1] = 'r'
    for i in range(10):
        glyph[3 + i][3 + i] = 'R'
        glyph[3 + i][12 - i] = 'R'
    return glyph


def paragraph_letter_plus():
    glyph = stamp(cell(), """
  kkkkk
 kkkk k
 kkkk k
 kkkk k
  kkk k
    k k
    k k
    k k
    k k
""", 0, 1)
    stamp(glyph, """
  b
 b b
b   b
bbbbb
b   b
""", 8, 1)
    stamp(glyph, """
  g
  g
ggggg
  g
  g
""", 9, 9)
    return glyph


def triangle(down):
    glyph = cell()
    for row in range(5):
        y = 6 + row if down else 10 - row
        fill(glyph, 4 + row, y, 11 - row, y, 'k')
    return glyph


# The spelling state icons of the status bar, 21 pixels wide: a book with an optional sign.
BOOK = """
 kkkkkkkkkkkk
 kwwwwwwwwwwkk
 kwbbwbbwbbwkk
 kwwwwwwwwwwkk
 kwbbbwbwbbwkk
 kwwwwwwwwwwkk
 kwbwbbbwbbwkk
 kwwwwwwwwwwkk
 kwbbwbwbbbwkk
 kwwwwwwwwwwkk
 kwbbbbwbbwwkk
 kwwwwwwwwwwkk
 kkkkkkkkkkkkk
  kkkkkkkkkkkk
"""


def book(state, phase=0):
    glyph = stamp(cell(21), BOOK, 0, 1)
    if state == 'off':
        for y in range(HEIGHT):
            for x in range(21):
                if glyph[y][x] in 'kb':
                    glyph[y][x] = 's' if glyph[y][x] == 'b' else 'd'
    elif state == 'waiting':
        for y in range(HEIGHT):
            for x in range(21):
                if glyph[y][x] == 'b':
                    glyph[y][x] = 's'
    elif state == 'clean':
        check(8, 7, glyph)
    elif state == 'unknown':
        stamp(glyph, """
 kkkk
kyyyyk
kykkyk
kkkyyk
 kyykk
 kyyk
 kkkk
 kyyk
 kkkk
""", 14, 6)
    elif state == 'errors':
        for i in range(6):
            for w in (0, 1):
                glyph[9 + i][14 + i + w] = 'r'
                glyph[9 + i][19 - i + w - 1] = 'r'
    elif state == 'busy':
        # A pencil tip that writes along the last line, one step a frame.
        x = 3 + 2 * phase
        stamp(glyph, """
   k
  kyk
 kyk
krk
""".replace(' ', ' '), x, 8)
        fill(glyph, 3, 13, min(x + 1, 12), 13, 'r')
    return glyph


def glyphs():
    result = [
        folder(False), folder(True),
        folder(False, 'picture'), folder(True, 'picture'),
        folder(False, 'symbol'), folder(True, 'symbol'),
        page(False), page(True),
        screen(),
        speaker(False, disabled=True),
        speaker(True), speaker(True, disabled=True),
        speaker(True, tint='b'), speaker(True, tint='b', disabled=True),
        safe_copy(), restored(), padlock(),
        check(2, 4),
        spelling_mark(), eraser(), pencil(), red_cross(), paragraph_letter_plus(),
        triangle(True), triangle(False),
        book('off'), book('waiting'), book('clean'), book('unknown'), book('errors'),
    ]
    result += [book('busy', phase) for phase in range(6)]
    assert len(result) == 36
    for n, glyph in enumerate(result):
        assert len(glyph) == HEIGHT and all(len(row) == (16 if n < 25 else 21) for row in glyph)
    return result


def write_png(path, rows, width):
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))

    raw = bytearray()
    for row in rows:
        raw.append(0)
        indices = [INDEX[letter] for letter in row] + [0]
        raw += bytes((indices[i] << 4) | indices[i + 1] for i in range(0, width, 2))
    palette = b''.join(bytes(rgb) for _, rgb in PALETTE)
    data = (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', width, HEIGHT, 4, 3, 0, 0, 0)) +
            chunk(b'PLTE', palette) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) +
            chunk(b'IEND', b''))
    with open(path, 'wb') as out:
        out.write(data)


def main():
    strip = [[] for _ in range(HEIGHT)]
    for glyph in glyphs():
        for y in range(HEIGHT):
            strip[y] += glyph[y]
    width = len(strip[0])
    assert width == 631
    here = os.path.dirname(os.path.abspath(__file__))
    write_png(os.path.join(here, '..', 'PNG', 'SHAREDGLYPHS.png'), strip, width)


if __name__ == '__main__':
    main()
