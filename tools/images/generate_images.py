#!/usr/bin/env python3
"""Draws the library's own simple artwork into the resource bundle as PNG files.

Run from anywhere: python3 tools/images/generate_images.py
Every picture is drawn here from plain shapes and a tiny block alphabet; nothing is copied.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "bundle")
SAMPLES = 4  # per axis, for smooth edges

# 5 x 7 block letters for the provider badges.
GLYPHS = {
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "V": ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "f": ["..##.", ".#...", ".#...", "####.", ".#...", ".#...", ".#..."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "?": [".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."],
}


class Canvas:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = [[(0, 0, 0, 0)] * width for _ in range(height)]

    def paint(self, inside, color):
        """Blends color over every pixel by the share of its samples for which inside(x, y) holds."""
        r, g, b, a = color
        for y in range(self.h):
            for x in range(self.w):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES):
                            hits += 1
                if not hits:
                    continue
                cover = a * hits / (SAMPLES * SAMPLES) / 255.0
                dr, dg, db, da = self.px[y][x]
                out_a = cover + da / 255.0 * (1 - cover)
                if out_a <= 0:
                    continue
                mix = lambda s, d: (s * cover + d * (da / 255.0) * (1 - cover)) / out_a
                self.px[y][x] = (round(mix(r, dr)), round(mix(g, dg)), round(mix(b, db)), round(out_a * 255))

    def save(self, name):
        raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in self.px)
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(os.path.join(OUT, name + ".png"), "wb") as f:
            f.write(png)


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def ring(cx, cy, outer, inner):
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer


def polygon(points):
    def inside(x, y):
        hit = False
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                hit = not hit
        return hit
    return inside


def thick_line(ax, ay, bx, by, width):
    length = math.hypot(bx - ax, by - ay)
    def inside(x, y):
        t = max(0.0, min(1.0, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / (length * length)))
        return math.hypot(x - (ax + t * (bx - ax)), y - (ay + t * (by - ay))) <= width / 2
    return inside


def star(cx, cy, outer, inner):
    points = []
    for i in range(10):
        angle = -math.pi / 2 + i * math.pi / 5
        radius = outer if i % 2 == 0 else inner
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return polygon(points)


def text(canvas, letters, cx, cy, cell, color):
    width = len(letters) * 6 - 1
    left, top = cx - width * cell / 2, cy - 7 * cell / 2
    for n, letter in enumerate(letters):
        for row, line in enumerate(GLYPHS[letter]):
            for col, mark in enumerate(line):
                if mark == "#":
                    x0 = left + (n * 6 + col) * cell
                    y0 = top + row * cell
                    canvas.paint(lambda x, y, x0=x0, y0=y0: x0 <= x < x0 + cell and y0 <= y < y0 + cell, color)


def badge(name, size, background, letters, color=(255, 255, 255, 255), cell=None):
    c = Canvas(size, size)
    c.paint(circle(size / 2, size / 2, size / 2 - 0.5), background)
    text(c, letters, size / 2, size / 2, cell or size / (len(letters) * 6 + 6), color)
    c.save(name)


def fruit(name, size, color, background=None):
    """A round fruit with a leaf: the mark of the platform's own sign-in."""
    c = Canvas(size, size)
    if background:
        c.paint(circle(size / 2, size / 2, size / 2 - 0.5), background)
    s = size / 40.0
    c.paint(circle(20 * s, 24 * s, 11 * s), color)
    c.paint(polygon([(20 * s, 13 * s), (26 * s, 5 * s), (28 * s, 8 * s), (22 * s, 14 * s)]), color)
    c.save(name)


def close_mark(name, size, color, width):
    c = Canvas(size, size)
    m = size * 0.25
    c.paint(thick_line(m, m, size - m, size - m, width), color)
    c.paint(thick_line(size - m, m, m, size - m, width), color)
    c.save(name)


def star_picture(name, size, fill, outline=None):
    c = Canvas(size, size)
    if outline:
        c.paint(star(size / 2, size / 2 + 1, size / 2 - 1, size / 4.6), outline)
        c.paint(star(size / 2, size / 2 + 1, size / 2 - 5, size / 4.6 - 3), fill)
    else:
        c.paint(star(size / 2, size / 2 + 1, size / 2 - 1, size / 4.6), fill)
    c.save(name)


def button_piece(name, width, height, color, left_round, right_round):
    c = Canvas(width, height)
    r = height * 0.25
    x0 = 0 if left_round else -r - 1
    x1 = width if right_round else width + r + 1
    c.paint(rounded_rect(x0, 0, x1, height, r), color)
    c.save(name)


def main():
    os.makedirs(OUT, exist_ok=True)
    white, black, grey = (255, 255, 255, 255), (0, 0, 0, 255), (149, 147, 152, 255)
    green, violet = (33, 200, 89, 255), (118, 118, 248, 255)

    logo = Canvas(48, 48)
    logo.paint(rounded_rect(2, 2, 46, 46, 10), violet)
    text(logo, "T", 24, 24, 5, white)
    logo.save("logo_tarvo@2x")

    fruit("apple_white", 40, white)
    fruit("apple_black", 40, black)
    fruit("apple_whitemdpi", 50, black)
    fruit("apple", 50, white, background=black)
    badge("yandex", 50, (252, 63, 29, 255), "Y")
    badge("vk", 50, (0, 119, 255, 255), "VK")
    badge("facebook", 50, (24, 119, 242, 255), "f")
    badge("ok", 50, (238, 130, 8, 255), "OK")
    badge("ic_hint", 26, grey, "?", cell=2.6)

    close_mark("icon_close@2x", 40, grey, 3)
    close_mark("header_icon_close@2x", 48, white, 4)

    star_picture("icStarActive@2x", 60, (255, 196, 0, 255))
    star_picture("icStarNormal@2x", 60, white, outline=(200, 198, 204, 255))

    button_piece("buttonDef2BoxLeft@2x", 20, 80, green, True, False)
    button_piece("buttonDef2BoxCenter@2x", 160, 80, green, False, False)
    button_piece("buttonDef2BoxRight@2x", 20, 80, green, False, True)


if __name__ == "__main__":
    main()
