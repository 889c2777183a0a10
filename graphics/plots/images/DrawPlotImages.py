#!/usr/bin/env python3
"""Draws the plots' images (axis arrows, step buttons, axis buttons) as PNG files beside this script.

The images are compiled into VGraphics as Qt resources (":/plots/<name>.png"); run this again after changing a
shape. Only the standard library is used: shapes are polygons, filled with 4x4 supersampling.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = b"".join(b"\x00" + b"".join(struct.pack("4B", *p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def inside(polygon, x, y):
    hit = False
    n = len(polygon)
    for i in range(n):
        x1, y1 = polygon[i]
        x2, y2 = polygon[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            hit = not hit
    return hit


class Canvas:
    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.pixels = [[background for _ in range(width)] for _ in range(height)]

    def fill(self, polygon, colour):
        for y in range(self.height):
            for x in range(self.width):
                cover = sum(inside(polygon, x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4))
                if cover:
                    self.blend(x, y, colour, cover / 16)

    def blend(self, x, y, colour, share):
        r, g, b, a = self.pixels[y][x]
        cr, cg, cb, ca = colour
        na = ca / 255 * share
        out_a = na + a / 255 * (1 - na)
        if out_a <= 0:
            return
        mix = lambda c, d: round((c * na + d * a / 255 * (1 - na)) / out_a)
        self.pixels[y][x] = (mix(cr, r), mix(cg, g), mix(cb, b), round(out_a * 255))

    def save(self, name):
        write_png(os.path.join(HERE, name + ".png"), self.width, self.height, self.pixels)


INK = (0, 0, 0, 255)


def axis_images():
    up = Canvas(12, 9)  # the Y axis's arrow head, over the axis line's columns 9 and 10
    up.fill([(9.5 - 3.5, 9), (9.5, 0), (9.5 + 3.5, 9)], INK)
    up.save("arrow-up")
    right = Canvas(9, 12)  # the X axis's arrow head, over the axis line's rows 4 and 5
    right.fill([(0, 5 - 3.5), (9, 5), (0, 5 + 3.5)], INK)
    right.save("arrow-right")
    x_line = Canvas(1, 4)  # stretched along the X axis: the line on its first two rows
    x_line.fill([(0, 0), (1, 0), (1, 2), (0, 2)], INK)
    x_line.save("axis-x")
    y_line = Canvas(12, 1)  # stretched along the Y axis: the line on its columns 9 and 10
    y_line.fill([(9, 0), (11, 0), (11, 1), (9, 1)], INK)
    y_line.save("axis-y")


def triangle_button(name, pointing_right, colour):
    canvas = Canvas(32, 32, (255, 255, 255, 255))  # skins are drawn opaque
    tip, base = (25, 7) if pointing_right else (7, 25)
    canvas.fill([(base, 6), (tip, 16), (base, 26)], colour)
    canvas.save(name)


def curved_arrow(name, direction, colour):
    """A 20 x 20 arrow bending a quarter turn into its direction, on a light face."""
    canvas = Canvas(20, 20, (245, 245, 245, 255))
    # The arrow pointing up: a shaft curving from the lower left into an upward head.
    shaft = []
    for k in range(0, 13):
        t = k / 12 * math.pi / 2
        shaft.append((13 - 7 * math.cos(t), 17 - 9 * math.sin(t)))
    outer = [(x - 1.6, y) for x, y in shaft]
    inner = [(x + 1.6, y) for x, y in reversed(shaft)]
    body = [(x, y) for x, y in outer] + [(x, y) for x, y in inner]
    head = [(7.5, 9), (13, 2), (18.5, 9)]
    turns = {"up": 0, "right": 1, "down": 2, "left": 3}[direction]

    def rotate(points):
        for _ in range(turns):
            points = [(20 - y, x) for x, y in points]
        return points

    canvas.fill(rotate(body), colour)
    canvas.fill(rotate(head), colour)
    canvas.save(name)


RED, BLUE = (200, 30, 30, 255), (30, 60, 200, 255)
RED_BRIGHT, BLUE_BRIGHT = (240, 60, 60, 255), (60, 110, 250, 255)

if __name__ == "__main__":
    axis_images()
    triangle_button("step-forward", True, (60, 60, 60, 255))
    triangle_button("step-forward-hot", True, (30, 90, 200, 255))
    triangle_button("step-back", False, (60, 60, 60, 255))
    triangle_button("step-back-hot", False, (30, 90, 200, 255))
    curved_arrow("red-up", "up", RED)
    curved_arrow("red-down", "down", RED)
    curved_arrow("red-right", "right", RED)
    curved_arrow("red-left", "left", RED)
    curved_arrow("blue-up", "up", BLUE)
    curved_arrow("blue-right", "right", BLUE)
    curved_arrow("blue-left", "left", BLUE)
    curved_arrow("blue-down", "down", BLUE)
