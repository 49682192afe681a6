#!/usr/bin/env python3
"""Writes the small binary images of the resource script: the program icon, the hand cursor and the
three link-icon bitmaps. Run it from this folder after changing a picture; the outputs are committed."""
import struct

TRANS = (0xC6, 0xC3, 0xC6)  # the link bitmaps' transparent colour (R, G, B)


def printer_pixel(x, y, n):
    """RGBA of the printer pictogram on an n x n grid (n = 16 or 32)."""
    s = n / 32.0
    fx, fy = x / s, y / s
    if 8 <= fx < 24 and 2 <= fy < 12:            # paper sticking out at the top
        return (255, 255, 255, 255) if not (10 <= fx < 22 and fy in (5, 8)) else (120, 120, 120, 255)
    if 2 <= fx < 30 and 11 <= fy < 24:           # body
        if 22 <= fx < 26 and 14 <= fy < 16:
            return (40, 200, 60, 255)            # power lamp
        return (70, 110, 170, 255)
    if 7 <= fx < 25 and 24 <= fy < 30:           # output tray with a sheet
        return (245, 245, 245, 255)
    return (0, 0, 0, 0)


def icon_image(n, pixel=printer_pixel):
    xor = b''
    for y in range(n - 1, -1, -1):               # bottom-up
        for x in range(n):
            r, g, b, a = pixel(x, y, n)
            xor += bytes((b, g, r, a))
    row = ((n + 31) // 32) * 4
    andmask = b''
    for y in range(n - 1, -1, -1):
        bits = 0
        for x in range(n):
            if pixel(x, y, n)[3] == 0:
                bits |= 1 << (row * 8 - 1 - x)
        andmask += bits.to_bytes(row, 'big')
    header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
    return header + xor + andmask


def write_icon(path, pixel=printer_pixel):
    images = [icon_image(32, pixel), icon_image(16, pixel)]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in zip((32, 16), images):
        out += struct.pack('<BBBBHHII', n, n, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, 'wb') as f:
        f.write(out + b''.join(images))


HAND = [  # 32 x 32 pointing hand; '#' outline, '.' white fill, ' ' transparent; hot spot at the fingertip
    "      ##                        ",
    "     #..#                       ",
    "     #..#                       ",
    "     #..#                       ",
    "     #..#                       ",
    "     #..###                     ",
    "     #..#..###                  ",
    "     #..#..#..##                ",
    "     #..#..#..#.#               ",
    " ### #..#..#..#..#              ",
    " #..##........#..#              ",
    " #...#...........#              ",
    "  #..............#              ",
    "   #.............#              ",
    "   #.............#              ",
    "    #...........#               ",
    "    #...........#               ",
    "     #.........#                ",
    "     #.........#                ",
    "     ###########                ",
] + [" " * 32] * 12


def write_cursor(path):
    # Monochrome: AND mask 0 and XOR 0 = black, AND 0 XOR 1 = white, AND 1 XOR 0 = transparent.
    xor_rows, and_rows = [], []
    for line in HAND:
        xb = ab = 0
        for x, ch in enumerate(line.ljust(32)):
            bit = 1 << (31 - x)
            if ch == ' ':
                ab |= bit
            elif ch == '.':
                xb |= bit
        xor_rows.append(xb.to_bytes(4, 'big'))
        and_rows.append(ab.to_bytes(4, 'big'))
    xor = b''.join(reversed(xor_rows))
    andm = b''.join(reversed(and_rows))
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    header = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 1, 0, len(xor) + len(andm), 0, 0, 2, 0)
    data = header + palette + xor + andm
    out = struct.pack('<HHH', 0, 2, 1) + struct.pack('<BBBBHHII', 32, 32, 2, 0, 6, 0, len(data), 22)
    with open(path, 'wb') as f:
        f.write(out + data)


def write_bmp(path, n, pixel):
    row = (n * 3 + 3) & ~3
    data = b''
    for y in range(n - 1, -1, -1):
        line = b''
        for x in range(n):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        data += line + b'\0' * (row - len(line))
    header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, n, n, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)


def link_icon(fill, ring):
    def pixel(x, y):
        d = ((x - 7.5) ** 2 + (y - 7.5) ** 2) ** 0.5
        if d <= 5.5:
            return fill
        if d <= 7.2:
            return ring
        return TRANS
    return pixel


# Status icons of the install page's rows: five frames of the working animation (a dot going round a ring),
# failed (a red cross), succeeded (a green tick) and the initial row icon (a grey ring).
def status_pixel(kind):
    import math

    def pixel(x, y, n):
        fx, fy = (x + 0.5) * 32.0 / n, (y + 0.5) * 32.0 / n
        cx, cy = 16, 16
        if kind.startswith('frame'):
            frame = int(kind[5:])
            for i in range(5):
                ang = -math.pi / 2 + i * 2 * math.pi / 5
                px, py = cx + 10 * math.cos(ang), cy + 10 * math.sin(ang)
                if (fx - px) ** 2 + (fy - py) ** 2 <= 12:
                    return (30, 90, 200, 255) if i == frame else (190, 190, 190, 255)
            return (0, 0, 0, 0)
        if kind == 'failed':
            if abs(fx - fy) < 3 and 6 <= fx <= 26 or abs(fx + fy - 32) < 3 and 6 <= fx <= 26:
                return (210, 0, 0, 255)
            return (0, 0, 0, 0)
        if kind == 'succeeded':
            def near(ax, ay, bx, by):
                dx, dy = bx - ax, by - ay
                t = max(0.0, min(1.0, ((fx - ax) * dx + (fy - ay) * dy) / (dx * dx + dy * dy)))
                return (fx - ax - t * dx) ** 2 + (fy - ay - t * dy) ** 2 <= 7
            if near(5, 17, 12, 25) or near(12, 25, 27, 7):
                return (0, 150, 0, 255)
            return (0, 0, 0, 0)
        d = ((fx - cx) ** 2 + (fy - cy) ** 2) ** 0.5
        return (150, 150, 150, 255) if 9 <= d <= 12 else (0, 0, 0, 0)
    return pixel


if __name__ == '__main__':
    for i in range(5):
        write_icon('install_frame%d.ico' % i, status_pixel('frame%d' % i))
    write_icon('install_failed.ico', status_pixel('failed'))
    write_icon('install_succeeded.ico', status_pixel('succeeded'))
    write_icon('install_waiting.ico', status_pixel('waiting'))
    write_icon('setup.ico')
    write_cursor('hand.cur')
    write_bmp('link_off.bmp', 16, link_icon((0, 70, 160), (20, 20, 60)))
    write_bmp('link_on.bmp', 16, link_icon((40, 160, 255), (20, 20, 60)))
    write_bmp('link_clicked.bmp', 16, link_icon((230, 120, 0), (80, 30, 0)))
