"""A kit for laying out a level's track along +X and writing it as a level file.

A Track keeps a cursor: the x where the track ends so far and the height of its surface there. Each segment
method adds the pieces for the next stretch (the ground under it, ramps, gaps with their "FallOut"/"FallIn"
pair, hazards, moving parts) and moves the cursor on. to_json() gives the level file's object and dump()
its text; tools/scenery.py dresses it with land, decor and sky.

Units are metres and degrees. The bike rides the plane z = 0 toward +X; the road is 4 m across and the
camera looks from -Z, so scenery stands behind the track at z > 4 (and only low things in front). What a starting bike (30 km/h, about
8.3 m/s on the flat) does, as measured by riding it (the autopilot scenario test):
  - off a kicker 5 long and 1 high it flies about 5 m before landing at the approach height; 4.5 m gaps
    are safe down to 28 km/h, 5 m wants a 1.2 m kicker. Down a 3-4 m hill first it reaches 35-39 km/h
    and a 1.2 m kicker clears 6-6.5 m;
  - spikes, lava and saws after a kicker must end where the rear wheel is still in the air: 2 m of spikes
    after a 1 m kicker, 2.5 m after 1.2 m, a saw of radius 0.6 1.5 m past the lip;
  - steps up of more than 0.25 m stop it; 0.1-0.15 m steps shake it; steps down of any size are fine;
    humps steeper than 0.35 m over 4 m throw it over the bars;
  - falling planks must be short (0.9 m): the rear wheel crosses a plank 0.2 s after the front, when it
    starts to drop;
  - a full loop of radius 2.5-3 is ridden from the flat;
  - the rider is thrown by a landing more than 40 degrees off the ground's angle or faster than 8 m/s into
    it (a fall of 3.3 m onto the flat). Off a kicker 1.5 high over 4 m a bike on the throttle alone dives
    nose first; in the air an unsteered bike holds its angle, so a kicker onto a slope of 36 degrees (a
    jump_down) throws a rider who does not lean forward, while one who turns the bike to the slope lands
    within 15 degrees of it;
  - down a hill the bike runs on to 1.5 times its top speed; a cliff with a 10 m landing slope 5 m deep
    catches it up to about 36 km/h (the autopilot brakes to 31) and throws it, landing past the foot, from
    the 45 km/h a 5 m hill gives a bike let run.
"""
from __future__ import annotations

import json
import math
import zlib
from dataclasses import dataclass, field

ROAD_WIDTH = 4.0
FLOOR_DEPTH = 12.0  # the crash floor lies this far under the lowest surface
GRAVITY = 9.81


def r(v: float) -> float:
    v = round(v, 3) + 0.0
    return int(v) if v == int(v) else v


def vec(*v: float) -> list[float]:
    return [r(c) for c in v]


def tidy(obj):
    """Numbers rounded to the millimetre, whole ones without a fraction, all the way down."""
    if isinstance(obj, float):
        return r(obj)
    if isinstance(obj, list):
        return [tidy(v) for v in obj]
    if isinstance(obj, dict):
        return {k: tidy(v) for k, v in obj.items()}
    return obj


def spread(seed, k: int) -> int:
    """A stable small number from `seed` (0..k-1), so the scenery is the same every time it is generated."""
    return zlib.crc32(repr(seed).encode()) % k


@dataclass
class Theme:
    road: tuple  # the riding surface
    road_alt: tuple  # every other ground block, so long stretches read as segments
    ramp: tuple
    earth: tuple  # walls
    prop: tuple  # containers and gates
    prop_alt: tuple
    scenery: str  # what tools/scenery.py stands around the track (see its LOOKS)
    hazard: tuple = (0.85, 0.1, 0.1, 1)
    plank: tuple = (0.55, 0.36, 0.2, 1)
    crate: tuple = (0.62, 0.45, 0.25, 1)
    pool: tuple | None = None  # what fills the gaps (water, lava): touching it crashes


THEMES = {
    "meadow": Theme((0.35, 0.55, 0.25, 1), (0.3, 0.5, 0.22, 1), (0.55, 0.45, 0.3, 1), (0.45, 0.33, 0.2, 1),
                    (0.2, 0.45, 0.18, 1), (0.45, 0.3, 0.18, 1), "trees"),
    "desert": Theme((0.85, 0.7, 0.45, 1), (0.8, 0.64, 0.4, 1), (0.75, 0.5, 0.3, 1), (0.7, 0.45, 0.28, 1),
                    (0.35, 0.6, 0.3, 1), (0.7, 0.55, 0.35, 1), "cacti"),
    "snow": Theme((0.92, 0.95, 1.0, 1), (0.85, 0.9, 0.97, 1), (0.6, 0.75, 0.9, 1), (0.55, 0.6, 0.7, 1),
                  (0.15, 0.35, 0.25, 1), (0.8, 0.85, 0.95, 1), "pines", plank=(0.5, 0.4, 0.3, 1)),
    "city": Theme((0.25, 0.25, 0.28, 1), (0.3, 0.3, 0.33, 1), (0.9, 0.75, 0.1, 1), (0.4, 0.4, 0.45, 1),
                  (0.3, 0.5, 0.8, 1), (0.85, 0.3, 0.5, 1), "towers"),
    "canyon": Theme((0.7, 0.35, 0.2, 1), (0.62, 0.3, 0.18, 1), (0.8, 0.5, 0.3, 1), (0.5, 0.25, 0.15, 1),
                    (0.6, 0.3, 0.2, 1), (0.75, 0.45, 0.3, 1), "rocks"),
    "docks": Theme((0.45, 0.47, 0.5, 1), (0.4, 0.42, 0.45, 1), (0.2, 0.45, 0.7, 1), (0.3, 0.32, 0.35, 1),
                   (0.75, 0.3, 0.15, 1), (0.15, 0.45, 0.6, 1), "containers",
                   pool=(0.1, 0.3, 0.45, 0.85)),
    "forest": Theme((0.3, 0.42, 0.2, 1), (0.27, 0.38, 0.18, 1), (0.5, 0.38, 0.25, 1), (0.35, 0.25, 0.15, 1),
                    (0.12, 0.35, 0.15, 1), (0.4, 0.28, 0.15, 1), "pines"),
    "volcano": Theme((0.2, 0.18, 0.18, 1), (0.25, 0.2, 0.2, 1), (0.45, 0.3, 0.25, 1), (0.15, 0.12, 0.12, 1),
                     (0.35, 0.3, 0.3, 1), (0.5, 0.2, 0.1, 1), "rocks", hazard=(1.0, 0.35, 0.0, 1),
                     pool=(1.0, 0.35, 0.0, 1)),
    "beach": Theme((0.95, 0.88, 0.65, 1), (0.9, 0.83, 0.6, 1), (0.3, 0.65, 0.75, 1), (0.75, 0.65, 0.45, 1),
                   (0.25, 0.6, 0.3, 1), (0.55, 0.4, 0.25, 1), "palms",
                   pool=(0.15, 0.45, 0.8, 0.85)),
    "factory": Theme((0.5, 0.45, 0.35, 1), (0.45, 0.4, 0.32, 1), (0.9, 0.55, 0.1, 1), (0.35, 0.33, 0.3, 1),
                     (0.55, 0.55, 0.6, 1), (0.8, 0.2, 0.15, 1), "pylons"),
    # Props read as painted steel under street lights, not as bare pink slabs.
    "night": Theme((0.12, 0.12, 0.2, 1), (0.16, 0.14, 0.25, 1), (0.1, 0.8, 0.9, 1), (0.08, 0.08, 0.14, 1),
                   (0.72, 0.28, 0.22, 1), (0.2, 0.9, 0.5, 1), "towers"),
    "autumn": Theme((0.55, 0.45, 0.2, 1), (0.5, 0.4, 0.18, 1), (0.6, 0.3, 0.15, 1), (0.4, 0.28, 0.15, 1),
                    (0.85, 0.45, 0.1, 1), (0.4, 0.25, 0.12, 1), "trees"),
}


@dataclass
class Track:
    level: int
    objective: str
    theme: Theme
    coin_target: tuple | None = None  # coin levels: (text shown, coins that win)
    x: float = -6.0  # where the track ends so far
    y: float = 0.0  # the surface height there
    bottom: float = -2.0  # ground reaches down to here (or 1 m under its surface, if lower)
    pieces: list = field(default_factory=list)
    coins: list = field(default_factory=list)
    fuel: list = field(default_factory=list)
    checkpoints: list = field(default_factory=list)
    parking: list = field(default_factory=list)
    _count: dict = field(default_factory=dict)
    _block: int = 0
    _after_gap: bool = False
    _lowest: float = 0.0

    # ------------------------------------------------------------------ pieces
    def name(self, base: str) -> str:
        n = self._count.get(base, 0) + 1
        self._count[base] = n
        return f"{base}{n}"

    def add(self, shape: str, name: str, pos, size, rot=None, color=None, **extra) -> dict:
        p = {"name": self.name(name), "shape": shape, "position": vec(*pos)}
        if rot and any(rot):
            p["rotation"] = vec(*rot)
        p["size"] = vec(*size)
        if color is not None:
            p["color"] = [r(c) for c in color]
        p.update(extra)
        self.pieces.append(p)
        return p

    def ground(self, x0: float, x1: float, top: float, tag: str | None = None) -> dict:
        """A block of ground from x0 to x1 with its surface at `top`. The first block after a gap brings
        the rider back onto the track ("FallIn")."""
        bottom = min(self.bottom, top - 1.0)
        extra = {}
        if tag:
            extra["tag"] = tag
        elif self._after_gap:
            extra["tag"] = "FallIn"
        self._after_gap = False
        self._lowest = min(self._lowest, top)
        self._block += 1
        colour = self.theme.road if self._block % 2 else self.theme.road_alt
        return self.add("box", "Ground", ((x0 + x1) / 2, (top + bottom) / 2, 0),
                        (x1 - x0, top - bottom, ROAD_WIDTH), color=colour, **extra)

    def wedge(self, x0: float, length: float, rise: float, name: str = "Ramp", color=None, **extra) -> dict:
        """A wedge from x0 over `length`, rising by `rise` (falling when negative) from the surface."""
        h = abs(rise)
        base = self.y if rise > 0 else self.y + rise
        return self.add("wedge", name, (x0 + length / 2, base + h / 2, 0), (ROAD_WIDTH, h, length),
                        rot=(0, 90 if rise > 0 else -90, 0), color=color or self.theme.ramp, **extra)

    # ------------------------------------------------------------------ coins and pickups
    def coin_row(self, x0: float, x1: float, count: int, y0: float | None = None, y1: float | None = None):
        """`count` coins from x0 to x1, at y0..y1 (default: 0.9 over the current surface)."""
        if count <= 0:
            return
        a = self.y + 0.9 if y0 is None else y0
        b = a if y1 is None else y1
        if count == 1:
            self.coins.append(vec((x0 + x1) / 2, (a + b) / 2, 0))
        else:
            self.coins.append({"from": vec(x0, a, 0), "to": vec(x1, b, 0), "count": count})

    def coin_arc(self, count: int, speed: float = 8.0, angle: float = 0.0, spacing: float = 1.1,
                 start: float = 0.8):
        """Coins along the flight from the current lip at `speed` m/s and `angle` degrees, where the bike's
        frame passes (0.75 over its wheels' path), from `start` metres past the lip."""
        vx = speed * math.cos(math.radians(angle))
        vy = speed * math.sin(math.radians(angle))
        for k in range(count):
            d = start + k * spacing
            t = d / vx
            self.coins.append(vec(self.x + d, self.y + vy * t - GRAVITY / 2 * t * t + 0.75, 0))

    def can(self, dx: float = 0.0):
        """A fuel can `dx` past the cursor."""
        self.fuel.append(vec(self.x + dx, self.y + 0.9, 0))

    def checkpoint(self, dx: float = 0.0):
        self.checkpoints.append(vec(self.x + dx, self.y + 1.6, 0))

    # ------------------------------------------------------------------ segments
    def begin(self, length: float, coins: int = 0):
        """The start: a wall behind the start point and the first stretch of road (the bike starts at x 0)."""
        self.add("box", "StartWall", (self.x - 0.5, self.y + 2.0, 0), (1, 5, ROAD_WIDTH),
                 color=self.theme.earth)
        self.flat(length, coins)

    def flat(self, length: float, coins: int = 0):
        x0 = self.x
        self.ground(x0, x0 + length, self.y)
        # Nothing behind the start point: the bike never goes there.
        self.coin_row(max(x0 + 1.5, 2.0), x0 + length - 1.5, coins)
        self.x += length

    def slope(self, length: float, rise: float, coins: int = 0):
        """A straight ramp up or down by `rise`, on ground at its lower end."""
        x0, low = self.x, min(self.y, self.y + rise)
        self.ground(x0, x0 + length, low)
        self.wedge(x0, length, rise)
        if coins:
            m = rise / length
            self.coin_row(x0 + 1.0, x0 + length - 1.0, coins, self.y + 0.9 + m, self.y + rise + 0.9 - m)
        self.y += rise
        self.x += length

    def hill(self, up: float, top: float, down: float, height: float, coins: int = 0):
        """Up a ramp, along a flat top (with `coins` on it), down again."""
        self.slope(up, height)
        self.flat(top, coins)
        self.slope(down, -height)

    def kicker(self, length: float, height: float, name: str = "Kicker"):
        """A ramp that ends in the air: a gap should follow. Leaves the cursor on its lip."""
        x0 = self.x
        self.ground(x0, x0 + length, self.y)
        self.wedge(x0, length, height, name=name)
        self.y += height
        self.x += length

    def hop(self, length: float, height: float):
        """A kicker with the ground going on under it: after the lip the bike comes down to the approach
        height. Leaves the cursor at the lip, on the ground."""
        self.kicker(length, height)
        self.y -= height

    def curve(self, length: float, end_angle: float, segments: int = 6, start_angle: float = 0.0,
              thickness: float = 0.4):
        """A curved ramp from `start_angle` to `end_angle` over `length` as a chain of tilted slabs on
        ground at its lower end (a quarter pipe when it ends steep). Returns the rise."""
        angles = [math.radians(start_angle + (end_angle - start_angle) * (k + 0.5) / segments)
                  for k in range(segments)]
        seg = length / sum(math.cos(a) for a in angles)
        rise = seg * sum(math.sin(a) for a in angles)
        self.ground(self.x, self.x + length, min(self.y, self.y + rise))
        x, y = self.x, self.y
        for a in angles:
            # The slab's top face runs from (x, y) along the angle; its centre is half a thickness under it.
            cx = x + math.cos(a) * seg / 2 + math.sin(a) * thickness / 2
            cy = y + math.sin(a) * seg / 2 - math.cos(a) * thickness / 2
            self.add("box", "Curve", (cx, cy, 0), (seg + 0.06, thickness, ROAD_WIDTH),
                     rot=(0, 0, math.degrees(a)), color=self.theme.ramp)
            x += math.cos(a) * seg
            y += math.sin(a) * seg
        self.x, self.y = x, y
        return rise

    def gap(self, width: float, land: float | None = None):
        """A gap to jump: nothing under the track for `width`. Falling in shows the way-back arrow; the
        ground after it (at height `land`, default the current one) brings the rider back."""
        x0, y0 = self.x, self.y
        self.add("box", "FallOut", (x0 + 0.6, y0 - 3.0, 0), (1.0, 4.0, ROAD_WIDTH), tag="FallOut",
                 trigger=True)
        self.x += width
        if land is not None:
            self.y = land
        self.pool(x0, self.x, min(y0, self.y) - 3.0)
        self._after_gap = True

    def pool(self, x0: float, x1: float, top: float):
        """The theme's water or lava at the bottom of a gap: falling in crashes there."""
        if self.theme.pool is None:
            return
        self.add("box", "Pool", ((x0 + x1) / 2, top - 0.5, 0), (x1 - x0 + 0.2, 1.0, ROAD_WIDTH + 2),
                 tag="Floor",
                 trigger=True, color=self.theme.pool)

    def jump(self, ramp: float, height: float, width: float, land: float | None = None, coins: int = 0,
             speed: float = 8.0):
        """Kicker, gap and landing height in one; `coins` along the flight."""
        self.kicker(ramp, height)
        if coins:
            self.coin_arc(coins, speed, math.degrees(math.atan2(height, ramp)), spacing=width / (coins + 1),
                          start=width / (coins + 1))
        self.gap(width, self.y - height if land is None else land)

    def steps(self, count: int, rise: float, tread: float, coins: bool = False):
        """Stairs: `count` steps of `rise` (negative: down), each `tread` long."""
        for _ in range(count):
            self.y += rise
            self.ground(self.x, self.x + tread, self.y)
            if coins:
                self.coins.append(vec(self.x + tread / 2, self.y + 0.9, 0))
            self.x += tread

    def bumps(self, count: int, length: float = 3.0, height: float = 0.4, coins: bool = False):
        """Whoops: a row of small humps."""
        for _ in range(count):
            x0 = self.x
            self.ground(x0, x0 + length, self.y)
            self.wedge(x0, length / 2, height, name="Bump")
            self.wedge(x0 + length / 2, length / 2, -height, name="Bump")
            if coins:
                self.coins.append(vec(x0 + length / 2, self.y + height + 0.9, 0))
            self.x += length

    def planks(self, count: int, length: float = 0.9, spacing: float = 0.05):
        """A bridge of planks over a drop: each falls 0.2 s after it is touched, so it holds only a rider
        who keeps going."""
        x0 = self.x
        self.add("box", "FallOut", (x0 + 0.6, self.y - 3.0, 0), (1.0, 4.0, ROAD_WIDTH), tag="FallOut",
                 trigger=True)
        for k in range(count):
            self.add("box", "Plank", (x0 + k * (length + spacing) + length / 2, self.y - 0.15, 0),
                     (length, 0.3, ROAD_WIDTH - 0.6), color=self.theme.plank, plank=True)
        self.x = x0 + count * (length + spacing)
        self.pool(x0, self.x, self.y - 3.0)
        self._after_gap = True

    def seesaw(self, length: float = 8.0, tilt: float = 12.0, seconds: float = 0.8):
        """A see-saw over a drop: the board rises toward +X and tips the other way when the bike lands on
        it; its far end comes down level with the track after it. Missing it is a fall."""
        x0 = self.x
        self.add("box", "FallOut", (x0 + 0.6, self.y - 3.0, 0), (1.0, 4.0, ROAD_WIDTH), tag="FallOut",
                 trigger=True)
        th = 0.3
        t = math.radians(tilt)
        # Pivot in the middle, the near end resting on the track's surface.
        cx = x0 + length / 2
        cy = self.y + (length / 2) * math.sin(t) - th / 2 * math.cos(t)
        self.add("box", "SeeSaw", (cx, cy, 0), (length, th, ROAD_WIDTH - 0.4), rot=(0, 0, tilt),
                 color=self.theme.plank,
                 animation={"kind": "container_rotate", "turn": [0, 0, -2 * tilt], "seconds": seconds})
        self.add("box", "Pivot", (cx, self.y - 3.0, 2.1), (0.5, 6.0, 0.3), color=self.theme.earth)
        self.x += length
        self.pool(x0, self.x, self.y - 3.0)
        self._after_gap = True

    def gate(self, lead: float = 9.0, height: float = 3.0, seconds: float = 1.0):
        """A gate across the road, lifted when the bike rides onto the striped stretch of road before it."""
        x0 = self.x
        gate = self.add("box", "Gate", (x0 + lead, self.y + height / 2, 0), (0.5, height, ROAD_WIDTH),
                        color=self.theme.prop_alt)
        switch = self.ground(x0, x0 + lead - 1.0, self.y)
        switch["color"] = [0.95, 0.8, 0.1, 1]
        switch["animation"] = {"kind": "container_up", "target": gate["name"], "move": [0, height + 0.5, 0],
                               "seconds": seconds}
        self.ground(x0 + lead - 1.0, x0 + lead + 4, self.y)
        for z in (-2.4, 2.4):
            self.add("box", "GatePost", (x0 + lead, self.y + height / 2 + 0.5, z), (0.6, height + 1, 0.6),
                     color=self.theme.earth)
        self.x += lead + 4

    def drawbridge(self, width: float = 6.0, lead: float = 10.0, seconds: float = 0.7):
        """A gap with a bridge standing at its far side; a switch `lead` metres before the gap lowers it."""
        x0 = self.x
        self.ground(x0, x0 + lead, self.y)
        th = 0.3
        # Standing: the hinge at the far edge, the board above it. Lying: across the gap, flush with the road.
        bridge = self.add("box", "Bridge", (x0 + lead + width, self.y + width / 2, 0),
                          (th, width, ROAD_WIDTH - 0.4), color=self.theme.plank)
        self.add("box", "BridgeSwitch", (x0 + 1.0, self.y + 1.5, 0), (1.0, 3.0, ROAD_WIDTH), trigger=True,
                 animation={"kind": "ramp_down", "target": bridge["name"],
                            "move": [-width / 2, -width / 2 - th / 2, 0], "turn": [0, 0, 90],
                            "seconds": seconds})
        self.x += lead
        self.gap(width)

    def drop(self, width: float, depth: float):
        """Off a ledge across a gap onto ground `depth` lower."""
        self.gap(width, self.y - depth)

    def landing(self, length: float, angle: float):
        """A slope falling at `angle` degrees over `length` to ground at its foot: somewhere to come down on
        from a jump or a cliff."""
        depth = length * math.tan(math.radians(angle))
        self.ground(self.x, self.x + length, self.y - depth)
        self.wedge(self.x, length, -depth, name="Landing")
        self.y -= depth
        self.x += length

    def cliff(self, hill: float = 16.0, height: float = 5.0, shelf: float = 3.0, length: float = 10.0,
              depth: float = 5.0, step: float = 0.3):
        """Down a hill to a shelf at the edge of a cliff, and off it onto a landing slope `length` long that
        ends `depth` under the shelf. Ridden at a starting bike's pace (braking down the hill) the bike comes
        down on the slope; much faster it flies past its foot and lands too hard on the flat."""
        if hill > 0:
            self.slope(hill, -height)
        self.flat(shelf)
        self.y -= step
        self.landing(length, math.degrees(math.atan2(depth - step, length)))

    def jump_down(self, ramp: float = 4.0, height: float = 1.5, width: float = 2.0, length: float = 14.0,
                  angle: float = 36.0, coins: int = 0):
        """A kicker over a gap onto a steep landing slope: the bike leaves nose up and must be turned nose
        down in the air to meet the slope."""
        self.kicker(ramp, height)
        if coins:
            self.coin_arc(coins, 8.0, math.degrees(math.atan2(height, ramp)), spacing=width / coins,
                          start=width / (coins + 1))
        self.gap(width, self.y)
        self.landing(length, angle)

    def sinking(self, length: float = 10.0, height: float = 2.0, seconds: float = 1.2):
        """A container standing `height` above the road after it, sinking level with it when landed on."""
        x0 = self.x
        self.add("box", "Container", (x0 + length / 2, self.y - height / 2, 0),
                 (length, height, ROAD_WIDTH - 0.2), color=self.theme.prop, texture="ribs",
                 animation={"kind": "container_down", "move": [0, -height, 0], "seconds": seconds})
        self.ground(x0, x0 + length, self.y - height - 0.02)
        self.x += length
        self.y -= height

    def launcher(self, lead: float = 8.0, length: float = 4.0, tilt: float = 18.0, seconds: float = 3.0):
        """A flat plate that swings up into a kicker when the bike passes a switch `lead` metres before it,
        and lies down again. Leaves the cursor at the plate's far end."""
        x0 = self.x
        self.ground(x0, x0 + lead + length, self.y)
        plate = self.add("box", "Launcher", (x0 + lead + length / 2, self.y + 0.05, 0),
                         (length, 0.1, ROAD_WIDTH - 0.4), color=self.theme.ramp)
        self.add("box", "LauncherSwitch", (x0 + 0.5, self.y + 1.5, 0), (1.0, 3.0, ROAD_WIDTH), trigger=True,
                 animation={"kind": "ramp_reset", "target": plate["name"],
                            "move": [0, length / 2 * math.sin(math.radians(tilt)), 0], "turn": [0, 0, tilt],
                            "seconds": seconds})
        self.x += lead + length

    def loop(self, radius: float = 3.0, segments: int = 24, thickness: float = 0.4, slide: float = 9.0):
        """A full loop standing on the track, ridden anticlockwise from its bottom. In the plane a loop
        crosses itself, so its last quarter waits behind the track and slides in once the bike climbs the
        far side, and its first quarter slides away behind the track when the bike is over the top. Unseen
        switches the bike passes through start both: a wheel may skip a slab, but never a switch."""
        cx, cy = self.x, self.y + radius
        step = 360.0 / segments
        chord = 2 * radius * math.sin(math.radians(step) / 2) + 0.08
        quarter = segments // 4
        rising, falling = [], []
        for k in range(segments):
            phi = -90.0 + step * (k + 0.5)
            a = math.radians(phi)
            last = k >= segments - quarter
            # The riding face looks at the centre: the slab's up is turned toward it.
            at = (cx + (radius + thickness / 2) * math.cos(a), cy + (radius + thickness / 2) * math.sin(a),
                  slide if last else 0.0)
            slab = self.add("box", "Loop", at, (chord, thickness, ROAD_WIDTH), rot=(0, 0, phi + 90),
                            color=self.theme.ramp)
            if k < quarter:
                rising.append(slab)
            elif last:
                falling.append(slab)
        # Up the far side the bike's body fills the inside of the wall; over the top it hangs under it.
        for slabs, centre, size, move in (
                (falling, (cx + radius - 0.6, cy + 0.2, 0), (1.0, radius * 0.8, ROAD_WIDTH), -slide),
                (rising, (cx, cy + radius - 0.6, 0), (radius, 1.0, ROAD_WIDTH), slide)):
            for slab in slabs:
                self.add("box", "LoopSwitch", centre, size, trigger=True,
                         animation={"kind": "ramp_down", "target": slab["name"], "move": [0, 0, move],
                                    "seconds": 0.45})

    def logs(self, count: int, spacing: float = 3.0, tag: str = "Fuck"):
        """Boards lying across the road: small knocks to ride over. Tagged so that from level 7 the one that
        was hit turns red."""
        x0 = self.x
        self.ground(x0, x0 + count * spacing, self.y)
        for k in range(count):
            self.add("box", "Board", (x0 + spacing * (k + 0.5), self.y + 0.04, 0),
                     (0.4, 0.08, ROAD_WIDTH - 0.4), color=self.theme.crate, tag=tag)
        self.x += count * spacing

    def spikes(self, length: float, dx: float = 0.0):
        """A strip of spikes on the road `dx` past the cursor: touching it crashes. Leaves the cursor."""
        x0 = self.x + dx
        self.add("box", "Spikes", (x0 + length / 2, self.y + 0.2, 0), (length, 0.4, ROAD_WIDTH - 0.4),
                 color=self.theme.hazard, tag="levelFail", trigger=True)
        teeth = max(2, int(length / 0.6))
        for k in range(teeth):
            self.add("wedge", "Spike", (x0 + (k + 0.5) * length / teeth, self.y + 0.25, -2.2),
                     (0.3, 0.5, length / teeth), rot=(0, 90, 0), color=(0.75, 0.75, 0.8, 1))

    def lava(self, width: float, depth: float = 1.2):
        """A pit of lava across the track: falling in crashes. Jump it."""
        x0 = self.x
        self.ground(x0, x0 + width, self.y - depth)
        self.add("box", "Lava", (x0 + width / 2, self.y - depth + 0.3, 0), (width, 0.6, ROAD_WIDTH),
                 color=self.theme.hazard, tag="Floor", trigger=True)
        self.x += width
        self._after_gap = True

    def saw(self, dx: float = 0.0, radius: float = 0.6):
        """A saw blade half sunk into the road `dx` past the cursor: touching it crashes. Jump it."""
        self.add("cylinder", "Saw", (self.x + dx, self.y, 0), (2 * radius, 0.15, 2 * radius), rot=(90, 0, 0),
                 color=(0.8, 0.8, 0.85, 1), tag="levelFail", trigger=True)
        self.add("cylinder", "SawHub", (self.x + dx, self.y, -0.2), (0.5, 0.3, 0.5), rot=(90, 0, 0),
                 color=self.theme.hazard)

    def finish(self, run_out: float = 12.0):
        """The finish line, a stretch of road to stop on and a wall at its end."""
        x0 = self.x
        self.ground(x0, x0 + run_out, self.y)
        self.add("box", "Finish", (x0 + 2.0, self.y + 1.5, 0), (1.0, 3.0, ROAD_WIDTH), tag="levelComplete",
                 trigger=True, color=(1, 1, 1, 0.45))
        for z in (-2.3, 2.3):
            self.add("cylinder", "FlagPole", (x0 + 2.0, self.y + 2.0, z), (0.15, 4.0, 0.15),
                     color=(0.95, 0.95, 0.95, 1))
        self.add("box", "Banner", (x0 + 2.0, self.y + 3.8, 0), (0.3, 0.5, ROAD_WIDTH + 0.6),
                 color=(0.1, 0.1, 0.1, 1))
        self.x += run_out
        self.end_wall()

    def park(self, approach: float = 6.0, bay: float = 5.0):
        """A parking bay against a wall at the end: a full parking bar wins."""
        self.ground(self.x, self.x + approach + bay, self.y)
        self.parking.append({"position": vec(self.x + approach + bay / 2, self.y + 1.2, 0),
                             "size": vec(bay, 2.4, ROAD_WIDTH), "wins": True})
        self.x += approach + bay
        # The bike is stopped by the wall; from level 7 on the wall it hit shows red.
        self.end_wall(tag="Fuck")

    def end_wall(self, **extra):
        self.add("box", "EndWall", (self.x + 0.5, self.y + 2.0, 0), (1, 5, ROAD_WIDTH),
                 color=self.theme.earth, **extra)

    # ------------------------------------------------------------------ output
    def to_json(self) -> dict:
        start_x = -6.0
        width = self.x - start_x + 60
        pieces = list(self.pieces)
        pieces.append({"name": "Floor", "shape": "box", "tag": "Floor", "trigger": True,
                       "position": vec(start_x + width / 2 - 20, self._lowest - FLOOR_DEPTH, 0),
                       "size": vec(width, 2, 40)})
        doc = {"level": self.level, "objective": self.objective}
        if self.coin_target is not None:
            # Coin levels have their own start point: the same place the finish levels start from.
            doc["start"] = {"position": [0, 0.3, 0], "rotation": [0, 0, 0]}
            doc["coin_target"] = {"text": self.coin_target[0], "win": self.coin_target[1]}
        doc["pieces"] = pieces
        for key, value in (("coins", self.coins), ("fuel", self.fuel), ("checkpoints", self.checkpoints),
                           ("parking", self.parking)):
            if value:
                doc[key] = value
        return tidy(doc)

    @property
    def length(self) -> float:
        return self.x


WIDTH = 110


def item(obj, indent: int) -> list[str]:
    """One list entry as JSON, wrapped at the page width between its fields (and those of a nested object
    too long for a line)."""
    if not isinstance(obj, dict):
        return [" " * indent + json.dumps(obj, separators=(", ", ": "))]

    def text(v):
        return json.dumps(v, separators=(", ", ": "))
    tokens = []
    for k, v in obj.items():
        whole = json.dumps(k) + ": " + text(v)
        if isinstance(v, dict) and len(whole) > WIDTH - indent - 8:
            inner = [json.dumps(ik) + ": " + text(iv) for ik, iv in v.items()]
            inner[0] = json.dumps(k) + ": {" + inner[0]
            inner[-1] += "}"
            tokens.extend(inner)
        else:
            tokens.append(whole)
    lines, line = [], " " * indent + "{"
    for i, t in enumerate(tokens):
        t += ", " if i + 1 < len(tokens) else "}"
        # Room for the comma that follows the entry.
        if len(line) + len(t.rstrip()) > WIDTH - 1 and line.strip() != "{":
            lines.append(line.rstrip())
            line = " " * (indent + 1)
        line += t
    lines.append(line)
    return lines


def numbers(values: list, indent: int) -> list[str]:
    """A list of numbers as JSON, wrapped at the page width."""
    lines, line = [], " " * indent + "["
    for i, v in enumerate(values):
        t = json.dumps(v) + (", " if i + 1 < len(values) else "]")
        if len(line) + len(t.rstrip()) > WIDTH and line.strip() != "[":
            lines.append(line.rstrip())
            line = " " * (indent + 1)
        line += t
    lines.append(line)
    return lines


def patch_lines(patch: dict, indent: int) -> list[str]:
    """A height field: its fields on a line, then one row of heights after another."""
    head = {k: v for k, v in patch.items() if k != "heights"}
    lines = item(head, indent)
    lines[-1] = lines[-1][:-1] + ', "heights": ['
    rows = patch["heights"]
    for j, row in enumerate(rows):
        text = numbers(row, indent + 2)
        text[-1] += "," if j + 1 < len(rows) else "]}"
        lines.extend(text)
    return lines


def dump(doc: dict) -> str:
    """The level as JSON text: one piece, coin row, point, model part or row of heights an entry, wrapped
    at the page width."""
    lines = ["{"]
    keys = list(doc.keys())
    for i, k in enumerate(keys):
        comma = "," if i + 1 < len(keys) else ""
        v = doc[k]
        if isinstance(v, list) and v and k in ("pieces", "coins", "fuel", "checkpoints", "parking", "terrain"):
            lines.append(f'  "{k}": [')
            for j, entry in enumerate(v):
                text = patch_lines(entry, 4) if k == "terrain" else item(entry, 4)
                text[-1] += "," if j + 1 < len(v) else ""
                lines.extend(text)
            lines.append("  ]" + comma)
        elif k == "models" and isinstance(v, dict) and v:
            lines.append('  "models": {')
            names = list(v)
            for j, name in enumerate(names):
                lines.append(f"    {json.dumps(name)}: [")
                for n, entry in enumerate(v[name]):
                    text = item(entry, 6)
                    text[-1] += "," if n + 1 < len(v[name]) else ""
                    lines.extend(text)
                lines.append("    ]" + ("," if j + 1 < len(names) else ""))
            lines.append("  }" + comma)
        elif k == "atmosphere" and isinstance(v, dict):
            lines.append('  "atmosphere": {')
            parts = list(v.items())
            for j, (name, value) in enumerate(parts):
                lines.append(f"    {json.dumps(name)}: " + json.dumps(value, separators=(", ", ": "))
                             + ("," if j + 1 < len(parts) else ""))
            lines.append("  }" + comma)
        else:
            lines.append(f'  "{k}": ' + json.dumps(v, separators=(", ", ": ")) + comma)
    lines.append("}")
    return "\n".join(lines) + "\n"
