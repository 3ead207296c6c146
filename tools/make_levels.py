#!/usr/bin/env python3
"""Writes assets/levels/level<N>.json for the levels laid out here (18 to 32) and in tools/levels_early.py
(4 to 17), and dresses all 32 with their look's scenery (tools/scenery.py): the hand-made levels 1, 2 and 3
keep their track as it is in their files and get new land, decor, sky and colours.

    tools/make_levels.py [N ...]      (default: all of them)

Each level is a function that lays its track out with the kit (tools/levelkit.py). Difficulty rises with the
number, on a curve that tools/check_levels.py --ride checks by riding the levels in the game:
  - 1 to 5 teach the throttle: small hills, bumps and kickers, won without touching anything else;
  - from 6 every level has a mesa (mesa() in tools/level_plan.py): a hill down to a cliff over a landing
    slope, which a bike left to run away down the hill overshoots, landing too hard; so the brake is needed;
  - from 12 every level also has leaps (leap() there): kickers onto steep landing slopes that the bike only
    meets when turned nose down in the air; later levels chain more of both with gaps, hazards, moving parts
    and loops over longer tracks with fuel cans and checkpoints.
Coin levels put their first test before the coins that win them. After a change, run
tools/check_levels.py --ride build/ci/app/kickstand and the scenario test AllLevels/AutopilotLevels.
"""
from __future__ import annotations

import sys
from pathlib import Path

import json

from levelkit import THEMES, Track, dump
from level_plan import HAND_MADE, LEVELS, leap, level, mesa
import levels_early  # noqa: F401 (registers levels 4 to 17)
from scenery import dress


# ----------------------------------------------------------------------------------------------- 18 to 24
@level(18)
def canyon_drawbridge():
    t = Track(18, "Lower the drawbridges and fly the canyon", THEMES["canyon"])
    t.begin(22)
    for k in range(2):
        t.drawbridge(6.0 + k)
        t.flat(14)
        t.checkpoint()
        t.seesaw(8.0, 10.0 + 2 * k)
        t.flat(12)
        mesa(t)
        t.flat(14)
        if k == 0:
            t.can()
        t.checkpoint()
        leap(t)
        t.flat(12)
        t.hop(5, 1.0)
        t.spikes(2.0, dx=1.0)
        t.flat(14)
    t.finish()
    return t


@level(19)
def container_yard():
    t = Track(19, "Cross the container yard and park in the bay", THEMES["docks"])
    t.begin(22)
    for k in range(2):
        t.slope(12, 2.5)
        t.flat(4)
        t.sinking(8, 1.0)
        t.sinking(8, 1.5)
        t.flat(14)
        t.checkpoint()
        t.planks(14)
        t.flat(14)
        mesa(t)
        t.flat(12)
        t.launcher()
        t.gap(4.5, 0.0 + t.y)
        t.flat(14)
        if k == 0:
            t.can()
        t.checkpoint()
        t.gate()
        t.flat(10)
        leap(t)
        t.flat(14)
    t.slope(10, 2.0)
    t.flat(4)
    t.sinking(10, 2.0)
    t.flat(12)
    t.park()
    return t


@level(20)
def desert_marathon():
    t = Track(20, "The long desert road", THEMES["desert"])
    t.begin(24)
    for k in range(3):
        t.jump(5, 1.0, 4.5)
        t.flat(14)
        t.hill(8, 6, 8, 2.0)
        t.flat(12)
        t.checkpoint()
        t.hop(5, 1.0)
        t.spikes(2.0, dx=1.0)
        t.flat(14)
        t.bumps(4, 4.0, 0.35)
        t.flat(12)
        if k in (0, 2):
            t.can()
        t.steps(4, 0.12, 2.0)
        t.flat(8)
        t.steps(4, -0.12, 2.0)
        t.flat(12)
        mesa(t)
        t.flat(14)
        leap(t)
        t.flat(14)
        t.seesaw(8.0, 10.0)
        t.flat(12)
    t.finish()
    return t


@level(21)
def forest_descent():
    t = Track(21, "Down through the forest", THEMES["forest"])
    t.begin(22)
    for k in range(2):
        t.slope(16, 4.0)
        t.flat(6)
        t.steps(6, -0.5, 1.6)
        t.flat(12)
        t.checkpoint()
        t.logs(5, 2.6)
        t.flat(12)
        t.planks(15)
        t.flat(14)
        mesa(t)
        t.flat(14)
        leap(t)
        t.flat(14)
        t.checkpoint()
        if k == 0:
            t.can()
        t.seesaw(8.0, 12.0)
        t.flat(12)
        t.loop(2.8, 26)
        t.flat(14)
        t.jump(5, 1.0, 4.5)
        t.flat(12)
    t.finish()
    return t


@level(22)
def city_loop():
    t = Track(22, "Rooftops, drawbridges and the city loops", THEMES["city"])
    t.bottom = -8.0
    t.begin(22)
    for k in range(2):
        t.slope(10, 2.0)
        t.flat(12)
        t.drop(4.5, 1.5)
        t.flat(14)
        t.checkpoint()
        t.drawbridge(7.0)
        t.flat(16)
        t.loop(2.6, 24)
        t.flat(16)
        if k == 0:
            t.can()
        t.checkpoint()
        mesa(t)
        t.flat(14)
        leap(t)
        t.flat(12)
        t.slope(8, 1.5)
        t.flat(10)
        t.drop(4.5, 1.5)
        t.flat(14)
        t.gate()
        t.flat(8)
        t.planks(12)
        t.flat(14)
    t.finish()
    return t


@level(23)
def volcano_ledges():
    t = Track(23, "Over lava and saws to the high ledges", THEMES["volcano"])
    t.begin(22)
    for k in range(2):
        t.hop(5, 1.0)
        t.lava(4.0)
        t.flat(14)
        t.hop(5, 1.0)
        t.saw(1.5)
        t.flat(14)
        t.hop(5, 1.2)
        t.spikes(2.5, dx=1.0)
        t.flat(16)
        t.checkpoint()
        t.curve(4, 50, 6)
        t.gap(4.0, t.y + 3.0 - 2.4)
        t.flat(14)
        t.cliff(16, 5.0, 3, 10, 5)
        t.flat(12)
        if k == 0:
            t.can()
        t.checkpoint()
        t.hop(5, 1.2)
        t.lava(4.5)
        t.flat(14)
        leap(t)
        t.flat(12)
        t.hop(5, 1.0)
        t.saw(1.5)
        t.flat(14)
    t.finish()
    return t


@level(24)
def factory_floor():
    t = Track(24, "Work the factory's machines and park the bike", THEMES["factory"])
    t.begin(22)
    for k in range(2):
        t.gate()
        t.flat(10)
        t.seesaw(8.0, 12.0)
        t.flat(14)
        t.checkpoint()
        t.launcher()
        t.gap(4.5, t.y)
        t.flat(14)
        t.logs(5, 2.6)
        t.flat(12)
        if k == 0:
            t.can()
        mesa(t)
        t.flat(12)
        t.checkpoint()
        t.gate()
        leap(t)
        t.flat(12)
        t.seesaw(8.0, 12.0)
        t.flat(14)
        t.launcher()
        t.gap(4.5, t.y)
        t.flat(12)
    t.park()
    return t


# ----------------------------------------------------------------------------------------------- 25 to 32
@level(25)
def long_beach():
    t = Track(25, "The long beach: big jumps all the way", THEMES["beach"])
    t.begin(24)
    for k in range(5):
        if k % 2 == 0:
            mesa(t)
        else:
            leap(t)
        t.flat(14)
        t.checkpoint()
        t.bumps(4, 4.0, 0.35)
        t.flat(12)
        t.jump(5, 1.2, 5.0)
        t.flat(12)
        if k in (1, 3):
            t.can()
        t.planks(12)
        t.flat(14)
    t.finish()
    return t


@level(26)
def snow_mountain():
    t = Track(26, "Down the mountain and round the ice loops", THEMES["snow"])
    t.begin(22)
    for k in range(3):
        t.slope(18, 4.5)
        t.flat(6)
        t.cliff(16, 5.0, 3, 10, 5)
        t.flat(10)
        leap(t)
        t.flat(16)
        t.checkpoint()
        t.loop(2.7, 26)
        t.flat(16)
        t.seesaw(8.0, 12.0)
        t.flat(12)
        if k in (0, 2):
            t.can()
        t.checkpoint()
        t.planks(15)
        t.flat(14)
        t.slope(16, 4.0)
        t.flat(8)
    t.finish()
    return t


@level(27)
def night_double_loop():
    t = Track(27, "Loop after loop and a broken bridge at night", THEMES["night"])
    t.begin(22)
    for k in range(3):
        t.loop(2.5, 24)
        t.flat(14)
        t.planks(15)
        t.flat(14)
        t.checkpoint()
        mesa(t)
        t.flat(12)
        t.loop(3.0, 28)
        t.flat(14)
        if k in (0, 2):
            t.can()
        t.checkpoint()
        t.drawbridge(7.0)
        t.flat(12)
        leap(t)
        t.flat(12)
        t.launcher()
        t.gap(4.5, t.y)
        t.flat(14)
        t.seesaw(8.0, 12.0)
        t.flat(12)
    t.finish()
    return t


@level(28)
def canyon_giants():
    t = Track(28, "The canyon's giant gaps", THEMES["canyon"])
    t.begin(22)
    for k in range(4):
        mesa(t)
        t.flat(12)
        t.checkpoint()
        t.seesaw(8.0, 12.0)
        t.flat(10)
        leap(t)
        t.flat(10)
        t.drawbridge(7.0)
        t.flat(10)
        t.hop(5, 1.2)
        t.spikes(2.5, dx=1.0)
        t.flat(12)
        t.slope(16, 4.0)
        t.flat(6)
        if k in (1, 3):
            t.can()
    t.finish()
    return t


@level(29)
def harbour_gauntlet():
    t = Track(29, "The harbour gauntlet: every machine, then park", THEMES["docks"])
    t.begin(22)
    for k in range(2):
        t.gate()
        t.slope(10, 2.0)
        t.flat(4)
        t.sinking(10, 2.0)
        t.flat(12)
        t.checkpoint()
        t.planks(15)
        t.flat(12)
        t.launcher()
        t.gap(4.5, t.y)
        t.flat(14)
        t.drawbridge(7.0)
        t.flat(14)
        t.can()
        t.checkpoint()
        mesa(t)
        t.flat(12)
        t.seesaw(8.0, 12.0)
        t.flat(12)
        t.loop(2.6, 24)
        t.flat(14)
        leap(t)
        t.flat(12)
        t.slope(8, 1.5)
        t.flat(4)
        t.sinking(8, 1.5)
        t.flat(12)
    t.gate()
    t.flat(4)
    t.planks(12)
    t.flat(10)
    t.park()
    return t


@level(30)
def volcano_marathon():
    t = Track(30, "A long ride across the volcano", THEMES["volcano"])
    t.begin(22)
    for k in range(5):
        t.hop(5, 1.2)
        t.lava(4.5)
        t.flat(12)
        t.hop(5, 1.0)
        t.saw(1.5)
        t.flat(10)
        t.hop(5, 1.2)
        t.spikes(2.5, dx=1.0)
        t.flat(12)
        t.checkpoint()
        if k % 2 == 0:
            leap(t)
        else:
            mesa(t)
        t.flat(12)
        if k in (1, 3):
            t.can()
        t.curve(4, 50, 6)
        t.gap(4.0, t.y + 3.0 - 2.4)
        t.flat(10)
        t.cliff(16, 5.0, 3, 10, 5)
        t.flat(10)
    t.finish()
    return t


@level(31)
def city_gauntlet():
    t = Track(31, "The city gauntlet", THEMES["city"])
    t.bottom = -8.0
    t.begin(22)
    for k in range(4):
        t.slope(10, 2.0)
        t.flat(10)
        t.drop(4.5, 1.5)
        t.flat(12)
        t.drawbridge(7.0)
        t.flat(12)
        t.checkpoint()
        t.loop(2.6, 24)
        t.flat(12)
        mesa(t)
        t.flat(12)
        t.launcher()
        t.gap(4.5, t.y)
        t.flat(12)
        t.planks(15)
        t.flat(12)
        if k in (1, 3):
            t.can()
        t.gate()
        leap(t)
        t.flat(12)
        t.checkpoint()
        t.seesaw(8.0, 12.0)
        t.flat(12)
    t.finish()
    return t


@level(32)
def grand_finale():
    t = Track(32, "The grand finale: everything at once", THEMES["night"])
    t.begin(22)
    for k in range(3):
        t.loop(2.5, 24)
        t.flat(12)
        t.jump(5, 1.2, 5.0)
        t.flat(12)
        t.checkpoint()
        t.seesaw(8.0, 12.0)
        t.flat(12)
        t.planks(15)
        t.flat(12)
        t.drawbridge(7.0)
        t.flat(12)
        t.can()
        t.checkpoint()
        mesa(t)
        t.flat(12)
        leap(t)
        t.flat(12)
        t.hop(5, 1.2)
        t.lava(4.5)
        t.flat(12)
        t.hop(5, 1.0)
        t.saw(1.5)
        t.flat(10)
        t.hop(5, 1.2)
        t.spikes(2.5, dx=1.0)
        t.flat(12)
        t.checkpoint()
        t.launcher()
        t.gap(4.5, t.y)
        t.flat(12)
        t.gate()
        t.slope(10, 2.0)
        t.flat(4)
        t.sinking(10, 2.0)
        t.flat(12)
        t.loop(3.0, 28)
        t.flat(14)
        t.curve(4, 50, 6)
        t.gap(4.0, t.y + 3.0 - 2.4)
        t.flat(10)
        t.cliff(16, 5.0, 3, 10, 5)
        t.flat(12)
    t.finish()
    return t


def look_of(t: Track) -> str:
    return next(name for name, theme in THEMES.items() if theme is t.theme)


def main(argv: list[str]) -> int:
    out = Path(__file__).resolve().parent.parent / "assets" / "levels"
    wanted = [int(a) for a in argv] or sorted(set(LEVELS) | set(HAND_MADE))
    for n in wanted:
        path = out / f"level{n}.json"
        if n in HAND_MADE:
            doc = dress(json.loads(path.read_text()), HAND_MADE[n], n, restyle=True)
            path.write_text(dump(doc))
            print(f"level{n}.json: dressed as {HAND_MADE[n]}, {len(doc['pieces'])} pieces")
            continue
        if n not in LEVELS:
            print(f"level {n} is not laid out here", file=sys.stderr)
            return 1
        t = LEVELS[n]()
        doc = dress(t.to_json(), look_of(t), n)
        path.write_text(dump(doc))
        coins = sum(c["count"] if isinstance(c, dict) else 1 for c in t.coins)
        print(f"level{n}.json: {t.x:.0f} m, {len(t.pieces)} pieces, {coins} coins, {len(t.fuel)} fuel cans, "
              f"{look_of(t)}, {len(doc['pieces']) - len(t.pieces) - 1} decor")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
