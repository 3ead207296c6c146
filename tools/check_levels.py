#!/usr/bin/env python3
"""Checks the level files against what the game's level loader reads and what a level needs to be played.

    tools/check_levels.py [assets/levels/level7.json ...]     (default: every level file)

The loader's rules: a JSON object; "level" matching the file; pieces with a known shape, a position, sizes
above 0, finite numbers, known animation kinds with their targets naming other pieces; coin rows of 1 to
500 coins; parking zones with a position. The game's rules: coin levels (and only they) have their own start
and a coin target, and place at least as many coins as the target shows; other levels have a finish
("levelComplete") or a parking zone that wins; every level has a crash floor ("Floor") under it; the start
point (x 0) stands on ground; names are unique. Prints one line per problem and exits 1 if there were any.
"""
from __future__ import annotations

import json
import math
import re
import sys
from pathlib import Path

COIN_LEVELS = {3: ("25", 25), 6: ("30", 30), 7: ("45", 45), 8: ("25", 25), 11: ("75", 50), 12: ("45", 45),
               13: ("35", 35), 14: ("90", 90), 15: ("60", 60), 17: ("20", 20)}
SHAPES = {"box", "wedge", "cylinder", "sphere"}
KINDS = {"container_down", "container_rotate", "container_up", "ramp_reset", "ramp_down"}
NEEDS_TARGET = {"container_up", "ramp_reset", "ramp_down"}
TAGS = {"levelFail", "Floor", "FuelPickUp", "coin", "levelComplete", "FallOut", "FallIn", "Fuck", "Finish",
        "point", "Grass"}
PIECE_KEYS = {"shape", "name", "position", "rotation", "size", "tag", "trigger", "plank", "color",
              "animation"}
TOP_KEYS = {"level", "objective", "start", "coin_target", "pieces", "coins", "fuel", "checkpoints", "parking"}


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


def ground_under(pieces, x: float, y: float) -> bool:
    """Whether an unturned solid box's top lies just under (x, y) in the bike's plane."""
    for p in pieces:
        if p.get("trigger") or p.get("shape", "box") != "box" or any(p.get("rotation", [0, 0, 0])):
            continue
        (px, py, pz), (sx, sy, sz) = p["position"], p.get("size", [1, 1, 1])
        if abs(pz) <= sz / 2 and abs(x - px) <= sx / 2 and 0 <= y - (py + sy / 2) <= 0.6:
            return True
    return False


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
    outs = sum(p.get("tag") == "FallOut" for p in good)
    ins = sum(p.get("tag") == "FallIn" for p in good)
    if outs and not ins:
        chk.bad("pieces", 'gaps ("FallOut") without ground that brings the rider back ("FallIn")')
    return chk.problems


def number_of(file: Path) -> int:
    return int(re.sub(r"\D", "", file.name) or 0)


def main(argv: list[str]) -> int:
    root = Path(__file__).resolve().parent.parent / "assets" / "levels"
    files = [Path(a) for a in argv] or sorted(root.glob("level*.json"), key=number_of)
    problems = [line for f in files for line in check(f)]
    for line in problems:
        print(line)
    print(f"{len(files)} level files, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
