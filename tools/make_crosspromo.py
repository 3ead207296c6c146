#!/usr/bin/env python3
"""Draws the built-in cross-promotion pictures (assets/crosspromo/*.png) of the game's other titles.

Plain PNGs from the standard library only: a sky-to-ground gradient, a sun, a ramp and a wheel, tinted per
game, so the offline document's slots show something believable without the network."""
import math
import os
import struct
import zlib

GAMES = {
    "hillrush": ((40, 90, 200), (250, 170, 40)),
    "dunejumper": ((150, 60, 30), (250, 220, 90)),
    "rooftoprider": ((60, 50, 120), (240, 80, 60)),
}
# One picture per format of the promotion: icon, landscape, portrait, banner, full screen.
SIZES = {"icon": (256, 256), "landscape": (512, 256), "portrait": (256, 512), "banner": (640, 100),
         "fullscreen": (960, 540)}


def png(path, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def draw(base, accent, w, h):
    horizon = int(h * 0.68)
    sun = (w * 0.75, h * 0.28, h * 0.13)
    wheel = (w * 0.38, horizon - h * 0.16, h * 0.12)

    def pixel(x, y):
        if y < horizon:
            t = y / horizon
            c = [int(b * (0.55 + 0.45 * t) + 255 * 0.3 * (1 - t)) for b in base]
        else:
            t = (y - horizon) / max(1, h - horizon)
            c = [int(a * 0.5 * (1 - 0.4 * t)) for a in accent]
        if (x - sun[0]) ** 2 + (y - sun[1]) ** 2 < sun[2] ** 2:
            c = [255, 236, 170]
        # A ramp rising to the right of the wheel.
        rx0, rx1 = w * 0.55, w * 0.95
        if rx0 < x < rx1 and y < horizon and y > horizon - (x - rx0) / (rx1 - rx0) * h * 0.3:
            c = list(accent)
        d = math.hypot(x - wheel[0], y - wheel[1])
        if wheel[2] * 0.65 < d < wheel[2]:
            c = [25, 25, 30]
        # A frame round the picture.
        if x < 6 or y < 6 or x >= w - 6 or y >= h - 6:
            c = list(accent)
        return bytes(max(0, min(255, v)) for v in c)

    return pixel


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "assets", "crosspromo")
    os.makedirs(out, exist_ok=True)
    for game, (base, accent) in GAMES.items():
        for kind, (w, h) in SIZES.items():
            png(os.path.join(out, f"{game}_{kind}.png"), w, h, draw(base, accent, w, h))


if __name__ == "__main__":
    main()
