#!/usr/bin/env python3
"""Writes the bitmaps of the sample product's resource module (8-bit palette BMPs, committed):
the page background, the product picture and the logo. Magenta (255, 0, 255) is the transparent colour
of the picture and the logo. Run it from this folder after changing a picture."""
import math
import struct

MAGENTA = (255, 0, 255)


class Image:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y][x] = c

    def save(self, path):
        colours = sorted({c for row in self.px for c in row})
        if len(colours) > 256:
            raise SystemExit('%s: %d colours' % (path, len(colours)))
        index = {c: i for i, c in enumerate(colours)}
        palette = b''.join(bytes((b, g, r, 0)) for (r, g, b) in colours) + b'\0' * 4 * (256 - len(colours))
        stride = (self.w + 3) & ~3
        rows = b''
        for y in range(self.h - 1, -1, -1):
            row = bytes(index[c] for c in self.px[y])
            rows += row + b'\0' * (stride - self.w)
        info = struct.pack('<IiiHHIIiiII', 40, self.w, self.h, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
        off = 14 + len(info) + len(palette)
        head = struct.pack('<2sIHHI', b'BM', off + len(rows), 0, 0, off)
        with open(path, 'wb') as f:
            f.write(head + info + palette + rows)


def mix(a, b, t, steps=48):
    t = round(t * steps) / steps
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def background():
    w, h, panel, band = 540, 380, 170, 330
    img = Image(w, h, (255, 255, 255))
    top, bottom = (11, 42, 91), (47, 109, 181)
    for y in range(h):
        c = mix(top, bottom, y / (h - 1))
        img.rect(0, y, panel, y + 1, c)
        img.rect(panel, y, w, y + 1, mix((255, 255, 255), (236, 241, 248), y / band) if y < band else (228, 232, 238))
    # a light accent line at the panel's edge, the button band's top line, and faint arcs in the panel
    img.rect(panel - 3, 0, panel, h, (96, 150, 214))
    img.rect(panel, band, w, band + 1, (192, 200, 212))
    cx, cy = -40, h + 30
    for r in (230, 260, 290):
        for a in range(0, 900):
            t = math.radians(a / 10.0)
            x, y = int(cx + r * math.cos(t)), int(cy - r * math.sin(t))
            if 0 <= x < panel - 3 and 0 <= y < h:
                base = img.px[y][x]
                img.set(x, y, mix(base, (255, 255, 255), 0.25, 4))
    return img


def printer():
    w, h = 128, 100
    img = Image(w, h, MAGENTA)
    img.rect(30, 6, 98, 40, (255, 255, 255))           # paper
    for y in (16, 22, 28):
        img.rect(38, y, 90, y + 2, (150, 160, 175))
    img.rect(8, 36, 120, 78, (225, 229, 236))          # body
    img.rect(8, 36, 120, 40, (245, 247, 250))
    img.rect(8, 74, 120, 78, (160, 168, 180))
    img.rect(92, 46, 112, 52, (60, 70, 84))            # panel
    img.rect(96, 56, 102, 62, (40, 200, 80))           # power lamp
    img.rect(24, 78, 104, 94, (200, 205, 214))         # tray
    img.rect(32, 84, 96, 88, (255, 255, 255))          # printed sheet
    for x in range(8, 120):                            # outline
        img.set(x, 36, (90, 100, 115))
        img.set(x, 77, (90, 100, 115))
    for y in range(36, 78):
        img.set(8, y, (90, 100, 115))
        img.set(119, y, (90, 100, 115))
    return img


def logo():
    w, h = 40, 40
    img = Image(w, h, MAGENTA)
    cx, cy = 19.5, 19.5
    for y in range(h):
        for x in range(w):
            d = math.hypot(x - cx, y - cy)
            ang = math.degrees(math.atan2(cy - y, x - cx))
            if 11 <= d <= 18 and not (-35 < ang < 35):
                img.set(x, y, (255, 255, 255))
            elif d <= 6:
                img.set(x, y, (255, 170, 40))
    return img


if __name__ == '__main__':
    background().save('sample_back.bmp')
    printer().save('sample_printer.bmp')
    logo().save('sample_logo.bmp')
