"""The noise, blends and rounding that tools/scenery.py and tools/scenery_models.py share."""
from __future__ import annotations

import math


# ----------------------------------------------------------------------------------------------- noise
def hash01(i: int, j: int, seed: int) -> float:
    h = (i * 374761393 + j * 668265263 + seed * 2246822519) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFFFF) / 0xFFFFFF


def noise1(x: float, seed: int) -> float:
    i = math.floor(x)
    t = x - i
    t = t * t * (3 - 2 * t)
    return hash01(i, 0, seed) * (1 - t) + hash01(i + 1, 0, seed) * t


def noise2(x: float, z: float, seed: int) -> float:
    i, j = math.floor(x), math.floor(z)
    tx, tz = x - i, z - j
    tx, tz = tx * tx * (3 - 2 * tx), tz * tz * (3 - 2 * tz)
    a, b = hash01(i, j, seed), hash01(i + 1, j, seed)
    c, d = hash01(i, j + 1, seed), hash01(i + 1, j + 1, seed)
    return (a + (b - a) * tx) * (1 - tz) + (c + (d - c) * tx) * tz


def fbm1(x: float, seed: int, octaves: int = 3) -> float:
    s, w, a = 0.0, 0.0, 1.0
    for o in range(octaves):
        s += noise1(x, seed + o) * a
        w += a
        a *= 0.5
        x *= 2.1
    return s / w


def smoothstep(a: float, b: float, x: float) -> float:
    t = min(max((x - a) / (b - a), 0.0), 1.0)
    return t * t * (3 - 2 * t)


def mix(a, b, t: float):
    return [x + (y - x) * t for x, y in zip(a, b)]


def col(c) -> list:
    return [round(v, 2) + 0.0 for v in c]


def r2(v: float):
    v = round(v, 2) + 0.0
    return int(v) if v == int(v) else v
