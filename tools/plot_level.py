#!/usr/bin/env python3
"""Draws a level file from the side, as the camera sees it, into a PNG: the track in its colours, the
scenery behind it paler (models drawn part by part), the land's edge beside the road as a line, coins,
fuel cans, checkpoints, triggers as outlines (crash ones red, the finish white). Long levels wrap into
rows. For reviewing a layout without running the game.

    tools/plot_level.py assets/levels/level12.json [out.png] [--row 120] [--scale 12]
    tools/plot_level.py level12.json out.png --path ride.txt     (x y per line: a ride to draw over it)

Only the standard library: the PNG is written by hand.
"""
from __future__ import annotations

import argparse
import json
import math
import struct
import zlib
from pathlib import Path

SKY = (200, 222, 245)
GRID = (180, 200, 225)


class Canvas:
    def __init__(self, w: int, h: int):
        self.w, self.h = w, h
        self.px = bytearray(bytes(SKY) * (w * h))

    def dot(self, x: int, y: int, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 3
            self.px[i:i + 3] = bytes(c)

    def polygon(self, pts, c, outline: bool = False):
        if outline:
            for a, b in zip(pts, pts[1:] + pts[:1]):
                self.line(a, b, c)
            return
        ys = [p[1] for p in pts]
        for y in range(max(0, int(min(ys))), min(self.h, int(max(ys)) + 1)):
            xs = []
            for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
                if (y0 <= y < y1) or (y1 <= y < y0):
                    xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                for x in range(max(0, int(a)), min(self.w, int(b) + 1)):
                    self.dot(x, y, c)

    def line(self, a, b, c):
        n = int(max(abs(b[0] - a[0]), abs(b[1] - a[1]))) + 1
        for k in range(n + 1):
            t = k / n
            self.dot(int(a[0] + (b[0] - a[0]) * t), int(a[1] + (b[1] - a[1]) * t), c)

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r), int(cy + r) + 1):
            for x in range(int(cx - r), int(cx + r) + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.dot(x, y, c)

    def png(self) -> bytes:
        raw = b"".join(b"\0" + bytes(self.px[y * self.w * 3:(y + 1) * self.w * 3]) for y in range(self.h))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def rgb(colour, pale: bool = False):
    c = [int(255 * max(0.0, min(1.0, v))) for v in (colour or [0.55, 0.55, 0.55])[:3]]
    if pale:
        c = [int(v * 0.45 + s * 0.55) for v, s in zip(c, SKY)]
    return tuple(c)


def outline(p) -> list | None:
    """The piece's cross-section in the X-Y plane as a polygon (or ('disc', x, y, r))."""
    (px, py, _), (sx, sy, sz) = p["position"], p.get("size", [1, 1, 1])
    rx, ry, rz = p.get("rotation", [0, 0, 0])
    shape = p.get("shape", "box")
    if shape == "sphere" or (shape == "cylinder" and abs(abs(rx) - 90) < 1):
        return ["disc", px, py, sx / 2]
    if shape == "wedge":
        hx = sz / 2  # the wedge rises along its own Z, which the usual +-90 turn lays along X
        hy = sy / 2
        up = ry > 0
        a, b = (px - hx, py - hy), (px + hx, py - hy)
        return [a, b, (px + hx, py + hy)] if up else [a, b, (px - hx, py + hy)]
    hx, hy = sx / 2, sy / 2
    t = math.radians(rz)
    return [(px + x * math.cos(t) - y * math.sin(t), py + x * math.sin(t) + y * math.cos(t))
            for x, y in ((-hx, -hy), (hx, -hy), (hx, hy), (-hx, hy))]


def placed(doc) -> list:
    """The pieces with each model instance replaced by its parts, where they stand in the level."""
    models = doc.get("models", {})
    out = []
    for p in doc["pieces"]:
        if "model" not in p:
            out.append(p)
            continue
        (px, py, pz), scale = p["position"], p.get("size", [1, 1, 1])
        yaw = math.radians(p.get("rotation", [0, 0, 0])[1])
        for q in models.get(p["model"], []):
            x, y, z = (q["position"][i] * scale[i] for i in range(3))
            part = dict(q)
            part["position"] = [px + x * math.cos(yaw) + z * math.sin(yaw), py + y,
                                pz - x * math.sin(yaw) + z * math.cos(yaw)]
            part["size"] = [q.get("size", [1, 1, 1])[i] * scale[i] for i in range(3)]
            part["decor"] = True
            if p.get("color"):
                part["color"] = [a * b for a, b in zip(q.get("color", [1, 1, 1]), p["color"])]
            out.append(part)
    return out


def coin_points(doc):
    for c in doc.get("coins", []):
        if isinstance(c, list):
            yield c
        else:
            n = c["count"]
            for k in range(n):
                t = 0 if n == 1 else k / (n - 1)
                yield [a + (b - a) * t for a, b in zip(c["from"], c["to"])]


def x0_of(p) -> float:
    return p["position"][0]


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("level")
    ap.add_argument("out", nargs="?")
    ap.add_argument("--row", type=float, default=120.0, help="metres of track per row")
    ap.add_argument("--scale", type=float, default=10.0, help="pixels per metre")
    ap.add_argument("--path", help="a ride to draw over the level: 'x y' per line")
    a = ap.parse_args()
    doc = json.loads(Path(a.level).read_text())
    pieces = [p for p in placed(doc) if p.get("tag") != "Floor" or p.get("color")]
    track = [p for p in pieces if not p.get("decor")]
    xs = [p["position"][0] for p in track]
    ys = [p["position"][1] for p in track if abs(p["position"][2]) < 3]
    pieces = [p for p in pieces if x0_of(p) > min(xs) - 20 and x0_of(p) < max(xs) + 20]
    x0, x1 = min(xs) - 5, max(xs) + 5
    y0, y1 = min(ys) - 4, max(ys) + 8
    rows = max(1, math.ceil((x1 - x0) / a.row))
    s = a.scale
    row_h = int((y1 - y0) * s) + 10
    cv = Canvas(int(a.row * s) + 20, rows * row_h)

    def to_px(x, y):
        r = min(rows - 1, int((x - x0) // a.row))
        return (10 + (x - x0 - r * a.row) * s, r * row_h + (y1 - y) * s), r

    def draw(fn, x, *rest):
        # A piece near a row's end is drawn on both rows it touches.
        _, r = to_px(x, 0)
        for rr in {r, max(0, r - 1), min(rows - 1, r + 1)}:
            fn(rr, *rest)

    def poly(rr, pts, colour, line):
        q = [(10 + (x - x0 - rr * a.row) * s, rr * row_h + (y1 - y) * s) for x, y in pts]
        cv.polygon(q, colour, line)

    def circle(rr, x, y, rad, colour):
        cv.disc(10 + (x - x0 - rr * a.row) * s, rr * row_h + (y1 - y) * s, rad * s, colour)

    for r in range(rows):
        for yy in range(int(y0), int(y1) + 1, 2):
            cv.line((0, r * row_h + (y1 - yy) * s), (cv.w - 1, r * row_h + (y1 - yy) * s), GRID)
        cv.line((0, (r + 1) * row_h - 1), (cv.w - 1, (r + 1) * row_h - 1), (90, 90, 110))
    order = sorted(pieces, key=lambda p: -p["position"][2])  # far scenery first
    for p in order:
        shape = outline(p)
        behind = abs(p["position"][2]) > 2.5
        trigger = p.get("trigger", False)
        if trigger and not p.get("color"):
            colour = (220, 30, 30) if p.get("tag") in ("levelFail", "Floor") else (120, 120, 120)
        else:
            colour = rgb(p.get("color"), pale=behind)
        if shape[0] == "disc":
            draw(circle, shape[1], shape[1], shape[2], shape[3], colour)
        else:
            draw(poly, p["position"][0], shape, colour, trigger and not p.get("color"))
    for t in doc.get("terrain", []):
        # The land's edge just in front of the road, where the camera sees it meet the blocks.
        zs = t["z"]
        near = min(range(len(zs)), key=lambda k: abs(zs[k] + 3.3))
        if abs(zs[near] + 3.3) > 1.0:
            continue
        tx0, step = t["x"]
        row = t["heights"][near]
        for c in range(len(row) - 1):
            xa, xb = tx0 + c * step, tx0 + (c + 1) * step
            if x0 - 5 < xa < x1 + 5:
                draw(lambda rr, a_, b_: cv.line(
                    (10 + (a_[0] - x0 - rr * a.row) * s, rr * row_h + (y1 - a_[1]) * s),
                    (10 + (b_[0] - x0 - rr * a.row) * s, rr * row_h + (y1 - b_[1]) * s), rgb(t.get("color"))),
                     xa, (xa, row[c]), (xb, row[c + 1]))
    for c in coin_points(doc):
        draw(circle, c[0], c[0], c[1], 0.35, (245, 190, 30))
    for f in doc.get("fuel", []):
        draw(poly, f[0], [(f[0] - 0.3, f[1] - 0.4), (f[0] + 0.3, f[1] - 0.4), (f[0] + 0.3, f[1] + 0.4),
                          (f[0] - 0.3, f[1] + 0.4)], (215, 30, 25), False)
    for c in doc.get("checkpoints", []):
        draw(circle, c[0], c[0], c[1], 0.6, (50, 220, 100))
    for z in doc.get("parking", []):
        (zx, zy, _), (sx, sy, _) = z["position"], z.get("size", [4, 3, 4])
        draw(poly, zx, [(zx - sx / 2, zy - sy / 2), (zx + sx / 2, zy - sy / 2), (zx + sx / 2, zy + sy / 2),
                        (zx - sx / 2, zy + sy / 2)], (40, 110, 255), True)
    if a.path:
        last = None
        for line in Path(a.path).read_text().split("\n"):
            parts = line.split()
            if len(parts) < 2:
                continue
            try:
                x, y = float(parts[0]), float(parts[1])
            except ValueError:
                continue
            if last and int((x - x0) // a.row) == int((last[0] - x0) // a.row):
                (pa, _), (pb, _) = to_px(*last), to_px(x, y)
                cv.line(pa, pb, (20, 20, 20))
            last = (x, y)
    out = Path(a.out or Path(a.level).with_suffix(".png").name)
    out.write_bytes(cv.png())
    print(f"{out}: {cv.w}x{cv.h}, {rows} rows of {a.row:.0f} m")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
