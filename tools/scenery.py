"""Scenery for a level file: the land around the track, what stands on it and the sky over it, per look.

    dress(doc, "desert", seed)     adds "atmosphere", "models", "terrain" and decor pieces to a level's
                                   JSON object (dropping any it had), and patterns on its track pieces

The track is read back from the pieces (the ground blocks under z = 0), so hand-made levels are dressed the
same way as generated ones. Nothing added here has a collider, and nothing stands within 4 m of the road
(|z| < 4) above its ground: the land under the road stays below the blocks, and in gaps it falls away
into a ravine, water or lava. The camera looks from -Z, about 10 m in front of the road: in front of the
road only low things stand (bushes, rocks, kerbs), tall ones stand behind it.
"""
from __future__ import annotations

import math
from dataclasses import dataclass, field

from levelkit import THEMES, r

CLEAR = 4.0  # decor keeps this far from the road's centre line, above ground
ROW_STEP = 2.0  # metres between the near land's columns
HILL_STEP = 4.0
FAR_STEP = 8.0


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


# ----------------------------------------------------------------------------------------------- the track
class Profile:
    """The track's ground as the scenery sees it: the unturned solid blocks across the road (planks and
    moving parts left out: they do not stay), their tops and bottoms along X, and where there is none."""

    def __init__(self, pieces: list):
        self.blocks = []
        xs = []
        for p in pieces:
            # Walls stand on the road at its ends; the land follows the road, not them.
            if p.get("decor") or "model" in p or "Wall" in p.get("name", ""):
                continue
            (px, py, pz), (sx, sy, sz) = p["position"], p.get("size", [1, 1, 1])
            if not p.get("trigger"):
                xs += [px - sx / 2, px + sx / 2]
            # A switch that moves another piece stays where it is; a piece that moves itself does not.
            moves = "animation" in p and "target" not in p["animation"]
            if (p.get("trigger") or p.get("plank") or moves or p.get("shape", "box") != "box"
                    or any(p.get("rotation", [0, 0, 0])) or abs(pz) > sz / 2):
                continue
            self.blocks.append((px - sx / 2, px + sx / 2, py + sy / 2, py - sy / 2))
        self.x0, self.x1 = (min(xs), max(xs)) if xs else (-6.0, 60.0)
        self.lowest = min((b[2] for b in self.blocks), default=0.0)
        self.deepest = min((b[3] for b in self.blocks), default=-2.0)

    def surface(self, x: float):
        """The lowest ground top at x (what a rider is at least on), None in a gap or off the track."""
        tops = [b[2] for b in self.blocks if b[0] - 1e-6 <= x <= b[1] + 1e-6]
        return min(tops) if tops else None

    def bottom(self, x: float):
        bottoms = [b[3] for b in self.blocks if b[0] - 1e-6 <= x <= b[1] + 1e-6]
        return min(bottoms) if bottoms else None

    def low(self, x: float, w: float):
        """The lowest ground within w of x; None when a gap (not the ends of the track) is that near."""
        out = None
        steps = max(2, int(w / 0.5))
        for k in range(steps + 1):
            xx = x - w + 2 * w * k / steps
            s = self.surface(xx)
            if s is None:
                if self.x0 < xx < self.x1:
                    return None
                s = self.end_height(xx)
            out = s if out is None else min(out, s)
        return out

    def end_height(self, x: float) -> float:
        """Past the ends of the track the ground carries on at the end's height."""
        xx = min(max(x, self.x0 + 0.01), self.x1 - 0.01)
        s = self.surface(xx)
        if s is None:
            # The outermost pieces are walls standing on the road: look a little further in.
            for d in range(1, 40):
                s = self.surface(xx + (d if x < self.x0 + 1 else -d) * 0.5)
                if s is not None:
                    break
        return s if s is not None else self.lowest

    def level(self, x: float, w: float) -> float:
        """The ground's height averaged over w either side, gaps skipped: the lie of the land."""
        total, n = 0.0, 0
        steps = max(4, int(w / 2))
        for k in range(steps + 1):
            xx = x - w + 2 * w * k / steps
            s = self.surface(xx) if self.x0 < xx < self.x1 else self.end_height(xx)
            if s is not None:
                total += s
                n += 1
        return total / n if n else self.lowest

    def gaps(self) -> list:
        """Stretches of the track with no ground under it."""
        out, start, x = [], None, self.x0 + 0.25
        while x < self.x1:
            s = self.surface(x)
            if s is None and start is None:
                start = x
            elif s is not None and start is not None:
                out.append((start, x))
                start = None
            x += 0.25
        return out

    def edge_height(self, x: float) -> float:
        """Around a gap: the lower of the ground heights on its two sides."""
        left = right = None
        for d in range(1, 200):
            if left is None:
                left = self.surface(x - d * 0.25)
            if right is None:
                right = self.surface(x + d * 0.25)
            if left is not None and right is not None:
                break
        vals = [v for v in (left, right) if v is not None]
        return min(vals) if vals else self.lowest


# ----------------------------------------------------------------------------------------------- looks
@dataclass
class Look:
    name: str
    sky: dict
    ambient: tuple
    fog: dict
    sun: dict
    land: tuple  # the ground's colour and a second one it is blended with
    land_alt: tuple
    cliff: tuple
    land_texture: str = "grain"
    far: tuple = (0.45, 0.5, 0.6)  # distant mountains
    far_alt: tuple = (0.5, 0.55, 0.62)
    peak: tuple = (0.95, 0.96, 1.0)
    peak_above: float = 1.0e5
    mountains: str = "peaks"  # peaks, mesas, dunes, none
    mountain_height: float = 30.0
    hills: float = 4.0  # how high the land behind the road rises
    front: str = "follow"  # follow the track, or a flat "floor" / "water" in front of it
    back: str = "follow"
    drop: float = 0.25  # how far under the road the land beside it lies
    water: tuple | None = None  # the sea's colour (with its alpha)
    water_side: str = ""  # front, back or both: where the sea is
    bed: tuple = (0.35, 0.3, 0.25)  # the bottom of ravines and the sea floor
    lava: bool = False
    ground_texture: str = "grain"  # the track's blocks
    ramp_texture: str = "planks"
    wall_texture: str = "grain"
    fill: dict | None = None


def sun(pitch, yaw, colour, intensity=1.0):
    return {"color": col(colour), "intensity": intensity, "rotation": [pitch, yaw, 0]}


LOOKS = {
    "meadow": Look("meadow", {"top": [0.22, 0.48, 0.88], "horizon": [0.78, 0.88, 0.97], "ground": [0.4, 0.5, 0.32],
                              "clouds": 0.45},
                   (0.44, 0.48, 0.54), {"color": [0.74, 0.84, 0.94], "start": 70, "end": 420},
                   sun(42, 32, (1.0, 0.96, 0.87), 1.05),
                   (0.3, 0.53, 0.2), (0.46, 0.64, 0.24), (0.5, 0.42, 0.3), far=(0.42, 0.55, 0.5),
                   far_alt=(0.36, 0.5, 0.42), mountain_height=26, hills=5.0),
    "desert": Look("desert", {"top": [0.3, 0.55, 0.9], "horizon": [0.95, 0.88, 0.75], "ground": [0.8, 0.66, 0.45],
                              "clouds": 0.15},
                   (0.55, 0.5, 0.46), {"color": [0.93, 0.85, 0.72], "start": 60, "end": 380},
                   sun(55, 28, (1.0, 0.93, 0.8), 1.1),
                   (0.88, 0.73, 0.48), (0.8, 0.6, 0.38), (0.72, 0.45, 0.3), far=(0.8, 0.55, 0.38),
                   far_alt=(0.86, 0.62, 0.42), mountains="mesas", mountain_height=34, hills=3.5,
                   ramp_texture="grain", wall_texture="strata"),
    "snow": Look("snow", {"top": [0.35, 0.55, 0.85], "horizon": [0.86, 0.9, 0.96], "ground": [0.8, 0.84, 0.9],
                          "clouds": 0.6},
                 (0.55, 0.6, 0.7), {"color": [0.85, 0.89, 0.95], "start": 50, "end": 330},
                 sun(30, 38, (1.0, 0.97, 0.94), 1.0),
                 (0.93, 0.95, 1.0), (0.86, 0.9, 0.98), (0.55, 0.58, 0.66), land_texture="snow",
                 far=(0.52, 0.58, 0.7), far_alt=(0.6, 0.66, 0.78), peak=(0.97, 0.98, 1.0), peak_above=14,
                 mountain_height=48, hills=7.0, ground_texture="snow"),
    "city": Look("city", {"top": [0.3, 0.5, 0.82], "horizon": [0.8, 0.85, 0.9], "ground": [0.4, 0.4, 0.42],
                          "clouds": 0.35},
                 (0.46, 0.48, 0.54), {"color": [0.76, 0.8, 0.86], "start": 60, "end": 360},
                 sun(48, 36, (1.0, 0.96, 0.9), 1.0),
                 (0.36, 0.36, 0.38), (0.4, 0.4, 0.42), (0.45, 0.45, 0.48), mountains="none", hills=0.0,
                 front="floor", back="floor", ground_texture="bricks", ramp_texture="stripes",
                 wall_texture="bricks"),
    "canyon": Look("canyon", {"top": [0.25, 0.45, 0.8], "horizon": [0.95, 0.8, 0.65], "ground": [0.6, 0.35, 0.22],
                              "clouds": 0.25},
                   (0.55, 0.45, 0.42), {"color": [0.92, 0.75, 0.6], "start": 60, "end": 360},
                   sun(40, 24, (1.0, 0.9, 0.78), 1.1),
                   (0.74, 0.4, 0.23), (0.62, 0.3, 0.18), (0.55, 0.27, 0.17),
                   far=(0.7, 0.4, 0.28), far_alt=(0.78, 0.48, 0.32), mountains="mesas", mountain_height=44,
                   hills=8.0, drop=0.6, ramp_texture="grain", wall_texture="strata", ground_texture="strata"),
    "docks": Look("docks", {"top": [0.3, 0.5, 0.78], "horizon": [0.78, 0.85, 0.9], "ground": [0.3, 0.4, 0.48],
                            "clouds": 0.55},
                  (0.46, 0.5, 0.56), {"color": [0.72, 0.8, 0.87], "start": 55, "end": 340},
                  sun(38, 30, (1.0, 0.95, 0.88), 1.0),
                  (0.5, 0.5, 0.52), (0.45, 0.46, 0.48), (0.4, 0.4, 0.42), far=(0.4, 0.5, 0.55),
                  far_alt=(0.45, 0.55, 0.6), mountain_height=22, hills=0.0, front="water", back="floor",
                  water=(0.12, 0.34, 0.48, 0.86), water_side="front", bed=(0.2, 0.25, 0.28),
                  ramp_texture="stripes", wall_texture="planks"),
    "forest": Look("forest", {"top": [0.25, 0.45, 0.75], "horizon": [0.75, 0.84, 0.88], "ground": [0.25, 0.35, 0.22],
                              "clouds": 0.5},
                   (0.38, 0.44, 0.44), {"color": [0.62, 0.72, 0.74], "start": 40, "end": 300},
                   sun(50, 40, (1.0, 0.94, 0.82), 1.0),
                   (0.24, 0.38, 0.16), (0.36, 0.44, 0.2), (0.38, 0.3, 0.2), far=(0.25, 0.38, 0.32),
                   far_alt=(0.3, 0.42, 0.36), mountain_height=30, hills=7.0),
    "volcano": Look("volcano", {"top": [0.12, 0.06, 0.08], "horizon": [0.7, 0.3, 0.15], "ground": [0.15, 0.08, 0.06],
                                "clouds": 0.7, "exposure": 1.0},
                    (0.42, 0.28, 0.26), {"color": [0.42, 0.2, 0.12], "start": 40, "end": 300},
                    sun(35, 150, (1.0, 0.5, 0.25), 0.75),
                    (0.2, 0.17, 0.17), (0.26, 0.2, 0.18), (0.14, 0.12, 0.12), far=(0.16, 0.1, 0.1),
                    far_alt=(0.22, 0.13, 0.1), mountain_height=40, hills=6.0, lava=True, bed=(1.0, 0.4, 0.05),
                    ramp_texture="grain", wall_texture="grain",
                    fill={"color": [1.0, 0.55, 0.35], "intensity": 0.55, "rotation": [20, 20, 0]}),
    "beach": Look("beach", {"top": [0.2, 0.5, 0.92], "horizon": [0.82, 0.92, 0.98], "ground": [0.3, 0.55, 0.7],
                            "clouds": 0.3},
                  (0.52, 0.55, 0.6), {"color": [0.8, 0.9, 0.97], "start": 70, "end": 420},
                  sun(50, 30, (1.0, 0.96, 0.88), 1.1),
                  (0.95, 0.87, 0.64), (0.92, 0.82, 0.58), (0.78, 0.66, 0.46), far=(0.35, 0.55, 0.4),
                  far_alt=(0.3, 0.5, 0.36), mountains="islands", mountain_height=16, hills=1.0,
                  water=(0.1, 0.45, 0.7, 0.85), water_side="back", bed=(0.85, 0.78, 0.55)),
    "factory": Look("factory", {"top": [0.35, 0.45, 0.6], "horizon": [0.78, 0.76, 0.72], "ground": [0.4, 0.38, 0.35],
                                "clouds": 0.75},
                    (0.5, 0.48, 0.46), {"color": [0.7, 0.68, 0.65], "start": 45, "end": 300},
                    sun(45, 34, (1.0, 0.93, 0.82), 0.95),
                    (0.45, 0.43, 0.4), (0.5, 0.47, 0.42), (0.4, 0.38, 0.35), far=(0.45, 0.45, 0.48),
                    far_alt=(0.5, 0.5, 0.52), mountain_height=18, hills=0.0, front="floor", back="floor",
                    ramp_texture="stripes", wall_texture="bricks"),
    "night": Look("night", {"top": [0.02, 0.03, 0.1], "horizon": [0.12, 0.14, 0.3], "ground": [0.04, 0.04, 0.08],
                            "clouds": 0.2, "exposure": 1.0},
                  (0.2, 0.22, 0.36), {"color": [0.08, 0.09, 0.2], "start": 50, "end": 380},
                  sun(28, 160, (0.75, 0.82, 1.0), 0.55),
                  (0.3, 0.3, 0.38), (0.36, 0.34, 0.42), (0.25, 0.25, 0.3), mountains="none", hills=0.0,
                  front="floor", back="floor", ground_texture="bricks", ramp_texture="stripes",
                  wall_texture="bricks",
                  fill={"color": [0.55, 0.6, 0.95], "intensity": 0.45, "rotation": [35, 25, 0]}),
    "autumn": Look("autumn", {"top": [0.3, 0.5, 0.82], "horizon": [0.96, 0.84, 0.66], "ground": [0.5, 0.38, 0.22],
                              "clouds": 0.4},
                   (0.52, 0.46, 0.42), {"color": [0.9, 0.8, 0.66], "start": 60, "end": 380},
                   sun(28, 40, (1.0, 0.85, 0.62), 1.05),
                   (0.6, 0.5, 0.22), (0.66, 0.4, 0.15), (0.48, 0.34, 0.2), far=(0.55, 0.4, 0.32),
                   far_alt=(0.62, 0.45, 0.3), mountain_height=24, hills=5.0),
}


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


# ----------------------------------------------------------------------------------------------- the land
class Land:
    """The height of the land anywhere around the track, for the look's way of meeting it."""

    def __init__(self, look: Look, prof: Profile, seed: int):
        self.look, self.prof, self.seed = look, prof, seed
        self.gaps = prof.gaps()
        # A level built high (rooftops) stands on a street far below; others on land at the road's height.
        self.deep = prof.deepest < prof.lowest - 4.0
        self.floor = prof.deepest if self.deep else prof.lowest - 0.3
        self.bed = prof.lowest - 11.0  # ravines fall almost to the crash floor
        self.sea = min(prof.deepest + 0.3, prof.lowest - 0.6)
        rough = {"city": 0.0, "night": 0.0, "factory": 0.0, "docks": 0.0}.get(look.name, 1.0)
        self.rough = rough
        self._cache = {}

    def near_gap(self, x: float, w: float) -> bool:
        return any(a - w < x < b + w for a, b in self.gaps)

    def ravine(self, x: float, a: float):
        """The land over a gap: the ground falls away into it, closing again far from the road."""
        for g0, g1 in self.gaps:
            w = 0.6 + 0.22 * max(a - 2.0, 0.0) + 1.5 * noise1(x * 0.3 + a, self.seed + 5)
            if g0 - w < x < g1 + w:
                inside = min(x - (g0 - w), (g1 + w) - x)
                # By the road the walls fall steeply: a rider who drops in meets no land above the level's
                # lowest ground, however deep the level goes.
                depth = smoothstep(0.0, 1.0 + 1.5 * smoothstep(3.5, 6.0, a), inside)
                return depth * (1.0 - smoothstep(7.0, 12.0, a))
        return 0.0

    def near(self, x: float, z: float) -> float:
        """Within a dozen metres of the road."""
        look, prof = self.look, self.prof
        a = abs(z)
        side = look.front if z < 0 else look.back
        # Past the road's edge (2 m out) a quay wall or a building's face goes straight down.
        if side == "water" and a > 2.0:
            base = self.sea - 2.5
            return base - 0.5 * noise2(x * 0.1, z * 0.2, self.seed)
        if side == "floor" and self.deep and a > 2.0:
            base = self.floor
        else:
            # At least a column either way, so the land never rises over a lower block between columns.
            w = ROW_STEP + 0.3 * max(a - 2.0, 0.0)
            low = prof.low(x, w)
            if low is None:
                low = prof.edge_height(x)
            drop = look.drop + 0.09 * max(a - 2.0, 0.0) * self.rough
            base = low - min(drop, 0.9 if self.rough else look.drop)
            bumps = self.rough * 0.45 * smoothstep(3.0, 9.0, a) * (noise2(x * 0.25, z * 0.3, self.seed + 1) - 0.3)
            base += bumps
        sink = self.ravine(x, a)
        if sink > 0:
            bed = self.bed if not (look.water or look.lava) else min(self.bed, self.sea - 3.0)
            base = base + (bed - base) * sink
        return base

    def far_base(self, x: float) -> float:
        key = round(x)
        if key not in self._cache:
            self._cache[key] = self.prof.level(x, 24.0)
        return self._cache[key] - 0.5

    def height(self, x: float, z: float) -> float:
        """The land at (x, z), anywhere."""
        look = self.look
        if z <= 9.0:
            return self.near(x, z)
        if look.back == "water":
            return self.sea - 2.5
        hill = look.hills * smoothstep(9.0, 45.0, z) * (0.15 + 0.85 * noise2(x / 38.0, z / 22.0, self.seed + 2)) \
            + look.hills * 0.35 * smoothstep(20.0, 60.0, z) * noise2(x / 13.0, z / 9.0, self.seed + 3)
        if look.name == "desert":  # dunes: smooth crests
            hill = look.hills * smoothstep(9.0, 40.0, z) * (0.5 - 0.5 * math.cos(x / 11.0 + z / 7.0 +
                                                                             3 * noise1(x / 40, self.seed)))
        flat = self.floor if (look.back == "floor" and self.deep) else self.far_base(x)
        t = smoothstep(9.0, 18.0, z)
        near = self.near(x, 9.0)
        land = near + (flat + hill - near) * t
        if look.name == "beach":  # the shore, then under the sea
            land = min(land, self.sea + 0.8 - 0.45 * max(z - 12.0, 0.0))
        if look.name == "docks":  # the quay ends at the water
            land = land if z < 46 else self.sea - 2.5
        return land

    def far_rows(self) -> tuple[list, float]:
        """The distant range's rows and the height it rises from."""
        look = self.look
        base = self.prof.lowest - 4.0 if look.name not in ("beach", "docks") else self.sea - 3.0
        if look.mountains == "islands":
            return [150, 190, 230, 270, 310], base
        if look.name == "docks":
            return [250, 290, 330, 380, 430, 480], base
        return [80, 120, 165, 215, 270, 330], base

    def far_height(self, x: float, z: float) -> float:
        far_z, base = self.far_rows()
        shape = [0.0, 0.7, 1.0, 0.6, 0.0] if self.look.mountains == "islands" else [0.0, 0.45, 0.9, 1.0, 0.7, 0.2]
        k = far_z.index(z)
        wave = 0.8 + 0.4 * noise2(x / 40.0, k * 1.7, self.seed + 13)
        return base + self.mountains(x + z * 0.7) * shape[k] * (wave if 0 < k < len(far_z) - 1 else 1)

    def mountains(self, x: float) -> float:
        look = self.look
        n = fbm1(x / 70.0, self.seed + 11)
        if look.mountains == "mesas":
            return look.mountain_height * (0.15 + 0.85 * smoothstep(0.45, 0.53, n)) * (0.85 + 0.3 * noise1(x / 25, 7))
        if look.mountains == "islands":
            return look.mountain_height * max(0.0, smoothstep(0.5, 0.75, n)) - 3.0
        if look.mountains == "dunes":
            return look.mountain_height * (0.3 + 0.7 * n)
        ridge = 1.0 - abs(2 * fbm1(x / 55.0, self.seed + 12) - 1)
        h = look.mountain_height * (0.25 + 0.45 * n + 0.5 * ridge * ridge)
        if look.lava:  # one volcano rising over the range
            mid = (self.prof.x0 + self.prof.x1) / 2 + 60
            h = max(h, look.mountain_height * 1.9 * (1 - min(abs(x - mid) / 110.0, 1.0)) ** 1.3)
        return h


def rows(values: list) -> list:
    return [[round(v, 2) for v in row] for row in values]


def patch(x0: float, step: float, count: int, zs: list, height, **colours) -> dict:
    heights = [[height(x0 + step * c, z) for c in range(count)] for z in zs]
    out = {"x": [r(x0), r(step)], "z": [r(z) for z in zs], "heights": rows(heights)}
    for k, v in colours.items():
        out[k] = col(v) if isinstance(v, tuple) else v
    return out


def terrain(look: Look, land: Land, prof: Profile) -> list:
    x0 = math.floor((prof.x0 - 70) / ROW_STEP) * ROW_STEP
    x1 = prof.x1 + 70
    n = int((x1 - x0) / ROW_STEP) + 1
    # Rows close together by the road, where the land meets the blocks; coarser away from it.
    near_z = [-12, -6.5, -3.3, -2.05, 0, 2.05, 3.3, 5.5, 8.5, 14]
    road = prof.bottom

    def near_height(x, z):
        if z == 0:  # under the road: below its blocks, or the ravine under a gap
            b = road(x)
            h = land.near(x, 2.05)
            return min(h, b - 0.3) if b is not None else min(h, land.near(x, 3.3))
        return land.height(x, z)

    colours = dict(color=look.land, color_alt=look.land_alt, cliff=look.cliff, texture=look.land_texture)
    if look.peak_above < 1e4:
        colours.update(peak=look.peak, peak_above=r(prof.lowest + look.peak_above))
    out = [patch(x0, ROW_STEP, n, near_z, near_height, **colours)]

    hx0 = math.floor((prof.x0 - 160) / HILL_STEP) * HILL_STEP
    hn = int((prof.x1 + 160 - hx0) / HILL_STEP) + 1
    hill_z = [12, 18, 25, 34, 45, 58, 74, 92]
    if look.back != "water":
        out.append(patch(hx0, HILL_STEP, hn, hill_z, lambda x, z: land.height(x, z) - (0.25 if z < 13 else 0),
                         **colours))
    if look.mountains != "none":
        fx0 = math.floor((prof.x0 - 420) / FAR_STEP) * FAR_STEP
        fn = int((prof.x1 + 420 - fx0) / FAR_STEP) + 1
        far_z, base = land.far_rows()
        far_height = land.far_height
        far = dict(color=look.far, color_alt=look.far_alt, cliff=mix(look.far, (0, 0, 0), 0.15),
                   texture="strata" if look.mountains == "mesas" else "grain")
        if look.name in ("snow", "meadow", "forest"):
            far.update(peak=look.peak, peak_above=r(base + look.mountain_height * 0.62))
        out.append(patch(fx0, FAR_STEP, fn, far_z, lambda x, z: far_height(x, z), **far))
    if look.lava:  # a river of lava winding through the land behind
        rz = [14.0, 15.5, 17.0, 18.5]
        out.append(patch(hx0, HILL_STEP, hn, rz,
                         lambda x, z: land.height(x, z) + (0.45 if z in (rz[1], rz[2]) else -0.8),
                         color=(1.0, 0.45, 0.08), color_alt=(1.0, 0.7, 0.2), cliff=(0.9, 0.3, 0.05), glow=True))
    return out


# ----------------------------------------------------------------------------------------------- placing
class Rand:
    """A stable stream of numbers for one level and purpose."""

    def __init__(self, *key):
        self.k = 0
        self.seed = sum((i + 1) * (hash01(len(str(v)), sum(map(ord, str(v))), 7) * 1e6) for i, v in enumerate(key))
        self.seed = int(self.seed) & 0xFFFF

    def __call__(self, lo: float = 0.0, hi: float = 1.0) -> float:
        self.k += 1
        return lo + (hi - lo) * hash01(self.k, self.k * 31 + 7, self.seed)

    def pick(self, weighted: list):
        total = sum(w for w, *_ in weighted)
        t = self(0, total)
        for entry in weighted:
            t -= entry[0]
            if t <= 0:
                return entry[1:]
        return weighted[-1][1:]


def footprint(parts: list) -> tuple:
    """The model's reach along -Z and +Z from its foot, unturned, and its height."""
    zmin, zmax, top = 0.0, 0.0, 0.0
    for p in parts:
        (x, y, z), (sx, sy, sz) = p["position"], p["size"]
        corner = math.sqrt(sx * sx + sy * sy + sz * sz) / 2
        h = corner if p.get("rotation") else sz / 2
        zmin, zmax = min(zmin, z - h - 0.1), max(zmax, z + h + 0.1)
        top = max(top, y + (corner if p.get("rotation") else sy / 2))
    return zmin, zmax, top


@dataclass
class Band:
    near: float  # |z| of the band's near edge (negative: in front of the road)
    far: float
    every: float  # mean spacing along X
    kinds: list  # (weight, model, smallest scale, largest scale)
    turn: bool = True  # a random heading
    tints: list | None = None
    reach: float = 60.0  # how far past the track's ends it goes


class Dresser:
    def __init__(self, look: Look, land: Land, prof: Profile, seed: int):
        self.look, self.land, self.prof, self.seed = look, land, prof, seed
        self.pieces: list = []
        self.used: set = set()

    def put(self, model: str, x: float, y: float, z: float, yaw: float = 0.0, scale=1.0, tint=None):
        p = {"model": model, "position": [r2(x), r2(y), r2(z)]}
        if yaw:
            p["rotation"] = [0, round(yaw % 360), 0]
        s = scale if isinstance(scale, (list, tuple)) else (scale, scale, scale)
        if any(abs(v - 1) > 1e-3 for v in s):
            p["size"] = [r2(v) for v in s]
        if tint is not None:
            p["color"] = col(tint)
        self.pieces.append(p)
        self.used.add(model)

    def box(self, pos, size, colour, **extra):
        p = {"decor": True, "position": [r2(v) for v in pos], "size": [r2(v) for v in size], "color": col(colour)}
        p.update(extra)
        self.pieces.append(p)

    def band(self, b: Band, key: str):
        rnd = Rand(self.seed, key)
        front = b.near < 0
        x = self.prof.x0 - b.reach + rnd(0, b.every)
        while x < self.prof.x1 + b.reach:
            scale_kind = rnd.pick(b.kinds)
            model, lo, hi = scale_kind
            s = rnd(lo, hi)
            parts = MODELS[model]
            zmin, zmax, top = footprint(parts)
            reach, _ = model_extent(parts)
            yaw = rnd(0, 360) if b.turn else 0.0
            if b.turn:
                zmin, zmax = -reach, reach
            if front:
                s *= 0.75  # close to the camera, things look big
            near, far = abs(b.near), abs(b.far)
            t = rnd()
            if front:
                z = -(near + (far - near) * t) - zmax * s
                z = min(z, -CLEAR - zmax * s)
            else:
                z = near + (far - near) * t - zmin * s
                z = max(z, CLEAR - zmin * s)
            y = self.land.height(x, z) - 0.05
            ok = not (abs(z) < 16 and self.land.near_gap(x, 3.0 + reach * s))
            if front and ok:
                # Low in front: nothing reaches over the road's height by more than a metre.
                road = self.prof.low(x, 2.0 + reach * s)
                ok = road is not None and y + top * s <= road + 1.0
            if ok:
                tint = rnd.pick(b.tints)[0] if b.tints else None
                self.put(model, x, y, z, yaw, s, tint)
            x += b.every * rnd(0.55, 1.45)


def buildings(d: Dresser, night: bool):
    """Blocks of buildings behind the road, the farther the taller, and a skyline past them."""
    land, prof = d.land, d.prof
    walls = [(0.82, 0.78, 0.7), (0.7, 0.72, 0.76), (0.62, 0.66, 0.74), (0.75, 0.5, 0.4), (0.88, 0.86, 0.82),
             (0.55, 0.6, 0.68)]
    if night:
        walls = [(1.0, 1.0, 1.0), (0.9, 0.95, 1.0), (1.0, 0.95, 0.9)]
    # Low near the road, so the sky still shows over them; the skyline stands tall far off.
    for k, (z0, z1, hmin, hmax, gap) in enumerate(((15, 24, 5, 13, 3.0), (32, 46, 12, 30, 3.0),
                                                   (75, 120, 30, 75, 6.0))):
        rnd = Rand(d.seed, "blocks", k)
        x = prof.x0 - 90 - rnd(0, 10)
        while x < prof.x1 + 90 + k * 60:
            w = rnd(9, 18) * (1 + k * 0.8)
            depth = rnd(8, 14)
            h = rnd(hmin, hmax)
            z = rnd(z0, z1) + depth / 2
            cx = x + w / 2
            y = land.height(cx, z - depth / 2) - 0.1
            wall = walls[int(rnd(0, len(walls) - 0.01))]
            extra = {"texture": "lit_windows", "glow": True} if night else {"texture": "windows"}
            d.box((cx, y + h / 2, z), (w, h, depth), wall, **extra)
            if k < 2 and rnd() < 0.3:
                d.box((cx + rnd(-w / 4, w / 4), y + h + 1.6, z + rnd(-2, 2)), (2.2, 2.0, 2.2),
                      (0.45, 0.4, 0.38) if not night else (0.08, 0.08, 0.1), shape="cylinder")
            if night and rnd() < 0.3:
                neon = [(1.0, 0.2, 0.7), (0.2, 0.9, 1.0), (0.6, 1.0, 0.3), (1.0, 0.7, 0.1)][int(rnd(0, 3.99))]
                sign(d, cx + rnd(-w / 3, w / 3), y + h * rnd(0.45, 0.8), z - depth / 2 - 0.15, rnd(3, 6), neon)
            if k < 2 and rnd() < 0.2:  # an antenna, lit at its tip
                d.box((cx, y + h + 3.5, z), (0.12, 6.0, 0.12), (0.3, 0.3, 0.32), shape="cylinder")
                d.box((cx, y + h + 6.6, z), (0.35, 0.35, 0.35), (1.0, 0.15, 0.1), shape="sphere", glow=True)
            x += w + rnd(0.5, gap)


def sign(d: Dresser, x: float, y: float, z: float, w: float, neon):
    """A neon sign on a wall: a dark board framed by a lit tube, with lit strokes like letters on it (a
    bare glowing slab read as a placeholder)."""
    d.box((x, y, z + 0.05), (w + 0.3, 1.3, 0.12), (0.06, 0.06, 0.08))
    t = 0.09
    for dy in (-0.55, 0.55):
        d.box((x, y + dy, z - 0.05), (w + 0.1, t, t), neon, glow=True)
    for dx in (-w / 2, w / 2):
        d.box((x + dx, y, z - 0.05), (t, 1.1 + t, t), neon, glow=True)
    letters = max(2, int(w / 0.9))
    step = (w - 0.6) / letters
    for k in range(letters):
        lx = x - w / 2 + 0.3 + step * (k + 0.5)
        tall = 0.55 if k % 3 else 0.7
        d.box((lx, y - 0.05, z - 0.05), (0.1, tall, 0.08), (1.0, 0.95, 0.9), glow=True)
        d.box((lx + step * 0.22, y + tall / 2 - 0.08, z - 0.05), (step * 0.45, 0.08, 0.08),
              (1.0, 0.95, 0.9), glow=True)


def containers(d: Dresser):
    """Stacks of containers on the quay, a few cranes over them, sheds past them and ships out at sea."""
    land, prof = d.land, d.prof
    paints = [(0.8, 0.25, 0.15), (0.15, 0.4, 0.7), (0.2, 0.55, 0.3), (0.9, 0.6, 0.1), (0.6, 0.6, 0.62),
              (0.55, 0.2, 0.4), (0.9, 0.9, 0.88)]
    rnd = Rand(d.seed, "stacks")
    for z0 in (6.5, 10.0, 28.0, 31.5):
        x = prof.x0 - 60 + rnd(0, 8)
        while x < prof.x1 + 60:
            run = int(rnd(1, 4.99))
            for k in range(run):
                cx = x + k * 6.3
                y = land.height(cx, z0) - 0.02
                for level in range(int(rnd(1, 3.99 if z0 > 8 else 2.6))):
                    d.put("container", cx + rnd(-0.15, 0.15), y + level * 2.6, z0 + rnd(-0.1, 0.1), 0, 1.0,
                          paints[int(rnd(0, len(paints) - 0.01))])
            x += run * 6.3 + rnd(3, 12)
    x = prof.x0 + rnd(0, 20)
    while x < prof.x1 + 40:
        d.put("crane" if rnd() < 0.6 else "crane_red", x, land.height(x, 22.0), 22.0)
        x += rnd(45, 80)
    x = prof.x0 - 80
    while x < prof.x1 + 80:  # sheds at the back of the quay
        w, h = rnd(18, 30), rnd(7, 11)
        y = land.height(x + w / 2, 36)
        d.box((x + w / 2, y + h / 2, 40), (w, h, 10), [(0.62, 0.64, 0.66), (0.7, 0.55, 0.4), (0.5, 0.56, 0.62)][
            int(rnd(0, 2.99))], texture="ribs")
        d.box((x + w / 2, y + h + 0.25, 40), (w + 0.6, 0.5, 10.6), (0.3, 0.32, 0.35))
        x += w + rnd(2, 10)
    x = prof.x0 - 60
    while x < prof.x1 + 100:
        d.put("ship" if rnd() < 0.5 else "ship_red", x, land.sea - 0.6, rnd(80, 150), 180 if rnd() < 0.5 else 0,
              rnd(1.0, 1.6))
        x += rnd(70, 130)


def factory(d: Dresser):
    """Sheds with saw-tooth roofs, chimneys, tanks and power lines behind the road."""
    land, prof = d.land, d.prof
    rnd = Rand(d.seed, "factory")
    bricks = [(0.62, 0.3, 0.22), (0.55, 0.35, 0.28), (0.7, 0.66, 0.6)]
    x = prof.x0 - 80
    while x < prof.x1 + 80:
        w, h, depth = rnd(16, 28), rnd(6, 10), rnd(10, 16)
        z = rnd(16, 24) + depth / 2
        y = land.height(x + w / 2, z - depth / 2) - 0.1
        d.box((x + w / 2, y + h / 2, z), (w, h, depth), bricks[int(rnd(0, 2.99))], texture="bricks")
        teeth = max(2, int(w / 4))
        for k in range(teeth):  # saw-tooth roof lights face the camera
            d.box((x + (k + 0.5) * w / teeth, y + h + 0.9, z), (1.8, w / teeth, depth), (0.4, 0.42, 0.45),
                  shape="wedge", rotation=[0, -90, 0])
        if rnd() < 0.6:
            d.put("chimney", x + rnd(2, w - 2), y, z + depth / 2 + 2.0, 0, rnd(0.8, 1.2))
        x += w + rnd(3, 14)
    x = prof.x0 - 40 + rnd(0, 20)
    while x < prof.x1 + 40:
        d.put("tank", x, land.height(x, 15.0), 15.0, 0, rnd(0.8, 1.1))
        x += rnd(30, 60)
    x = prof.x0 - 120
    while x < prof.x1 + 120:
        d.put("pylon", x, land.height(x, 48), 48)
        x += 55


def atmosphere(look: Look) -> dict:
    a = {"sky": look.sky, "ambient": col(look.ambient), "fog": look.fog, "sun": look.sun}
    if look.fill:
        a["fill"] = look.fill
    return a


PLANS = {
    "meadow": [Band(4.6, 11, 7, [(5, "tree", 0.8, 1.25), (2, "tree_light", 0.8, 1.2), (3, "bush", 0.8, 1.3),
                                 (1, "rock", 0.6, 1.0)]),
               Band(12, 40, 11, [(4, "tree", 1.0, 1.5), (3, "tree_dark", 1.0, 1.6), (1, "house", 0.9, 1.1),
                                 (1, "barn", 1.0, 1.2)], reach=110),
               Band(-4.3, -5.8, 3.0, [(3, "flowers", 0.8, 1.2), (4, "grass", 0.7, 1.2), (1, "fence", 0.8, 0.8),
                                      (1, "rock", 0.4, 0.7), (1, "bush", 0.5, 0.7), (2, "pebbles", 0.8, 1.2)],
                    turn=False)],
    "autumn": [Band(4.6, 11, 7, [(3, "tree_orange", 0.8, 1.25), (2, "tree_red", 0.8, 1.2),
                                 (2, "tree_yellow", 0.8, 1.2), (2, "bush_autumn", 0.8, 1.2), (1, "haybale", 0.9, 1.1)]),
               Band(12, 40, 11, [(3, "tree_orange", 1.0, 1.5), (2, "tree_red", 1.0, 1.5), (2, "tree_yellow", 1, 1.5),
                                 (1, "barn", 1.0, 1.2), (1, "haybale", 1.0, 1.2)], reach=110),
               Band(-4.3, -5.8, 2.6, [(2, "pumpkin", 0.7, 1.0), (4, "leaves", 0.8, 1.3), (1, "fence", 0.8, 0.8),
                                      (1, "bush_autumn", 0.5, 0.7), (2, "pebbles", 0.8, 1.2), (3, "grass_dry", 0.8, 1.3)],
                    turn=False)],
    "forest": [Band(4.6, 11, 3.2, [(5, "pine", 0.9, 1.4), (4, "pine_dark", 0.9, 1.5), (1, "rock", 0.6, 1.1),
                                   (1, "log", 0.8, 1.0)]),
               Band(12, 45, 5, [(4, "pine", 1.1, 1.9), (4, "pine_dark", 1.1, 2.0), (1, "cabin", 0.9, 1.1)], reach=110),
               Band(-4.3, -5.8, 3.0, [(3, "fern", 0.6, 1.0), (3, "mushroom", 0.8, 1.5), (2, "rock", 0.4, 0.7),
                                      (1, "log", 0.6, 0.7), (2, "grass", 0.8, 1.3), (2, "pebbles", 0.8, 1.2)])],
    "snow": [Band(4.6, 11, 5, [(6, "pine_snow", 0.9, 1.4), (2, "snowman", 0.9, 1.1), (2, "ice", 0.7, 1.2)]),
             Band(12, 45, 7, [(6, "pine_snow", 1.1, 1.9), (1, "cabin", 0.9, 1.1), (1, "ice", 1.2, 2.0)], reach=110),
             Band(-4.3, -5.8, 4, [(3, "ice", 0.35, 0.6), (2, "rock", 0.35, 0.6), (1, "pine_snow", 0.3, 0.35)])],
    "desert": [Band(4.6, 12, 8, [(5, "cactus", 0.8, 1.3), (2, "barrel_cactus", 0.9, 1.4), (2, "sandstone", 0.7, 1.3),
                                 (1, "dead_tree", 0.7, 1.0)]),
               Band(13, 45, 12, [(3, "cactus", 1.0, 1.6), (2, "sandstone", 1.2, 2.4)], reach=110),
               Band(-4.3, -5.8, 3.5, [(2, "barrel_cactus", 0.45, 0.7), (2, "sandstone", 0.3, 0.5), (3, "pebbles", 0.8, 1.4)])],
    "canyon": [Band(4.6, 12, 8, [(4, "boulder", 0.6, 1.1), (2, "rock", 0.8, 1.4), (1, "cactus", 0.8, 1.1),
                                 (1, "dead_tree", 0.7, 1.0)]),
               Band(13, 45, 12, [(4, "boulder", 1.2, 2.4), (1, "dead_tree", 1.0, 1.3)], reach=110),
               Band(-4.3, -5.8, 3.5, [(3, "sandstone", 0.4, 0.7), (1, "barrel_cactus", 0.6, 0.8), (3, "pebbles", 0.8, 1.4)])],
    "volcano": [Band(4.6, 12, 6, [(4, "lava_rock", 0.7, 1.4), (2, "dead_tree", 0.8, 1.2), (1, "rock", 0.8, 1.2)]),
                Band(20, 45, 10, [(3, "lava_rock", 1.4, 2.5), (2, "dead_tree", 1.1, 1.5)], reach=110),
                Band(-4.3, -5.8, 3.5, [(3, "lava_rock", 0.35, 0.6), (2, "pebbles", 0.8, 1.2)])],
    "beach": [Band(5.0, 11, 7, [(5, "palm", 0.9, 1.3), (2, "umbrella", 0.9, 1.1), (2, "umbrella_blue", 0.9, 1.1),
                                (1, "umbrella_yellow", 0.9, 1.1)]),
              Band(-4.3, -5.8, 5, [(2, "sandcastle", 0.7, 1.0), (2, "rock", 0.35, 0.55), (1, "grass", 0.8, 1.2)])],
    "city": [Band(5.0, 5.2, 16, [(1, "street_light", 1, 1)], turn=False),
             Band(-4.3, -6.5, 6, [(3, "bench", 0.9, 1.0), (3, "hydrant", 1, 1), (3, "traffic_cone", 1, 1.2),
                                  (2, "bush", 0.5, 0.7)], turn=False)],
    "night": [Band(5.0, 5.2, 14, [(1, "lamp_post", 1, 1)], turn=False),
              Band(-4.3, -6.5, 7, [(3, "bench", 0.9, 1.0), (3, "hydrant", 1, 1), (3, "traffic_cone", 1, 1.2)],
                   turn=False)],
    "docks": [Band(-4.3, -4.4, 7, [(1, "bollard", 1, 1)], turn=False)],
    "factory": [Band(5.0, 7.5, 8, [(3, "crate", 0.8, 1.3), (3, "barrel", 1, 1), (1, "pylon", 0.3, 0.3)]),
                Band(-4.3, -6.5, 5.5, [(3, "crate", 0.6, 0.9), (3, "barrel", 0.9, 1.0), (2, "traffic_cone", 1, 1)])],
}


def light_pools(d: Dresser, colour):
    """The glow each street light throws on the ground under it."""
    for p in list(d.pieces):
        if p.get("model") not in ("street_light", "lamp_post"):
            continue
        x, y, z = p["position"]
        for k, (w, a) in enumerate(((3.4, 0.16), (2.0, 0.2))):
            at = z - 0.8
            d.box((x, y + 0.04 + k * 0.01, at), (w, 0.02, w), (*colour, a), shape="cylinder", glow=True)


def extras(d: Dresser):
    """What a look has besides its bands: buildings, harbours, sea, lava and such."""
    look, land, prof = d.look, d.land, d.prof
    x0, x1 = prof.x0 - 450, prof.x1 + 450
    if look.name == "night":
        light_pools(d, (0.7, 0.9, 1.0))
    if look.name in ("city", "night"):
        buildings(d, look.name == "night")
    if look.name == "docks":
        containers(d)
    if look.name == "factory":
        factory(d)
    if look.water:
        sides = {"front": [(-60, -2.2)], "back": [(15.0, 520.0)]}
        spans = sides[look.water_side] + ([(46, 520)] if look.name == "docks" else [])
        for z0, z1 in spans:
            d.box(((x0 + x1) / 2, land.sea - 0.1, (z0 + z1) / 2), (x1 - x0, 0.2, z1 - z0), look.water,
                  texture="waves")
    for g0, g1 in land.gaps:  # the channel at the bottom of each gap, across the land
        top = prof.edge_height((g0 + g1) / 2) - 3.0
        if look.water or look.lava:
            colour = look.water if look.water else (1.0, 0.42, 0.06)
            extra = {"texture": "waves"} if look.water else {"glow": True}
            for z0, z1 in ((-16, -3.05), (3.05, 14)):
                d.box(((g0 + g1) / 2, top - 0.1, (z0 + z1) / 2), (g1 - g0 + 6, 0.2, z1 - z0), colour, **extra)
    if look.name == "beach":
        rnd = Rand(d.seed, "boats")
        x = prof.x0 - 100
        while x < prof.x1 + 150:
            d.put("boat", x, land.sea - 0.3, rnd(40, 120), rnd(0, 360), rnd(0.9, 1.4))
            x += rnd(40, 90)
        d.put("lighthouse", prof.x1 * 0.6 + 40, land.sea + 2.0, 230, 0, 1.6)
        d.box((prof.x1 * 0.6 + 40, land.sea, 230), (24, 6, 18), (0.4, 0.38, 0.35), shape="rock")
    if look.lava:  # the volcano's crater glows, and smoke hangs over it
        mid = (prof.x0 + prof.x1) / 2 + 60
        x = mid - 215 * 0.7
        x = round(x / FAR_STEP) * FAR_STEP
        top = land.far_height(x, 215)
        d.box((x, top - 0.5, 215), (26, 5, 22), (1.0, 0.5, 0.12), shape="sphere", glow=True)
        for k in range(4):
            d.box((x + 8 + k * 9, top + 12 + k * 7, 220 + k * 4), (24 + k * 8, 12 + k * 3, 20), (0.3, 0.26, 0.26, 0.45 - k * 0.08),
                  shape="sphere")


def style_track(pieces: list, look: Look, restyle: bool):
    """Patterns on the track's pieces by what they are; a hand-made level takes the look's colours too."""
    theme = THEMES[look.name]
    for p in pieces:
        name = p.get("name", "")
        shape = p.get("shape", "box")
        if p.get("trigger"):
            if look.lava and p.get("tag") == "Floor" and "color" in p:
                p["glow"] = True  # pools and pits of lava
            elif look.water and name.startswith("Pool"):
                p["texture"] = "waves"
            continue
        if p.get("plank") or name.startswith(("Plank", "SeeSaw", "Bridge", "Board", "Crate")):
            p["texture"] = "planks"
            if restyle and "color" not in p:
                p["color"] = col(theme.plank)
            continue
        if name.startswith(("Container", "Stack")):
            p["texture"] = "ribs"
            continue
        if name.startswith(("Saw", "Spike", "Flag", "Pivot", "Banner", "Gate")):
            continue
        wall = "Wall" in name
        if shape == "wedge" or name.startswith(("Curve", "Loop", "Launcher", "Kicker", "Ramp", "Bump")):
            p["texture"] = look.ramp_texture
            if restyle:
                p["color"] = col(theme.ramp)
        elif wall:
            p["texture"] = look.wall_texture
            if restyle:
                p["color"] = col(theme.earth)
        elif shape == "box":
            size = p.get("size", [1, 1, 1])
            tall = size[1] > 4
            p["texture"] = ("windows" if tall and look.name in ("city", "night") else look.ground_texture)
            if restyle and not p.get("animation"):
                p["color"] = col(theme.road)


def dress(doc: dict, look_name: str, seed: int, restyle: bool = False) -> dict:
    """`doc` with the scenery of look `look_name`: land, decor and sky; its track pieces patterned (and, with
    `restyle`, coloured by the look)."""
    look = LOOKS[look_name]
    pieces = [p for p in doc["pieces"] if not p.get("decor") and "model" not in p]
    style_track(pieces, look, restyle)
    prof = Profile(pieces)
    land = Land(look, prof, seed)
    d = Dresser(look, land, prof, seed)
    for k, b in enumerate(PLANS.get(look_name, [])):
        d.band(b, f"band{k}")
    extras(d)
    out = {k: v for k, v in doc.items() if k not in ("atmosphere", "models", "terrain", "pieces")}
    out["atmosphere"] = atmosphere(look)
    out["models"] = {name: MODELS[name] for name in sorted(d.used)}
    out["terrain"] = terrain(look, land, prof)
    out["pieces"] = pieces + d.pieces
    # Coins, fuel and the rest after the pieces, as before.
    for k in ("coins", "fuel", "checkpoints", "parking"):
        if k in out:
            out[k] = out.pop(k)
    return out
