#!/usr/bin/env python3
"""Writes the state-image strips of the item list: four 16 x 16 pictures side by side in state order
(unchecked, checked, checked and greyed, unchecked and greyed), 4-bit colour. check.bmp (check boxes),
check_r.bmp (check boxes with the mark mirrored, for right-to-left languages) and radio.bmp (radio
buttons). Run it from this folder after changing a picture; the outputs are committed."""
import struct

# 16-colour palette (R, G, B); index 0 is the background between the pictures.
PALETTE = [(255, 255, 255), (0, 0, 0), (128, 128, 128), (192, 192, 192), (64, 64, 64),
           (0, 96, 0), (255, 255, 255), (224, 224, 224)] + [(255, 255, 255)] * 8
WHITE, BLACK, GREY, LIGHT, DARK, GREEN, PAPER, PALE = range(8)

CHECK_MARK = [(4, 8), (5, 9), (6, 10), (7, 9), (8, 8), (9, 7), (10, 6), (11, 5)]


def check_pixel(state, x, y, mirror):
    greyed = state >= 2
    marked = state in (1, 2)
    if x in (1, 14) or y in (1, 14):
        return GREY if greyed else DARK
    if 2 <= x <= 13 and 2 <= y <= 13:
        mx = 15 - x if mirror else x
        if marked:
            for cx, cy in CHECK_MARK:
                if mx == cx and cy - 1 <= y <= cy + 1:
                    return GREY if greyed else GREEN
        return PALE if greyed else PAPER
    return WHITE


def radio_pixel(state, x, y, mirror):
    greyed = state >= 2
    marked = state in (1, 2)
    d2 = (x - 7.5) ** 2 + (y - 7.5) ** 2
    if d2 <= 2.6 ** 2 and marked:
        return GREY if greyed else BLACK
    if d2 <= 5.6 ** 2:
        return PALE if greyed else PAPER
    if d2 <= 6.8 ** 2:
        return GREY if greyed else DARK
    return WHITE


def write(name, pixel, mirror=False):
    w, h = 64, 16
    row = ((w * 4 + 31) // 32) * 4
    data = b''
    for y in range(h - 1, -1, -1):
        line = []
        for x in range(w):
            line.append(pixel(x // 16, x % 16, y, mirror))
        b = bytes((line[i] << 4) | line[i + 1] for i in range(0, w, 2))
        data += b + b'\0' * (row - len(b))
    pal = b''.join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 4, 0, len(data), 2835, 2835, 16, 16)
    off = 14 + len(info) + len(pal)
    head = struct.pack('<2sIHHI', b'BM', off + len(data), 0, 0, off)
    with open(name, 'wb') as f:
        f.write(head + info + pal + data)


write('check.bmp', check_pixel)
write('check_r.bmp', check_pixel, True)
write('radio.bmp', radio_pixel)
