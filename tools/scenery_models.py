"""The decor models of tools/scenery.py: each a list of coloured parts standing on its foot at the origin."""
from __future__ import annotations

import math

from levelkit import r
from scenery_maths import col, mix


# ----------------------------------------------------------------------------------------------- models
def part(shape, pos, size, colour, rot=None, **extra) -> dict:
    p = {"shape": shape, "position": [r(v) for v in pos], "size": [r(v) for v in size]}
    if rot and any(rot):
        p["rotation"] = [r(v) for v in rot]
    p["color"] = col(colour)
    p.update(extra)
    return p


BARK = (0.4, 0.27, 0.16)
DARK = (0.08, 0.08, 0.08)


def tree(crown, trunk=BARK, h=2.2):
    return [part("cylinder", (0, h / 2, 0), (0.36, h, 0.36), trunk),
            part("sphere", (0, h + 0.5, 0), (2.5, 2.1, 2.5), crown),
            part("sphere", (0.6, h + 1.2, 0.25), (1.7, 1.5, 1.7), mix(crown, (1, 1, 1), 0.08)),
            part("sphere", (-0.6, h + 0.9, -0.3), (1.6, 1.4, 1.6), mix(crown, (0, 0, 0), 0.1))]


def pine(green, snow=False):
    parts = [part("cylinder", (0, 0.5, 0), (0.3, 1.0, 0.3), (0.35, 0.22, 0.12))]
    for k, (w, y) in enumerate(((2.6, 0.8), (2.1, 1.9), (1.5, 2.9))):
        parts.append(part("cone", (0, y + 0.9, 0), (w, 1.9, w), mix(green, (0, 0, 0), 0.06 * k)))
        if snow:
            parts.append(part("cone", (0, y + 1.35, 0), (w * 0.62, 1.05, w * 0.62), (0.95, 0.97, 1.0)))
    return parts


def palm():
    parts, x, y = [], 0.0, 0.0
    for k in range(5):  # a trunk leaning over as it rises
        seg = 1.0
        tilt = 4 + k * 5
        dx = math.sin(math.radians(tilt)) * seg
        parts.append(part("cylinder", (x + dx / 2, y + seg / 2, 0), (0.34 - k * 0.03, seg + 0.08, 0.34 - k * 0.03),
                          (0.55, 0.42, 0.28), rot=(0, 0, -tilt)))
        x += dx
        y += math.cos(math.radians(tilt)) * seg
    for k in range(7):
        yaw = k * 360 / 7 + 10
        a = math.radians(yaw)
        parts.append(part("box", (x + math.sin(a) * 1.0, y - 0.25, math.cos(a) * 1.0), (0.5, 0.06, 2.3),
                          (0.22, 0.55, 0.2) if k % 2 else (0.28, 0.62, 0.24), rot=(28, yaw, 0)))
    for k in range(3):
        a = math.radians(k * 120)
        parts.append(part("sphere", (x + math.sin(a) * 0.22, y - 0.2, math.cos(a) * 0.22), (0.26, 0.26, 0.26),
                          (0.4, 0.28, 0.12)))
    return parts


def cactus():
    g = (0.3, 0.55, 0.28)
    return [part("cylinder", (0, 1.4, 0), (0.55, 2.8, 0.55), g), part("sphere", (0, 2.8, 0), (0.55, 0.5, 0.55), g),
            part("cylinder", (0.45, 1.3, 0), (0.5, 0.28, 0.28), g, rot=(0, 0, 90)),
            part("cylinder", (0.62, 1.75, 0), (0.36, 0.9, 0.36), g),
            part("sphere", (0.62, 2.2, 0), (0.36, 0.3, 0.36), g),
            part("cylinder", (-0.4, 1.0, 0), (0.45, 0.25, 0.25), g, rot=(0, 0, 90)),
            part("cylinder", (-0.58, 1.35, 0), (0.32, 0.7, 0.32), g),
            part("sphere", (-0.58, 1.7, 0), (0.32, 0.28, 0.32), g)]


def snowman():
    white = (0.96, 0.97, 1.0)
    return [part("sphere", (0, 0.55, 0), (1.2, 1.1, 1.2), white), part("sphere", (0, 1.4, 0), (0.85, 0.8, 0.85), white),
            part("sphere", (0, 2.05, 0), (0.6, 0.58, 0.6), white),
            part("cone", (0, 2.05, -0.42), (0.12, 0.4, 0.12), (1.0, 0.5, 0.1), rot=(-90, 0, 0)),
            part("sphere", (0.12, 2.15, -0.26), (0.08, 0.08, 0.08), DARK),
            part("sphere", (-0.12, 2.15, -0.26), (0.08, 0.08, 0.08), DARK),
            part("cylinder", (0, 2.36, 0), (0.62, 0.06, 0.62), DARK),
            part("cylinder", (0, 2.55, 0), (0.4, 0.4, 0.4), DARK),
            part("box", (0, 1.75, -0.02), (0.7, 0.12, 0.7), (0.85, 0.15, 0.15)),
            part("cylinder", (0.65, 1.5, 0), (0.05, 0.9, 0.05), BARK, rot=(0, 0, -55)),
            part("cylinder", (-0.65, 1.5, 0), (0.05, 0.9, 0.05), BARK, rot=(0, 0, 55))]


def house(wall, roof):
    w, d, h = 5.0, 4.0, 3.0
    return [part("box", (0, h / 2, 0), (w, h, d), wall),
            part("wedge", (0, h + 0.7, -d / 4 - 0.1), (w + 0.4, 1.4, d / 2 + 0.2), roof),
            part("wedge", (0, h + 0.7, d / 4 + 0.1), (w + 0.4, 1.4, d / 2 + 0.2), roof, rot=(0, 180, 0)),
            part("box", (0.8, 1.0, -d / 2 - 0.02), (0.9, 2.0, 0.06), (0.35, 0.22, 0.14)),
            part("box", (-1.3, 1.8, -d / 2 - 0.02), (1.0, 0.8, 0.06), (0.55, 0.7, 0.85)),
            part("box", (1.4, h + 1.0, 0.8), (0.5, 1.2, 0.5), (0.5, 0.3, 0.25))]


def street_light(glow=(1.0, 0.9, 0.6), pole=(0.25, 0.26, 0.3), arm_to_road=True):
    s = -1 if arm_to_road else 1
    return [part("cylinder", (0, 2.6, 0), (0.16, 5.2, 0.16), pole),
            part("box", (0, 5.2, s * 0.4), (0.12, 0.12, 0.9), pole),
            part("box", (0, 5.1, s * 0.8), (0.5, 0.16, 0.6), pole),
            part("box", (0, 4.99, s * 0.8), (0.42, 0.08, 0.5), glow, glow=True),
            part("sphere", (0, 4.9, s * 0.8), (0.3, 0.2, 0.3), glow, glow=True)]


def crane(paint):
    legs = [part("box", (x, 8, z), (0.7, 16, 0.7), paint) for x in (-4, 4) for z in (-2.5, 2.5)]
    return legs + [
        part("box", (0, 16.5, -2.5), (9.4, 1.0, 0.9), paint), part("box", (0, 16.5, 2.5), (9.4, 1.0, 0.9), paint),
        part("box", (0, 17.6, 6), (1.6, 1.2, 22), paint),
        part("box", (0, 19.5, 0), (2.4, 2.6, 3.0), (0.85, 0.85, 0.82)),
        part("box", (0, 17.0, 15.5), (2.2, 2.2, 2.6), (0.3, 0.3, 0.32)),
        part("cylinder", (0, 13.5, 10), (0.06, 7.0, 0.06), DARK),
        part("box", (0, 9.8, 10), (1.6, 0.5, 2.6), (0.3, 0.3, 0.32)),
        part("box", (0, 21.2, 0), (0.3, 1.0, 0.3), (1, 0.2, 0.1), glow=True),
    ]


def ship(hull, cabin=(0.95, 0.95, 0.92)):
    return [part("box", (0, 1.5, 0), (26, 3.2, 6), hull), part("wedge", (15.5, 1.5, 0), (6, 3.2, 5), hull, rot=(0, 90, 0)),
            part("box", (-8, 4.6, 0), (7, 3.2, 5), cabin), part("box", (-8, 7.0, 0), (4, 1.6, 4), cabin),
            part("cylinder", (-6, 9.0, 0), (1.2, 2.5, 1.2), (0.85, 0.2, 0.15)),
            part("box", (4, 4.1, 0), (6.2, 2.6, 2.5), (0.85, 0.3, 0.2), texture="ribs"),
            part("box", (10.5, 4.1, 0), (6.2, 2.6, 2.5), (0.2, 0.45, 0.75), texture="ribs")]


def lighthouse():
    parts = []
    for k in range(5):
        parts.append(part("cylinder", (0, 1.6 + k * 3.2, 0), (3.0 - k * 0.3, 3.2, 3.0 - k * 0.3),
                          (0.95, 0.95, 0.95) if k % 2 == 0 else (0.85, 0.15, 0.12)))
    return parts + [part("cylinder", (0, 17.0, 0), (1.8, 1.6, 1.8), (1.0, 0.95, 0.7), glow=True),
                    part("cone", (0, 18.5, 0), (2.4, 1.4, 2.4), (0.2, 0.2, 0.22))]


def pylon():
    steel = (0.55, 0.56, 0.6)
    parts = []
    for x in (-1, 1):
        for z in (-1, 1):
            parts.append(part("box", (x * 0.85, 7, z * 0.85), (0.22, 14.2, 0.22), steel, rot=(z * -4, 0, x * 4)))
    for y, w in ((13, 7.0), (10, 5.5)):
        parts.append(part("box", (0, y, 0), (w, 0.3, 0.5), steel))
        for x in (-w / 2 + 0.3, w / 2 - 0.3):
            parts.append(part("cylinder", (x, y - 0.5, 0), (0.22, 0.8, 0.22), (0.35, 0.5, 0.65)))
    for y in (3, 6, 9):
        parts.append(part("box", (0, y, 0), (2.0 - y * 0.08, 0.16, 2.0 - y * 0.08), steel))
    return parts


def chimney(h=18.0):
    parts = []
    n = 5
    for k in range(n):
        parts.append(part("cylinder", (0, h * (k + 0.5) / n, 0), (2.4 - k * 0.15, h / n + 0.02, 2.4 - k * 0.15),
                          (0.85, 0.2, 0.15) if k % 2 else (0.92, 0.92, 0.9)))
    for k, s in enumerate((1.6, 2.1, 2.7, 3.3, 4.0)):  # smoke drifting off, thinning
        parts.append(part("sphere", (0.5 + k * 1.3, h + 0.9 + k * 1.1, 0.2 * k), (s, s * 0.75, s),
                          (0.8, 0.8, 0.82, 0.42 - k * 0.07)))
    return parts


def tank():
    return [part("cylinder", (0, 2.8, 0), (5, 5.6, 5), (0.82, 0.83, 0.85)),
            part("sphere", (0, 5.6, 0), (5, 1.6, 5), (0.78, 0.79, 0.82)),
            part("box", (0, 2.8, -2.52), (0.2, 5.6, 0.1), (0.4, 0.4, 0.42)),
            part("box", (0, 3.5, -2.56), (5.05, 0.3, 0.1), (0.9, 0.6, 0.1))]


def umbrella(canopy):
    return [part("cylinder", (0, 1.1, 0), (0.08, 2.2, 0.08), (0.9, 0.9, 0.9)),
            part("cone", (0, 2.3, 0), (2.6, 0.7, 2.6), canopy),
            part("box", (0.6, 0.03, 0.6), (1.0, 0.05, 1.9), mix(canopy, (1, 1, 1), 0.4))]


def dead_tree(c=(0.1, 0.08, 0.08)):
    return [part("cylinder", (0, 1.6, 0), (0.35, 3.2, 0.35), c),
            part("cylinder", (0.5, 2.8, 0), (0.14, 1.5, 0.14), c, rot=(0, 0, -40)),
            part("cylinder", (-0.45, 2.4, 0.1), (0.12, 1.3, 0.12), c, rot=(0, 0, 45)),
            part("cylinder", (0.1, 3.5, 0.3), (0.1, 1.0, 0.1), c, rot=(30, 0, -10))]


MODELS = {
    "tree": tree((0.25, 0.55, 0.2)), "tree_light": tree((0.42, 0.65, 0.22)), "tree_dark": tree((0.16, 0.42, 0.18)),
    "tree_orange": tree((0.95, 0.52, 0.12)), "tree_red": tree((0.82, 0.24, 0.12)),
    "tree_yellow": tree((0.95, 0.78, 0.2)),
    "bush": [part("sphere", (0, 0.4, 0), (1.3, 0.9, 1.1), (0.25, 0.5, 0.2)),
             part("sphere", (0.5, 0.32, 0.2), (0.9, 0.7, 0.8), (0.3, 0.56, 0.22))],
    "bush_autumn": [part("sphere", (0, 0.4, 0), (1.3, 0.9, 1.1), (0.8, 0.45, 0.15)),
                    part("sphere", (0.5, 0.32, 0.2), (0.9, 0.7, 0.8), (0.7, 0.3, 0.12))],
    "flowers": [part("sphere", (x, 0.25, z), (0.22, 0.18, 0.22), c) for x, z, c in
                ((0, 0, (1, 0.9, 0.2)), (0.35, 0.2, (1, 1, 1)), (-0.3, 0.15, (0.9, 0.3, 0.5)),
                 (0.15, -0.3, (1, 0.9, 0.2)), (-0.1, 0.4, (0.6, 0.4, 0.95)))]
               + [part("cone", (0, 0.12, 0), (0.9, 0.25, 0.7), (0.3, 0.55, 0.2))],
    "grass": [part("cone", (x, 0.25, z), (0.25, 0.5 + 0.1 * k, 0.25), (0.3, 0.55, 0.2), rot=(x * 20, 0, -x * 25))
              for k, (x, z) in enumerate(((0, 0), (0.15, 0.1), (-0.15, 0.05), (0.05, -0.15)))],
    "rock": [part("rock", (0, 0.35, 0), (1.4, 0.9, 1.1), (0.55, 0.53, 0.5)),
             part("rock", (0.9, 0.2, 0.3), (0.6, 0.45, 0.5), (0.5, 0.48, 0.45))],
    "sandstone": [part("rock", (0, 0.35, 0), (1.4, 0.9, 1.1), (0.8, 0.55, 0.38), texture="strata"),
                  part("rock", (0.9, 0.2, 0.3), (0.6, 0.45, 0.5), (0.74, 0.5, 0.34))],
    "pebbles": [part("rock", (x, 0.06, z), (s, s * 0.6, s), (0.6, 0.56, 0.5)) for x, z, s in
                ((0, 0, 0.3), (0.4, 0.2, 0.2), (-0.3, 0.25, 0.24), (0.15, -0.3, 0.18))],
    "boulder": [part("rock", (0, 1.0, 0), (3.4, 2.4, 2.8), (0.66, 0.36, 0.22), texture="strata"),
                part("rock", (2.0, 0.5, 0.6), (1.4, 1.1, 1.2), (0.6, 0.32, 0.2), texture="strata")],
    "pine": pine((0.14, 0.38, 0.2)), "pine_dark": pine((0.1, 0.3, 0.17)), "pine_snow": pine((0.12, 0.34, 0.22), True),
    "palm": palm(), "cactus": cactus(),
    "barrel_cactus": [part("sphere", (0, 0.35, 0), (0.7, 0.75, 0.7), (0.32, 0.55, 0.3)),
                      part("sphere", (0, 0.72, 0), (0.2, 0.12, 0.2), (0.95, 0.4, 0.55))],
    "snowman": snowman(),
    "ice": [part("rock", (0, 0.5, 0), (1.6, 1.2, 1.3), (0.72, 0.86, 0.96)),
            part("rock", (1.0, 0.3, 0.2), (0.8, 0.6, 0.7), (0.8, 0.9, 1.0))],
    "house": house((0.95, 0.9, 0.78), (0.7, 0.25, 0.18)), "barn": house((0.72, 0.2, 0.15), (0.35, 0.3, 0.28)),
    "cabin": house((0.55, 0.38, 0.24), (0.92, 0.95, 1.0)),
    "fence": [part("box", (x, 0.45, 0), (0.14, 0.9, 0.14), (0.6, 0.45, 0.3)) for x in (-1.9, 0, 1.9)]
             + [part("box", (0, y, 0), (4.0, 0.1, 0.06), (0.68, 0.52, 0.34)) for y in (0.4, 0.72)],
    "haybale": [part("cylinder", (0, 0.6, 0), (1.2, 1.3, 1.2), (0.88, 0.74, 0.35), rot=(90, 0, 0))],
    "pumpkin": [part("sphere", (0, 0.25, 0), (0.62, 0.45, 0.62), (0.95, 0.5, 0.08)),
                part("cylinder", (0, 0.52, 0), (0.06, 0.14, 0.06), (0.3, 0.45, 0.15))],
    "leaves": [part("sphere", (x, 0.03, z), (w, 0.1, w * 0.8), c) for x, z, w, c in
               ((0, 0, 0.6, (0.85, 0.4, 0.1)), (0.45, 0.2, 0.45, (0.95, 0.7, 0.15)),
                (-0.4, 0.25, 0.5, (0.75, 0.22, 0.1)), (0.2, -0.35, 0.4, (0.9, 0.55, 0.12)))],
    "grass_dry": [part("cone", (x, 0.22, z), (0.22, 0.45 + 0.1 * k, 0.22), (0.72, 0.6, 0.25), rot=(x * 20, 0, -x * 25))
                  for k, (x, z) in enumerate(((0, 0), (0.15, 0.1), (-0.15, 0.05), (0.05, -0.15)))],
    "mushroom": [part("cylinder", (0, 0.15, 0), (0.12, 0.3, 0.12), (0.95, 0.92, 0.85)),
                 part("sphere", (0, 0.3, 0), (0.4, 0.24, 0.4), (0.85, 0.12, 0.1)),
                 part("cylinder", (0.3, 0.1, 0.15), (0.08, 0.2, 0.08), (0.95, 0.92, 0.85)),
                 part("sphere", (0.3, 0.2, 0.15), (0.26, 0.15, 0.26), (0.85, 0.12, 0.1))],
    "fern": [part("box", (math.sin(math.radians(a)) * 0.35, 0.2, math.cos(math.radians(a)) * 0.35), (0.18, 0.04, 0.8),
                  (0.2, 0.48, 0.18), rot=(-35, a, 0)) for a in range(0, 360, 60)],
    "log": [part("cylinder", (0, 0.3, 0), (0.6, 3.0, 0.6), (0.42, 0.3, 0.18), rot=(0, 0, 90))],
    "street_light": street_light(), "lamp_post": street_light((0.7, 0.95, 1.0)),
    "container": [part("box", (0, 1.3, 0), (6.1, 2.6, 2.44), (1, 1, 1), texture="ribs")],
    "crane": crane((0.95, 0.72, 0.1)), "crane_red": crane((0.82, 0.2, 0.12)),
    "bollard": [part("cylinder", (0, 0.3, 0), (0.34, 0.6, 0.34), (0.15, 0.15, 0.17)),
                part("sphere", (0, 0.6, 0), (0.4, 0.24, 0.4), (0.15, 0.15, 0.17))],
    "ship": ship((0.2, 0.25, 0.35)), "ship_red": ship((0.6, 0.15, 0.12)),
    "boat": [part("box", (0, 0.4, 0), (5, 0.9, 1.8), (0.95, 0.95, 0.95)),
             part("wedge", (3.2, 0.4, 0), (1.6, 0.9, 1.4), (0.95, 0.95, 0.95), rot=(0, 90, 0)),
             part("cylinder", (-0.2, 3.0, 0), (0.1, 4.5, 0.1), (0.8, 0.75, 0.7)),
             part("wedge", (0.6, 3.0, 0), (0.06, 3.8, 1.8), (1.0, 1.0, 1.0), rot=(0, -90, 0))],
    "lighthouse": lighthouse(), "pylon": pylon(), "chimney": chimney(), "tank": tank(),
    "umbrella": umbrella((0.95, 0.25, 0.2)), "umbrella_blue": umbrella((0.2, 0.5, 0.9)),
    "umbrella_yellow": umbrella((1.0, 0.8, 0.15)),
    "sandcastle": [part("cylinder", (0, 0.25, 0), (0.9, 0.5, 0.9), (0.9, 0.8, 0.55)),
                   part("cone", (0, 0.7, 0), (0.6, 0.5, 0.6), (0.9, 0.8, 0.55)),
                   part("box", (0.05, 1.05, 0), (0.2, 0.12, 0.02), (0.9, 0.2, 0.2))],
    "crate": [part("box", (0, 0.45, 0), (0.9, 0.9, 0.9), (0.68, 0.5, 0.3), texture="planks")],
    "barrel": [part("cylinder", (0, 0.45, 0), (0.6, 0.9, 0.6), (0.2, 0.4, 0.7)),
               part("cylinder", (0, 0.6, 0), (0.62, 0.06, 0.62), (0.8, 0.8, 0.8))],
    "traffic_cone": [part("cone", (0, 0.35, 0), (0.34, 0.7, 0.34), (1.0, 0.45, 0.1)),
                     part("box", (0, 0.02, 0), (0.45, 0.04, 0.45), (1.0, 0.45, 0.1))],
    "dead_tree": dead_tree(), "lava_rock": [part("rock", (0, 0.4, 0), (1.6, 1.0, 1.3), (0.12, 0.1, 0.1)),
                                            part("rock", (0.9, 0.15, 0.2), (0.5, 0.35, 0.45), (1.0, 0.4, 0.05),
                                                 glow=True)],
    "bench": [part("box", (0, 0.45, 0), (1.8, 0.08, 0.5), (0.55, 0.35, 0.2), texture="planks"),
              part("box", (0, 0.75, 0.22), (1.8, 0.4, 0.06), (0.55, 0.35, 0.2), texture="planks")]
             + [part("box", (x, 0.22, 0), (0.08, 0.45, 0.45), (0.2, 0.2, 0.22)) for x in (-0.8, 0.8)],
    "hydrant": [part("cylinder", (0, 0.35, 0), (0.3, 0.7, 0.3), (0.85, 0.12, 0.1)),
                part("sphere", (0, 0.72, 0), (0.32, 0.22, 0.32), (0.85, 0.12, 0.1)),
                part("cylinder", (0, 0.45, 0), (0.12, 0.5, 0.12), (0.85, 0.12, 0.1), rot=(90, 0, 0))],
    "neon": [part("box", (0, 0, 0), (1, 1, 1), (1, 1, 1), glow=True)],
}


def model_extent(parts: list) -> tuple[float, float]:
    """How far a model reaches out from its foot across the ground, and how high it stands."""
    reach, top = 0.0, 0.0
    for p in parts:
        (x, y, z), (sx, sy, sz) = p["position"], p["size"]
        # A turned part may point any way: as far as its corners reach.
        corner = math.sqrt(sx * sx + sy * sy + sz * sz) / 2
        half = corner if p.get("rotation") else math.hypot(sx, sz) / 2
        reach = max(reach, math.hypot(x, z) + half + 0.1)
        top = max(top, y + (corner if p.get("rotation") else sy / 2))
    return reach, top
