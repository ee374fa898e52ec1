#!/usr/bin/env python3
"""Compiles HOTKEYTABLE.txt into resources/RCDATA/HOTKEYTABLE.bin.

The binary holds N unsigned 32-bit key codes followed by N signed 32-bit command ids, all
little-endian; key i belongs to command i. A key code: byte 0 the modifiers (1 Shift, 2 Alt,
4 Ctrl), byte 1 the virtual key, byte 2 the second stroke of a two-stroke key. Run it again
after changing the text and commit both files.

    python3 resources/hotkeys/make_hotkey_table.py
"""

import os
import struct
import sys

NAMED = {
    'Enter': 0x0D, 'Tab': 0x09, 'BkSp': 0x08, 'Space': 0x20, 'PgUp': 0x21, 'PgDn': 0x22,
    'Left': 0x25, 'Up': 0x26, 'Right': 0x27, 'Down': 0x28, 'Ins': 0x2D, 'Del': 0x2E,
}
MODIFIERS = {'Shift': 1, 'Alt': 2, 'Ctrl': 4}


def key_of(name, where):
    if name in NAMED:
        return NAMED[name]
    if len(name) == 1 and (name.isdigit() or 'A' <= name <= 'Z'):
        return ord(name)
    if name.startswith('F') and name[1:].isdigit() and 1 <= int(name[1:]) <= 12:
        return 0x6F + int(name[1:])
    if len(name) == 4 and name[0] == '[' and name[3] == ']':
        return int(name[1:3], 16)
    sys.exit(f'{where}: unknown key "{name}"')


def code_of(text, where):
    first, _, second = text.partition(', ')
    parts = first.split('+')
    modifiers = 0
    for m in parts[:-1]:
        if m not in MODIFIERS:
            sys.exit(f'{where}: unknown modifier "{m}"')
        modifiers |= MODIFIERS[m]
    code = modifiers | key_of(parts[-1], where) << 8
    if second:
        code |= key_of(second, where) << 16
    return code


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    rows = []
    with open(os.path.join(here, 'HOTKEYTABLE.txt'), encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            command, key = line.split('\t')
            rows.append((int(command), code_of(key, f'line {number}')))
    commands = [c for c, _ in rows]
    if commands != sorted(commands):
        sys.exit('the commands are not in increasing order')
    keys = [k for _, k in rows]
    if len(set(keys)) != len(keys):
        sys.exit('a key is bound twice')
    data = struct.pack(f'<{len(keys)}I', *keys) + struct.pack(f'<{len(commands)}i', *commands)
    out = os.path.join(os.path.dirname(here), 'RCDATA', 'HOTKEYTABLE.bin')
    with open(out, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
