#!/usr/bin/env python3
"""Draws the skin's and the library window's PNG pictures.

Pure standard library (zlib for the PNG stream); shapes are rendered with
4x4 supersampling, strokes from a distance field. Run it from anywhere:
    python3 scripts/make_pictures.py
It rewrites platform/quarnskin/res/*.png and res/png/*.png.
"""
import math
import os
import struct
import zlib

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SS = 4  # supersampling per axis


class Canvas:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def blend(self, x, y, rgb, a):
        if a <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        a = min(a, 1.0)
        p = self.px[y * self.w + x]
        da = p[3] / 255.0
        oa = a + da * (1 - a)
        for i in range(3):
            src = rgb[i]
            p[i] = (src * a + p[i] * da * (1 - a)) / oa if oa > 0 else 0
        p[3] = oa * 255.0

    def vgradient(self, top, bottom, x0=0, x1=None):
        x1 = self.w if x1 is None else x1
        for y in range(self.h):
            t = y / max(1, self.h - 1)
            c = [top[i] + (bottom[i] - top[i]) * t for i in range(3)]
            for x in range(x0, x1):
                self.blend(x, y, c, 1.0)

    def coverage(self, inside, bbox, rgb, alpha=1.0):
        """inside(x, y) -> bool at subpixel centres; blends the covered part."""
        x0, y0, x1, y1 = bbox
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)) + 1)):
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)) + 1)):
                n = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if inside(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS):
                            n += 1
                if n:
                    self.blend(x, y, rgb, alpha * n / (SS * SS))

    def polygon(self, pts, rgb, alpha=1.0):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]

        def inside(px, py):
            c = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c
        self.coverage(inside, (min(xs), min(ys), max(xs), max(ys)), rgb, alpha)

    def rounded_rect(self, x0, y0, x1, y1, r, rgb, alpha=1.0):
        def inside(px, py):
            cx = min(max(px, x0 + r), x1 - r)
            cy = min(max(py, y0 + r), y1 - r)
            return (px - cx) ** 2 + (py - cy) ** 2 <= r * r and x0 <= px <= x1 and y0 <= py <= y1
        self.coverage(inside, (x0, y0, x1, y1), rgb, alpha)

    def circle(self, cx, cy, r, rgb, alpha=1.0):
        self.coverage(lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= r * r,
                      (cx - r, cy - r, cx + r, cy + r), rgb, alpha)

    def strokes(self, polylines, width, rgb, alpha=1.0):
        """Round-capped strokes along polylines, antialiased by distance."""
        segs = []
        for line in polylines:
            for a, b in zip(line, line[1:]):
                segs.append((a, b))
        if not segs:
            return
        half = width / 2.0
        xs = [p[0] for s in segs for p in s]
        ys = [p[1] for s in segs for p in s]
        for y in range(max(0, int(min(ys) - half - 1)), min(self.h, int(max(ys) + half + 2))):
            for x in range(max(0, int(min(xs) - half - 1)), min(self.w, int(max(xs) + half + 2))):
                px, py = x + 0.5, y + 0.5
                d = min(seg_distance(px, py, a, b) for a, b in segs)
                cov = half - d + 0.5
                if cov > 0:
                    self.blend(x, y, rgb, alpha * min(cov, 1.0))

    def save(self, path):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                p = self.px[y * self.w + x]
                raw.extend(int(round(max(0, min(255, v)))) for v in p)
        def chunk(tag, data):
            body = tag + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        png += chunk(b"IEND", b"")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png)


def seg_distance(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy
    t = 0.0 if ll == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / ll))
    qx, qy = ax + t * dx - px, ay + t * dy - py
    return math.sqrt(qx * qx + qy * qy)


def arc(cx, cy, rx, ry, a0, a1, n=14):
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]


def rgb(hexv):
    return ((hexv >> 16) & 255, (hexv >> 8) & 255, hexv & 255)


TITLE_TOP = rgb(0x3B7DD8)
TITLE_BOTTOM = rgb(0x2A63B3)
WHITE = (255, 255, 255)


def wordmark(x, base, h):
    """'Nimbrel' as stroke polylines; x-height h/2, caps h."""
    xh = h * 0.56
    lines = []
    w = h * 0.62
    lines += [[(x, base), (x, base - h), (x + w, base), (x + w, base - h)]]  # N
    x += w + h * 0.30
    lines += [[(x, base), (x, base - xh)], [(x, base - h * 0.86), (x, base - h * 0.84)]]  # i
    x += h * 0.30
    r = xh * 0.42
    lines += [[(x, base), (x, base - xh)]]  # m
    lines += [[(x, base - xh + r)] + arc(x + r, base - xh + r, r, r, 180, 360) + [(x + 2 * r, base)]]
    lines += [arc(x + 3 * r, base - xh + r, r, r, 180, 360) + [(x + 4 * r, base)]]
    x += 4 * r + h * 0.30
    br = xh / 2
    lines += [[(x, base - h), (x, base)], arc(x + br * 0.9, base - br, br * 0.9, br, 0, 360, 24)]  # b
    x += br * 1.8 + h * 0.30
    lines += [[(x, base), (x, base - xh)], [(x, base - xh * 0.55)] + arc(x + xh * 0.5, base - xh * 0.55, xh * 0.5, xh * 0.45, 180, 290, 8)]  # r
    x += xh * 0.75 + h * 0.18
    er = xh / 2
    lines += [[(x, base - er), (x + 2 * er, base - er)] + arc(x + er, base - er, er, er, 0, -315, 22)]  # e
    x += 2 * er + h * 0.30
    lines += [[(x, base - h), (x, base)]]  # l
    return lines, x


def title_left():
    c = Canvas(360, 80)
    c.vgradient(TITLE_TOP, TITLE_BOTTOM)
    # Logo: an isometric block, three faces.
    cx, cy, s = 46, 40, 22
    top = [(cx, cy - s), (cx + s * 0.87, cy - s / 2), (cx, cy), (cx - s * 0.87, cy - s / 2)]
    left = [(cx - s * 0.87, cy - s / 2), (cx, cy), (cx, cy + s), (cx - s * 0.87, cy + s / 2)]
    right = [(cx, cy), (cx + s * 0.87, cy - s / 2), (cx + s * 0.87, cy + s / 2), (cx, cy + s)]
    c.polygon(top, rgb(0xD6E9FF))
    c.polygon(left, rgb(0x9CC8F7))
    c.polygon(right, rgb(0x6FA8EA))
    c.strokes([[(cx - s * 0.87, cy - s / 2), (cx, cy), (cx + s * 0.87, cy - s / 2)], [(cx, cy), (cx, cy + s)]],
              1.2, TITLE_BOTTOM, 0.6)
    lines, _ = wordmark(90, 50, 26)
    c.strokes(lines, 3.4, WHITE)
    # A thin underline accent below the wordmark.
    c.rounded_rect(91, 58, 150, 60.5, 1.2, rgb(0x9CC8F7))
    return c


def title_middle():
    c = Canvas(7, 80)
    c.vgradient(TITLE_TOP, TITLE_BOTTOM)
    return c


def title_right():
    c = Canvas(260, 80)
    c.vgradient(TITLE_TOP, TITLE_BOTTOM)
    # A faint skyline of buildings along the bottom.
    blocks = [(8, 58, 18), (30, 46, 14), (48, 52, 20), (72, 36, 16), (92, 50, 22), (118, 42, 12),
              (134, 56, 24), (162, 48, 14), (180, 60, 20)]
    for x, y, w in blocks:
        c.polygon([(x, y), (x + w, y), (x + w, 80), (x, 80)], WHITE, 0.07)
    c.polygon([(72, 36), (80, 28), (88, 36)], WHITE, 0.07)
    return c


def sys_button(kind):
    """Strip of three states (normal, hover, pressed), 36 x 28 each."""
    bw, bh = 36, 28
    c = Canvas(bw * 3, bh)
    for state in range(3):
        ox = state * bw
        if state:
            if kind == "close":
                c.rounded_rect(ox, 0, ox + bw, bh, 0.1, rgb(0xE04848) if state == 1 else rgb(0xC23434))
            else:
                c.rounded_rect(ox, 0, ox + bw, bh, 0.1, WHITE, 0.18 if state == 1 else 0.30)
        mx, my = ox + bw / 2, bh / 2
        if kind == "min":
            c.strokes([[(mx - 5.5, my + 0.5), (mx + 5.5, my + 0.5)]], 1.6, WHITE)
        elif kind == "max":
            c.strokes([[(mx - 5, my - 5), (mx + 5, my - 5), (mx + 5, my + 5), (mx - 5, my + 5), (mx - 5, my - 5)]], 1.4, WHITE)
        elif kind == "restore":
            c.strokes([[(mx - 5, my - 2), (mx + 2, my - 2), (mx + 2, my + 5), (mx - 5, my + 5), (mx - 5, my - 2)]], 1.4, WHITE)
            c.strokes([[(mx - 2, my - 5), (mx + 5, my - 5), (mx + 5, my + 2)]], 1.4, WHITE)
        elif kind == "close":
            c.strokes([[(mx - 5, my - 5), (mx + 5, my + 5)], [(mx + 5, my - 5), (mx - 5, my + 5)]], 1.6, WHITE)
    return c


def preview_icon():
    """A 16 x 16 magnifier for the list's preview buttons."""
    c = Canvas(16, 16)
    blue = rgb(0x2F6FC4)
    c.strokes([arc(6.5, 6.5, 4.6, 4.6, 0, 360, 28)], 1.7, blue)
    c.circle(6.5, 6.5, 3.4, rgb(0xCFE3FA))
    c.strokes([[(10.0, 10.0), (14.2, 14.2)]], 2.4, blue)
    return c


def main():
    skin = os.path.join(TOP, "platform", "quarnskin", "res")
    for kind in ("min", "max", "restore", "close"):
        sys_button(kind).save(os.path.join(skin, "sysbtn_%s.png" % kind))
    win = os.path.join(TOP, "res", "png")
    title_left().save(os.path.join(win, "title_left.png"))
    title_middle().save(os.path.join(win, "title_middle.png"))
    title_right().save(os.path.join(win, "title_right.png"))
    preview_icon().save(os.path.join(win, "preview_btn.png"))


if __name__ == "__main__":
    main()
