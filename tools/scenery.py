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
from dataclasses import dataclass

from levelkit import THEMES, r
from scenery_looks import LOOKS, Look, sun
from scenery_maths import col, fbm1, hash01, mix, noise1, noise2, r2, smoothstep
from scenery_models import (
    MODELS,
    cactus,
    chimney,
    crane,
    dead_tree,
    house,
    lighthouse,
    model_extent,
    palm,
    pine,
    pylon,
    ship,
    snowman,
    street_light,
    tank,
    tree,
    umbrella,
)

CLEAR = 4.0  # decor keeps this far from the road's centre line, above ground
ROW_STEP = 2.0  # metres between the near land's columns
HILL_STEP = 4.0
FAR_STEP = 8.0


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
