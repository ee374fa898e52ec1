#!/usr/bin/env python3
"""Draws PNG/ENVFEED.png: twelve 40 x 40 pictures of how an envelope enters the printer, one
per feed method (0-5), first face up, then face down. Methods 0-2 feed the envelope upright at
the left, centre or right of the tray; 3-5 feed it lying, at the top, centre or bottom."""
import struct, zlib, os

W, H, N = 40, 40, 12
WHITE, GREY, DARK, BLUE, RED = (255, 255, 255), (192, 192, 192), (64, 64, 64), (70, 110, 200), (200, 40, 40)
img = [[WHITE] * (W * N) for _ in range(H)]

def rect(x0, y0, x1, y1, c, fill=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if edge:
                img[y][x] = c
            elif fill:
                img[y][x] = fill

def line(x0, y0, x1, y1, c):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        img[round(y0 + (y1 - y0) * i / steps)][round(x0 + (x1 - x0) * i / steps)] = c

for k in range(N):
    method, face_up = k % 6, k < 6
    ox = k * W
    rect(ox + 3, 6, ox + 36, 37, DARK)            # the tray
    line(ox + 12, 3, ox + 27, 3, BLUE)            # the feed direction
    line(ox + 19, 1, ox + 19, 5, BLUE)
    line(ox + 20, 1, ox + 20, 5, BLUE)
    if method <= 2:                               # upright, short edge first
        w, h = 14, 26
        x = [ox + 5, ox + 13, ox + 21][method]
        y = 9
    else:                                         # lying, long edge first
        w, h = 28, 14
        x = ox + 6
        y = [9, 15, 21][method - 3]
    rect(x, y, x + w - 1, y + h - 1, DARK, WHITE if face_up else GREY)
    if face_up:                                   # the stamp and the address lines
        sx, sy = (x + w - 6, y + 2) if method > 2 else (x + 2, y + 2)
        rect(sx, sy, sx + 3, sy + 3, RED, RED)
        cx, cy = x + w // 2, y + h // 2
        line(cx - 3, cy, cx + 3, cy, DARK)
        line(cx - 3, cy + 2, cx + 3, cy + 2, DARK)
    else:                                         # the flap
        line(x, y, x + w // 2, y + h // 2, DARK)
        line(x + w - 1, y, x + w // 2, y + h // 2, DARK)

def png(path):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in img)
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", W * N, H, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))

png(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "PNG", "ENVFEED.png"))
