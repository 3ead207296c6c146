#!/usr/bin/env python3
"""Checks the level files against what the game's level loader reads and what a level needs to be played,
and with --ride the difficulty curve, by riding the levels in the game itself.

    tools/check_levels.py [assets/levels/level7.json ...]     (default: every level file)
    tools/check_levels.py --ride build/ci/app/kickstand [--jobs N] [level files ...]

The loader's rules: a JSON object; "level" matching the file; pieces with a known shape, a position, sizes
above 0, finite numbers, known animation kinds with their targets naming other pieces; coin rows of 1 to
500 coins; parking zones with a position; decor (drawn only) with no tag, trigger, plank or animation, cones
and rocks only as decor, models that exist, known patterns; height fields with a row of heights per rising
z; no list longer than its cap (CAPS below). The game's rules: coin levels (and only they) have their own
start and a coin target, and place at least as many coins as the target shows; other levels have a finish
("levelComplete") or a parking zone that wins; every level has a crash floor ("Floor") under it; the start
point (x 0) stands on ground; names are unique.
The scenery's rule: nothing of it comes within 4 m of the road (|z| < 4) above the road's ground, so no
rider ever meets it. Prints one line per problem and exits 1 if there were any.

The curve (--ride KICKSTAND): the game's autopilot rides every level headless on a starting bike, once in
each of its styles (kickstand --autopilot --rider STYLE), and the outcomes must be:
  - full (the whole craft): wins every level at the first go, before the tank runs dry;
  - throttle (the throttle held open, nothing else): wins levels 1 to 5 and fails every level from 6 on;
  - no-brakes and no-air-lean (the autopilot without its brake, or without leaning in the air): fail every
    level from 12 on.
Every ride must end, won or failed. The executable rides the level files it was built with (its own
assets); the files named only choose the levels. A table of the rides follows, with what ended each failed
ride and the autopilot's hardest landing (its angle to the ground and its speed into it).
"""
from __future__ import annotations

import argparse
import json
import math
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

COIN_LEVELS = {3: ("25", 25), 6: ("30", 30), 7: ("45", 45), 8: ("25", 25), 11: ("75", 50), 12: ("45", 45),
               13: ("35", 35), 14: ("90", 90), 15: ("60", 60), 17: ("20", 20)}
SHAPES = {"box", "wedge", "cylinder", "sphere", "cone", "rock"}
DECOR_SHAPES = {"cone", "rock"}
PATTERNS = {"grain", "strata", "planks", "bricks", "windows", "lit_windows", "lane", "ribs", "stripes", "waves",
            "snow"}
CLEAR = 4.0
KINDS = {"container_down", "container_rotate", "container_up", "ramp_reset", "ramp_down"}
NEEDS_TARGET = {"container_up", "ramp_reset", "ramp_down"}
TAGS = {"levelFail", "Floor", "FuelPickUp", "coin", "levelComplete", "FallOut", "FallIn", "Fuck", "Finish",
        "point", "Grass"}
PIECE_KEYS = {"shape", "name", "position", "rotation", "size", "tag", "trigger", "plank", "color",
              "animation", "decor", "glow", "texture", "model"}
TOP_KEYS = {"level", "objective", "start", "coin_target", "pieces", "coins", "fuel", "checkpoints", "parking",
            "atmosphere", "models", "terrain"}
# The loader's caps on each list (src/gameplay/level_loader.h); it leaves out what goes past them.
CAPS = {"pieces": 10000, "coins": 2000, "fuel": 200, "checkpoints": 200, "parking": 50, "models": 200,
        "terrain": 32}
MAX_MODEL_PARTS = 500
MAX_PLACED_MODEL_PARTS = 50000
MAX_TERRAIN_SAMPLES = 1 << 18
MAX_FILE_BYTES = 16 << 20
TERRAIN_KEYS = {"x", "z", "heights", "color", "color_alt", "cliff", "peak", "peak_above", "texture", "glow"}


class Check:
    def __init__(self, file: Path):
        self.file = file
        self.problems: list[str] = []

    def bad(self, where: str, what: str):
        self.problems.append(f"{self.file.name}: {where}: {what}")

    def number(self, v, where) -> bool:
        if isinstance(v, bool) or not isinstance(v, (int, float)):
            self.bad(where, "expected a number")
            return False
        if not math.isfinite(v) or abs(v) > 1.0e6:
            self.bad(where, "not a usable number")
            return False
        return True

    def vec3(self, v, where) -> bool:
        if not isinstance(v, list) or len(v) != 3:
            self.bad(where, "expected [x, y, z]")
            return False
        return all(self.number(c, f"{where}[{i}]") for i, c in enumerate(v))

    def size(self, v, where) -> bool:
        if not self.vec3(v, where):
            return False
        if any(c <= 0 for c in v):
            self.bad(where, "sizes must be above 0")
            return False
        return True


def coin_positions(doc, chk: Check) -> list:
    out = []
    for i, c in enumerate(doc.get("coins", [])):
        where = f"coins[{i}]"
        if isinstance(c, list):
            if chk.vec3(c, where):
                out.append(c)
        elif isinstance(c, dict) and {"from", "to", "count"} <= c.keys():
            n = c["count"]
            if not isinstance(n, int) or isinstance(n, bool) or not 1 <= n <= 500:
                chk.bad(where + ".count", "expected a whole number from 1 to 500")
                continue
            if chk.vec3(c["from"], where + ".from") and chk.vec3(c["to"], where + ".to"):
                a, b = c["from"], c["to"]
                for k in range(n):
                    t = 0 if n == 1 else k / (n - 1)
                    out.append([a[j] + (b[j] - a[j]) * t for j in range(3)])
        else:
            chk.bad(where, 'expected [x, y, z] or {"from", "to", "count"}')
    return out


def is_decor(p) -> bool:
    return bool(p.get("decor")) or "model" in p


def ground_under(pieces, x: float, y: float) -> bool:
    """Whether an unturned solid box's top lies just under (x, y) in the bike's plane."""
    for p in pieces:
        if (p.get("trigger") or is_decor(p) or p.get("shape", "box") != "box"
                or any(p.get("rotation", [0, 0, 0]))):
            continue
        (px, py, pz), (sx, sy, sz) = p["position"], p.get("size", [1, 1, 1])
        if abs(pz) <= sz / 2 and abs(x - px) <= sx / 2 and 0 <= y - (py + sy / 2) <= 0.6:
            return True
    return False


def road_ground(pieces):
    """The road's ground: for x, the lowest top of the unturned solid blocks across z = 0 there (what any
    rider is on or above), or None where there is none."""
    blocks = []
    for p in pieces:
        # A switch that moves another piece stays put; a piece that moves itself is no ground to count on.
        moves = isinstance(p.get("animation"), dict) and "target" not in p["animation"]
        if (p.get("trigger") or is_decor(p) or p.get("plank") or moves
                or p.get("shape", "box") != "box" or any(p.get("rotation", [0, 0, 0]))):
            continue
        (px, py, pz), (sx, sy, sz) = p["position"], p.get("size", [1, 1, 1])
        if abs(pz) <= sz / 2:
            blocks.append((px - sx / 2, px + sx / 2, py + sy / 2))
    lowest = min((b[2] for b in blocks), default=0.0)
    start = min((b[0] for b in blocks), default=0.0)
    end = max((b[1] for b in blocks), default=0.0)

    def gap_floor(x: float) -> float:
        """Over a gap: the lower of the grounds either side of it (a rider crosses above it, or falls to a
        crash), or the lowest ground of all where one side has none."""
        left = [b for b in blocks if b[1] <= x]
        right = [b for b in blocks if b[0] >= x]
        if not left or not right:
            return lowest
        near_left = max(b[1] for b in left)
        near_right = min(b[0] for b in right)
        return min(min(b[2] for b in left if b[1] >= near_left - 1e-6),
                   min(b[2] for b in right if b[0] <= near_right + 1e-6))

    def under(x0: float, x1: float) -> float:
        """The lowest ground over x0..x1; a stretch without ground counts as the lower of the grounds either
        side of it. Past the ends of the road there is none to keep clear: no limit."""
        x0, x1 = max(x0, start), min(x1, end)
        if x0 > x1:
            return math.inf
        tops = []
        x = x0
        while True:
            here = [b[2] for b in blocks if b[0] - 1e-6 <= x <= b[1] + 1e-6]
            tops.append(min(here) if here else gap_floor(x))
            if x >= x1:
                break
            x = min(x + 0.5, x1)
        return min(tops)
    return under


def turned(v, yaw: float):
    a = math.radians(yaw)
    return v[0] * math.cos(a) + v[2] * math.sin(a), -v[0] * math.sin(a) + v[2] * math.cos(a)


def decor_boxes(p, models) -> list:
    """Boxes (x0, x1, y0, y1, z0, z1) around a decor piece's parts in the level, generous for turned ones."""
    def around(pos, size, rot):
        half = [c / 2 for c in size]
        if rot and any(rot):
            reach = math.sqrt(sum(h * h for h in half))
            half = [reach] * 3
        return [pos[i] - half[i] for i in range(3)], [pos[i] + half[i] for i in range(3)]
    if "model" not in p:
        lo, hi = around(p["position"], p.get("size", [1, 1, 1]), p.get("rotation"))
        return [(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2])]
    out = []
    scale = p.get("size", [1, 1, 1])
    yaw = p.get("rotation", [0, 0, 0])[1]
    (px, py, pz) = p["position"]
    for q in models.get(p["model"], []):
        pos = [q["position"][i] * scale[i] for i in range(3)]
        size = [q.get("size", [1, 1, 1])[i] * scale[i] for i in range(3)]
        lo, hi = around(pos, size, q.get("rotation"))
        if not yaw:
            out.append((px + lo[0], px + hi[0], py + lo[1], py + hi[1], pz + lo[2], pz + hi[2]))
            continue
        # Turned about Y, a part sweeps no further than the circle round its middle.
        cx, cz = turned(((lo[0] + hi[0]) / 2, 0, (lo[2] + hi[2]) / 2), yaw)
        # (A turned part's box is already the cube round its bounding sphere.)
        reach = (hi[0] - lo[0]) / 2 if q.get("rotation") else math.hypot(hi[0] - lo[0], hi[2] - lo[2]) / 2
        out.append((px + cx - reach, px + cx + reach, py + lo[1], py + hi[1], pz + cz - reach, pz + cz + reach))
    return out


def check_scenery(doc, good, chk: Check):
    models = doc.get("models", {})
    if not isinstance(models, dict):
        chk.bad("models", 'expected {"name": [part, ...]}')
        models = {}
    for name, parts in models.items():
        if not isinstance(parts, list) or not parts:
            chk.bad(f"models.{name}", "expected a list of parts")
            continue
        for i, q in enumerate(parts):
            where = f"models.{name}[{i}]"
            if not isinstance(q, dict) or "position" not in q or not chk.vec3(q["position"], where + ".position"):
                chk.bad(where, "expected a part with a position")
            elif "model" in q:
                chk.bad(where, "a model's part cannot place another model")
            elif q.get("shape", "box") not in SHAPES:
                chk.bad(where + ".shape", f"unknown shape {q.get('shape')!r}")
            elif "size" in q:
                chk.size(q["size"], where + ".size")
            if isinstance(q, dict) and q.get("texture", "grain") not in PATTERNS:
                chk.bad(where + ".texture", f"no pattern {q['texture']!r}")
    for i, t in enumerate(doc.get("terrain", [])):
        where = f"terrain[{i}]"
        if not isinstance(t, dict):
            chk.bad(where, "expected an object")
            continue
        for k in t.keys() - TERRAIN_KEYS:
            chk.bad(where + "." + k, "not a field of a height field")
        x, z, heights = t.get("x"), t.get("z"), t.get("heights")
        if not (isinstance(x, list) and len(x) == 2 and all(chk.number(v, where + ".x") for v in x) and x[1] > 0):
            chk.bad(where + ".x", "expected [first x, step above 0]")
            continue
        if not (isinstance(z, list) and 2 <= len(z) <= 64 and all(chk.number(v, where + ".z") for v in z)
                and all(a < b for a, b in zip(z, z[1:]))):
            chk.bad(where + ".z", "expected 2 to 64 rising rows")
            continue
        if not (isinstance(heights, list) and len(heights) == len(z) and all(
                isinstance(row, list) and len(row) == len(heights[0]) and 2 <= len(row) <= 4096 for row in heights)):
            chk.bad(where + ".heights", "expected one row of 2 to 4096 heights per z, all as long")
            continue
        if t.get("texture", "grain") not in PATTERNS:
            chk.bad(where + ".texture", f"no pattern {t['texture']!r}")

    under = road_ground(good)
    for i, p in enumerate(doc.get("pieces", [])):
        if not isinstance(p, dict) or not is_decor(p):
            continue
        where = f"pieces[{i}]"
        for k in ("tag", "trigger", "plank", "animation"):
            if k in p:
                chk.bad(where, f"decor is only drawn: it takes no {k}")
        if "model" in p and p["model"] not in models:
            chk.bad(where + ".model", f"no model called {p['model']!r}")
            continue
        if p.get("texture", "grain") not in PATTERNS:
            chk.bad(where + ".texture", f"no pattern {p['texture']!r}")
        if not chk.vec3(p.get("position"), where + ".position"):
            continue
        for x0, x1, y0, y1, z0, z1 in decor_boxes(p, models):
            if z1 > -CLEAR and z0 < CLEAR and y1 > under(x0, x1) - 0.02:
                chk.bad(where, f"reaches within {CLEAR:g} m of the road above its ground "
                               f"(x {x0:.1f}..{x1:.1f}, y up to {y1:.2f}, z {z0:.1f}..{z1:.1f})")
                break
    for i, t in enumerate(doc.get("terrain", [])):
        try:
            x0, step = t["x"]
            for zr, row in zip(t["z"], t["heights"]):
                if abs(zr) >= CLEAR:
                    continue
                # The land between two columns is the straight line between them.
                bad = next(((x0 + (c + k / 4) * step, a + (b - a) * k / 4)
                            for c, (a, b) in enumerate(zip(row, row[1:])) for k in range(5)
                            if a + (b - a) * k / 4 > under(x0 + (c + k / 4) * step, x0 + (c + k / 4) * step) - 0.05),
                           None)
                if bad:
                    chk.bad(f"terrain[{i}]", f"rises over the road's ground at x {bad[0]:g}, z {zr:g} ({bad[1]:.2f})")
        except (KeyError, TypeError, ValueError):
            continue  # reported above


def check_caps(file: Path, doc, chk: Check):
    if file.stat().st_size > MAX_FILE_BYTES:
        chk.bad("file", f"more than the {MAX_FILE_BYTES >> 20} MiB a level file may have")
    for key, cap in CAPS.items():
        n = len(doc.get(key) or [])
        if key == "coins":
            n = sum(c.get("count", 0) if isinstance(c, dict) and isinstance(c.get("count"), int) else 1
                    for c in doc.get("coins") or [])
        if n > cap:
            chk.bad(key, f"{n} items, more than the {cap} a level may have")
    models = doc.get("models") if isinstance(doc.get("models"), dict) else {}
    for name, parts in models.items():
        if isinstance(parts, list) and len(parts) > MAX_MODEL_PARTS:
            chk.bad("models." + name, f"{len(parts)} parts, more than the {MAX_MODEL_PARTS} a model may have")
    placed = sum(len(models.get(p.get("model"), []) or []) for p in doc.get("pieces") or []
                 if isinstance(p, dict) and isinstance(p.get("model"), str))
    if placed > MAX_PLACED_MODEL_PARTS:
        chk.bad("pieces", f"places {placed} model parts, more than the {MAX_PLACED_MODEL_PARTS} a level may")
    samples = sum(len(t.get("z") or []) * len((t.get("heights") or [[]])[0] or [])
                  for t in doc.get("terrain") or [] if isinstance(t, dict))
    if samples > MAX_TERRAIN_SAMPLES:
        chk.bad("terrain", f"{samples} heights, more than the {MAX_TERRAIN_SAMPLES} a level may have")


def check(file: Path) -> list[str]:
    chk = Check(file)
    try:
        doc = json.loads(file.read_text())
    except (OSError, ValueError) as e:
        chk.bad("file", f"not valid JSON ({e})")
        return chk.problems
    if not isinstance(doc, dict):
        chk.bad("level", "expected a JSON object")
        return chk.problems
    m = re.fullmatch(r"level(\d+)\.json", file.name)
    number = int(m.group(1)) if m else None
    for k in doc.keys() - TOP_KEYS:
        chk.bad(k, "not a field of a level (ignored by the game)")
    if doc.get("level") != number:
        chk.bad("level", f"says {doc.get('level')}, the file is level {number}")
    if not isinstance(doc.get("objective", ""), str) or not doc.get("objective"):
        chk.bad("objective", "expected a text saying what to do")

    check_caps(file, doc, chk)
    pieces = doc.get("pieces")
    if not isinstance(pieces, list) or not pieces:
        chk.bad("pieces", "expected a list of pieces")
        pieces = []
    names = set()
    good = []
    for i, p in enumerate(pieces):
        where = f"pieces[{i}]"
        if not isinstance(p, dict):
            chk.bad(where, "expected an object")
            continue
        for k in p.keys() - PIECE_KEYS:
            chk.bad(where + "." + k, "not a field of a piece")
        if p.get("shape", "box") not in SHAPES:
            chk.bad(where + ".shape", f"unknown shape {p.get('shape')!r}")
            continue
        if "position" not in p:
            chk.bad(where, "has no position")
            continue
        if is_decor(p):
            continue  # checked with the scenery
        ok = chk.vec3(p["position"], where + ".position")
        ok &= "rotation" not in p or chk.vec3(p["rotation"], where + ".rotation")
        ok &= "size" not in p or chk.size(p["size"], where + ".size")
        if "color" in p and not (isinstance(p["color"], list) and len(p["color"]) in (3, 4)
                                 and all(chk.number(c, where + ".color") for c in p["color"])):
            chk.bad(where + ".color", "expected [r, g, b] or [r, g, b, a]")
        for flag in ("trigger", "plank"):
            if flag in p and not isinstance(p[flag], bool):
                chk.bad(where + "." + flag, "expected true or false")
        if p.get("plank") and p.get("trigger"):
            chk.bad(where, "a plank cannot be a trigger")
        if p.get("shape", "box") in DECOR_SHAPES and not is_decor(p):
            chk.bad(where + ".shape", f"only decor can be a {p['shape']}")
        if "texture" in p and p["texture"] not in PATTERNS:
            chk.bad(where + ".texture", f"no pattern {p['texture']!r}")
        if "tag" in p and p["tag"] not in TAGS:
            chk.bad(where + ".tag", f"no part of the game reacts to {p['tag']!r}")
        name = p.get("name", f"{p.get('shape', 'box')}{i}")
        if name in names:
            chk.bad(where + ".name", f"{name!r} is used twice (animation targets are found by name)")
        names.add(name)
        if ok:
            good.append(p)
    for i, p in enumerate(pieces):
        a = p.get("animation") if isinstance(p, dict) else None
        if a is None:
            continue
        where = f"pieces[{i}].animation"
        if not isinstance(a, dict) or a.get("kind") not in KINDS:
            chk.bad(where, f"unknown animation {a!r}")
            continue
        for k in ("move", "turn"):
            if k in a:
                chk.vec3(a[k], f"{where}.{k}")
        if "seconds" in a and (not chk.number(a["seconds"], where + ".seconds") or a["seconds"] <= 0):
            chk.bad(where + ".seconds", "must be above 0")
        if a["kind"] in NEEDS_TARGET:
            if a.get("target") not in names or a.get("target") == p.get("name"):
                chk.bad(where + ".target", f"needs another piece's name, not {a.get('target')!r}")

    coins = coin_positions(doc, chk)
    for key in ("fuel", "checkpoints"):
        for i, v in enumerate(doc.get(key, [])):
            chk.vec3(v, f"{key}[{i}]")
    for i, z in enumerate(doc.get("parking", [])):
        if not isinstance(z, dict) or "position" not in z:
            chk.bad(f"parking[{i}]", 'expected {"position", "size", "wins"}')
            continue
        chk.vec3(z["position"], f"parking[{i}].position")
        if "size" in z:
            chk.size(z["size"], f"parking[{i}].size")

    coin_level = number in COIN_LEVELS
    if coin_level:
        text, win = COIN_LEVELS[number]
        target = doc.get("coin_target", {})
        if target.get("text") != text or target.get("win") != win:
            chk.bad("coin_target", f"level {number} shows {text!r} and is won at {win}")
        if "start" not in doc:
            chk.bad("start", "a coin level has its own start point")
        if len(coins) < int(text):
            chk.bad("coins", f"{len(coins)} placed, fewer than the {text} the level shows")
    else:
        for k in ("coin_target", "start"):
            if k in doc:
                chk.bad(k, "only coin levels have one")
        wins = any(p.get("tag") == "levelComplete" for p in good) or any(
            z.get("wins") for z in doc.get("parking", []) if isinstance(z, dict))
        if not wins:
            chk.bad("pieces", 'no finish ("levelComplete") and no parking zone that wins')
    if not any(p.get("tag") == "Floor" and p.get("trigger") for p in good):
        chk.bad("pieces", 'no crash floor ("Floor" trigger) under the level')
    if not ground_under(good, 0.0, 0.0):
        chk.bad("pieces", "no ground under the start point (x 0, y 0)")
    check_scenery(doc, good, chk)
    outs = sum(p.get("tag") == "FallOut" for p in good)
    ins = sum(p.get("tag") == "FallIn" for p in good)
    if outs and not ins:
        chk.bad("pieces", 'gaps ("FallOut") without ground that brings the rider back ("FallIn")')
    return chk.problems


def number_of(file: Path) -> int:
    return int(re.sub(r"\D", "", file.name) or 0)


# The curve the levels must follow.
STYLES = ("throttle", "no-brakes", "no-air-lean", "full")
THROTTLE_WINS_UP_TO = 5  # the first levels teach the throttle; from the next one it is not enough
SKILLS_FROM = 12  # from here a clean run needs the brake down hills and the lean in the air


class Ride:
    """One ride of one level in one style, as the game reported it."""

    def __init__(self, level: int, style: str):
        self.level, self.style = level, style
        self.outcome = "not run"  # won, failed, unfinished, or what went wrong
        self.seconds = 0.0
        self.stars = 0
        self.at = 0.0  # x where a failed ride ended
        self.fuel = 0.0
        self.why = ""  # what ended a failed ride
        self.landings: list[dict] = []

    def cell(self) -> str:
        if self.outcome == "won":
            return f"won {self.seconds:.0f} s"
        if self.outcome == "failed":
            return f"failed @{self.at:.0f} m"
        return self.outcome


def ride(binary: str, level: int, style: str) -> Ride:
    r = Ride(level, style)
    with tempfile.TemporaryDirectory(prefix="ks-ride-") as d:
        trace = Path(d) / "trace.jsonl"
        # One physics step a frame: the ride is the same at any frame length, and as cheap as it gets.
        cmd = [binary, "--headless", "--autopilot", "--rider", style, "--level", str(level), "--no-ads",
               "--offline", "--frame-dt", "0.02", "--data-dir", str(Path(d) / "data"), "--trace", str(trace)]
        try:
            done = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
        except (OSError, subprocess.TimeoutExpired) as e:
            r.outcome = f"did not run ({e})"
            return r
        won = re.search(rf"level {level}: won in ([\d.]+) s, (\d+) stars", done.stdout)
        failed = re.search(rf"level {level}: failed after ([\d.]+) s at x ([-\d.]+) m, fuel (\d+)%", done.stdout)
        if won:
            r.outcome, r.seconds, r.stars = "won", float(won.group(1)), int(won.group(2))
        elif failed:
            r.outcome, r.seconds = "failed", float(failed.group(1))
            r.at, r.fuel = float(failed.group(2)), float(failed.group(3))
        elif f"level {level}: not finished" in done.stdout:
            r.outcome = "unfinished"
        else:
            r.outcome = f"no result (exit {done.returncode})"
        ends = [line for line in done.stderr.splitlines() if line.rstrip().endswith("crashed")]
        r.why = ends[-1].split("] ", 1)[-1] if ends else ("the tank ran dry" if r.outcome == "failed" else "")
        if trace.exists():
            for line in trace.read_text().splitlines():
                try:
                    ev = json.loads(line)
                except ValueError:
                    continue
                if ev.get("ev") == "landing":
                    r.landings.append(ev)
    return r


def curve_problems(rides: dict) -> list[str]:
    out = []
    for (level, style), r in sorted(rides.items()):
        where = f"level{level}: {style}"
        if r.outcome not in ("won", "failed"):
            out.append(f"{where}: the ride did not end in a win or a failure ({r.outcome})")
            continue
        if style == "full":
            if r.outcome != "won":
                out.append(f"{where}: the autopilot must win every level; it failed at x {r.at:.0f} m ({r.why})")
            elif r.stars != 5:
                out.append(f"{where}: a first-go win stores five stars, not {r.stars}")
        elif style == "throttle":
            if level <= THROTTLE_WINS_UP_TO and r.outcome != "won":
                out.append(f"{where}: the first {THROTTLE_WINS_UP_TO} levels are won on the throttle alone; "
                           f"it failed at x {r.at:.0f} m ({r.why})")
            if level > THROTTLE_WINS_UP_TO and r.outcome == "won":
                out.append(f"{where}: from level {THROTTLE_WINS_UP_TO + 1} on the throttle alone must fail; it won")
        elif level >= SKILLS_FROM and r.outcome == "won":
            out.append(f"{where}: from level {SKILLS_FROM} on a run without "
                       f"{'the brake' if style == 'no-brakes' else 'leaning in the air'} must fail; it won")
    return out


def ride_all(binary: str, levels: list[int], jobs: int) -> dict:
    jobs_list = [(n, s) for n in levels for s in STYLES]
    # The autopilot's rides are the longest: start them first.
    jobs_list.sort(key=lambda j: j[1] != "full")
    with ThreadPoolExecutor(max(1, jobs)) as pool:
        done = list(pool.map(lambda j: ride(binary, *j), jobs_list))
    return {(r.level, r.style): r for r in done}


def print_table(rides: dict, levels: list[int]):
    print(f"{'level':>5}  " + "".join(f"{s:>16}" for s in STYLES) + "  stars  hardest landing (full)")
    for n in levels:
        full = rides[(n, "full")]
        hard = max(full.landings, key=lambda ev: abs(ev.get("pitch", 0)), default=None)
        hardest = max(full.landings, key=lambda ev: ev.get("impact", 0), default=None)
        land = (f"{abs(hard['pitch']):4.1f} deg, {hardest['impact']:3.1f} m/s" if hard and hardest else "none")
        print(f"{n:>5}  " + "".join(f"{rides[(n, s)].cell():>16}" for s in STYLES) +
              f"  {full.stars if full.outcome == 'won' else '-':>5}  {land}")
    print("how the failed rides ended:")
    for n in levels:
        for s in STYLES:
            r = rides[(n, s)]
            if r.outcome == "failed":
                print(f"  level {n:>2} {s:<12} at x {r.at:6.1f} m after {r.seconds:5.1f} s: {r.why}")


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description="Checks the level files; with --ride, the difficulty curve.")
    parser.add_argument("files", nargs="*", type=Path, help="level files (default: every one)")
    parser.add_argument("--ride", metavar="KICKSTAND", help="the game's executable: ride the levels in it")
    parser.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1),
                        help="rides at once (default: up to 4)")
    args = parser.parse_args(argv)
    root = Path(__file__).resolve().parent.parent / "assets" / "levels"
    files = args.files or sorted(root.glob("level*.json"), key=number_of)
    problems = [line for f in files for line in check(f)]
    for line in problems:
        print(line)
    print(f"{len(files)} level files, {len(problems)} problems")
    if args.ride:
        if not os.access(args.ride, os.X_OK):
            print(f"--ride: {args.ride} is not an executable")
            return 2
        levels = sorted({number_of(f) for f in files})
        rides = ride_all(args.ride, levels, args.jobs)
        print_table(rides, levels)
        curve = curve_problems(rides)
        for line in curve:
            print(line)
        print(f"{len(levels)} levels ridden in {len(STYLES)} styles, {len(curve)} off the curve")
        problems += curve
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
