#!/usr/bin/env python3
"""Writes assets/levels/level<N>.json for the levels laid out here (4 to 32), and dresses all 32 with their
look's scenery (tools/scenery.py): the hand-made levels 1, 2 and 3 keep their track as it is in their files
and get new land, decor, sky and colours.

    tools/make_levels.py [N ...]      (default: all of them)

Each level is a function that lays its track out with the kit (tools/levelkit.py). Difficulty rises with the
number, on a curve that tools/check_levels.py --ride checks by riding the levels in the game:
  - 1 to 5 teach the throttle: small hills, bumps and kickers, won without touching anything else;
  - from 6 every level has a mesa (mesa() below): a hill down to a cliff over a landing slope, which a bike
    left to run away down the hill overshoots, landing too hard; so the brake is needed;
  - from 12 every level also has leaps (leap() below): kickers onto steep landing slopes that the bike only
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
from scenery import dress

LEVELS = {}
# The levels whose track was laid out by hand in their files, and the look each is dressed in.
HAND_MADE = {1: "meadow", 2: "forest", 3: "autumn"}


def level(n):
    def register(f):
        LEVELS[n] = f
        return f
    return register


def mesa(t: Track, height: float = 5.0, top: float = 4.0, coins: int = 0):
    """Up onto a mesa and down its far side to a cliff with a landing slope under it (brake down the hill,
    or fly past the slope's foot and land too hard), then back up to where it started."""
    t.slope(4 * height, height)
    t.flat(top, coins)
    t.cliff(16, height, 3, 10, 5)
    t.flat(10)
    t.slope(20, 5)


def leap(t: Track, coins: int = 0):
    """A kicker onto a steep landing slope (turn the bike nose down in the air to meet it), then back up."""
    t.jump_down(coins=coins)
    t.flat(10)
    t.slope(32, 8)


# ----------------------------------------------------------------------------------------------- 4 to 10
@level(4)
def rolling_hills():
    t = Track(4, "Ride over the hills to the finish", THEMES["meadow"])
    t.begin(24)
    t.hill(5, 6, 5, 1.0)
    t.flat(14)
    t.bumps(3, 4.0, 0.3)
    t.flat(14)
    t.jump(5, 0.8, 3.0)
    t.flat(18)
    t.hill(6, 8, 6, 1.5)
    t.flat(12)
    t.jump(6, 0.9, 3.5)
    t.flat(16)
    t.hill(8, 10, 8, 2.0)
    t.flat(14)
    t.finish()
    return t


@level(5)
def dune_jumps():
    t = Track(5, "Jump the dunes and reach the finish", THEMES["desert"])
    t.begin(22)
    t.jump(5, 1.0, 4.0)
    t.flat(14)
    t.slope(10, 2.0)
    t.flat(6)
    t.steps(4, -0.5, 2.0)
    t.flat(14)
    t.bumps(4, 4.0, 0.35)
    t.flat(12)
    t.jump(5, 1.0, 4.5)
    t.flat(14)
    t.hill(6, 5, 6, 1.2)
    t.flat(12)
    t.slope(12, 2.5)
    t.flat(4)
    t.slope(12, -2.5)
    t.flat(14)
    t.jump(5, 1.0, 4.5)
    t.flat(12)
    t.finish()
    return t


@level(6)
def beach_coins():
    # The first cliff: a rider who only holds the throttle runs away down the hill and flies past the landing.
    t = Track(6, "Collect 30 coins", THEMES["beach"], coin_target=("30", 30))
    t.begin(24, coins=7)
    mesa(t, coins=2)
    t.flat(12, coins=4)
    t.jump(4, 1.5, 5.5, coins=3)
    t.flat(14, coins=5)
    t.bumps(4, 4.0, 0.3, coins=True)
    t.flat(14, coins=5)
    t.hill(5, 8, 5, 1.0, coins=4)
    t.flat(16, coins=6)
    t.slope(8, 1.5, coins=3)
    t.flat(6, coins=2)
    t.slope(8, -1.5, coins=3)
    t.flat(14, coins=4)
    t.jump(4, 1.5, 5.5, coins=3)
    t.flat(20, coins=7)
    t.end_wall()
    return t


@level(7)
def forest_coins():
    t = Track(7, "Collect 45 coins", THEMES["forest"], coin_target=("45", 45))
    t.begin(24, coins=8)
    t.logs(4, 3.0)
    t.flat(14, coins=5)
    t.slope(12, 2.5, coins=4)
    t.flat(8, coins=4)
    t.steps(5, -0.5, 1.8, coins=True)
    t.flat(16, coins=6)
    t.jump(4, 1.5, 5.5, coins=3)
    t.flat(14, coins=4)
    mesa(t, coins=2)
    t.flat(14, coins=4)
    t.hill(6, 10, 6, 1.5, coins=6)
    t.flat(14, coins=5)
    t.bumps(4, 4.0, 0.35, coins=True)
    t.flat(14, coins=5)
    t.jump(4, 1.5, 5.5, coins=3)
    t.flat(18, coins=6)
    t.end_wall()
    return t


@level(8)
def snow_coins():
    t = Track(8, "Collect 25 coins", THEMES["snow"], coin_target=("25", 25))
    t.begin(18, coins=5)
    mesa(t, coins=3)
    t.flat(14, coins=3)
    t.jump(4, 1.5, 5.5, coins=3)
    t.flat(16, coins=5)
    t.jump(4, 1.5, 5.5, coins=3)
    t.flat(16, coins=5)
    t.hill(6, 6, 6, 1.2, coins=3)
    t.flat(14, coins=4)
    t.end_wall()
    return t


@level(9)
def canyon_crossing():
    t = Track(9, "Cross the canyon: see-saws, gaps and spikes", THEMES["canyon"])
    t.begin(22)
    t.checkpoint(-8)
    t.seesaw(8.0, 10.0)
    t.flat(16)
    t.jump(5, 1.0, 4.5, land=0.6)
    t.slope(6, -0.6)
    t.flat(14)
    t.checkpoint()
    t.hop(5, 1.0)
    t.spikes(2.0, dx=1.0)
    t.flat(18)
    mesa(t)
    t.flat(12)
    t.checkpoint()
    t.seesaw(8.0, 10.0)
    t.flat(14)
    t.jump(5, 1.2, 5.0)
    t.flat(14)
    t.hop(5, 1.0)
    t.spikes(2.0, dx=1.0)
    t.flat(14)
    t.finish()
    return t


@level(10)
def harbour_run():
    t = Track(10, "Through the harbour: containers, a gate and a rickety bridge", THEMES["docks"])
    t.begin(22)
    t.slope(10, 2.0)
    t.flat(6)
    t.sinking(10, 2.0)
    t.flat(14)
    t.checkpoint()
    mesa(t)
    t.flat(12)
    t.gate()
    t.flat(12)
    t.planks(12)
    t.flat(16)
    t.can()
    t.flat(10)
    t.checkpoint()
    t.jump(4, 1.5, 5.5)
    t.flat(12)
    t.slope(8, 1.5)
    t.flat(4)
    t.sinking(10, 1.5)
    t.flat(14)
    t.gate()
    t.flat(8)
    t.jump(4, 1.5, 5.5)
    t.flat(12)
    t.finish()
    return t


@level(11)
def factory_coins_tables():
    # Up the loading ramp and down to the lower floor, braking: too fast off the edge and the rider lands hard.
    t = Track(11, "Collect 50 coins in the factory", THEMES["factory"], coin_target=("75", 50))
    t.begin(26, coins=14)
    t.hill(4, 10, 4, 1.5, coins=9)
    t.flat(12, coins=6)
    mesa(t, coins=3)
    t.flat(16, coins=10)
    t.jump(4, 1.5, 5.5, coins=3)
    t.flat(14, coins=8)
    t.hill(4, 10, 4, 2.0, coins=6)
    t.flat(14, coins=8)
    t.jump(4, 1.5, 5.5, coins=3)
    t.flat(20, coins=12)
    t.end_wall()
    return t


# ----------------------------------------------------------------------------------------------- 12 to 17
@level(12)
def rooftop_coins():
    t = Track(12, "Collect 45 coins on the rooftops", THEMES["city"], coin_target=("45", 45))
    t.bottom = -8.0
    t.begin(22, coins=7)
    t.slope(10, 2.0, coins=4)
    t.flat(12, coins=4)
    t.drop(4.5, 1.5)
    t.flat(16, coins=6)
    mesa(t, coins=3)
    t.flat(16, coins=6)
    leap(t, coins=3)
    t.flat(14, coins=5)
    t.slope(8, 1.5, coins=3)
    t.flat(12, coins=4)
    t.drop(4.5, 2.0)
    t.flat(16, coins=6)
    t.jump(5, 1.0, 4.5, coins=3)
    t.flat(14, coins=5)
    t.steps(4, -0.4, 2.0, coins=True)
    t.flat(16, coins=5)
    t.end_wall()
    return t


@level(13)
def factory_coins():
    t = Track(13, "Collect 35 coins in the factory", THEMES["factory"], coin_target=("35", 35))
    t.begin(22, coins=6)
    t.gate()
    t.flat(12, coins=4)
    t.jump(4, 1.5, 5.5, coins=3)
    t.flat(18, coins=4)
    leap(t, coins=3)
    t.flat(14, coins=5)
    t.seesaw(8.0, 10.0)
    t.flat(16, coins=6)
    mesa(t, coins=2)
    t.flat(16, coins=6)
    t.sinking(10, 1.5)
    t.flat(16, coins=6)
    t.logs(4, 3.0)
    t.flat(18, coins=7)
    t.end_wall()
    return t


@level(14)
def long_valley_coins():
    t = Track(14, "Collect 90 coins along the valley", THEMES["autumn"], coin_target=("90", 90))
    t.begin(26, coins=9)
    t.jump(4, 1.5, 5.5, coins=3)
    t.flat(12, coins=4)
    t.hill(6, 8, 6, 1.2, coins=4)
    t.flat(18, coins=7)
    mesa(t, coins=3)
    t.flat(16, coins=6)
    t.checkpoint()
    t.jump(5, 1.0, 4.5, coins=3)
    t.flat(18, coins=7)
    t.slope(12, 2.5, coins=5)
    t.flat(12, coins=4)
    t.steps(5, -0.5, 2.0, coins=True)
    t.flat(18, coins=7)
    t.can()
    t.checkpoint()
    leap(t, coins=3)
    t.flat(16, coins=6)
    t.bumps(5, 4.0, 0.35, coins=True)
    t.flat(18, coins=7)
    t.hill(6, 10, 6, 1.5, coins=6)
    t.flat(16, coins=6)
    t.checkpoint()
    t.bumps(4, 4.0, 0.35, coins=True)
    t.flat(18, coins=7)
    t.seesaw(8.0, 10.0)
    t.flat(26, coins=9)
    t.end_wall()
    return t


@level(15)
def lava_coins():
    t = Track(15, "Collect 60 coins over the lava", THEMES["volcano"], coin_target=("60", 60))
    t.begin(24, coins=8)
    t.kicker(5, 1.0)
    t.coin_arc(3, 7.8, 11.3, spacing=1.1, start=0.8)
    t.y -= 1.0
    t.lava(4.0)
    t.flat(16, coins=6)
    t.checkpoint()
    mesa(t, coins=3)
    t.flat(16, coins=6)
    t.kicker(5, 1.0)
    t.coin_arc(3, 7.8, 11.3, spacing=1.1, start=0.8)
    t.y -= 1.0
    t.lava(4.0)
    t.flat(18, coins=7)
    t.can()
    t.checkpoint()
    leap(t, coins=3)
    t.flat(14, coins=5)
    t.jump(5, 1.0, 4.5, coins=3)
    t.flat(16, coins=6)
    t.hop(5, 1.0)
    t.saw(1.5)
    t.flat(24, coins=8)
    t.end_wall()
    return t


@level(16)
def night_loop():
    t = Track(16, "Ride the loop at night", THEMES["night"])
    t.begin(26)
    t.jump(5, 1.0, 4.5)
    t.flat(18)
    t.checkpoint()
    t.flat(8)
    t.loop(2.5, 24)
    t.flat(20)
    mesa(t)
    t.flat(14)
    t.checkpoint()
    t.hill(6, 6, 6, 1.5)
    t.flat(12)
    t.planks(12)
    t.flat(16)
    t.can()
    leap(t)
    t.flat(14)
    t.bumps(4, 4.0, 0.35)
    t.flat(14)
    t.loop(2.5, 24)
    t.flat(16)
    t.finish()
    return t


@level(17)
def snow_air_coins():
    t = Track(17, "Collect 20 coins high in the air", THEMES["snow"], coin_target=("20", 20))
    t.begin(16, coins=3)
    mesa(t)
    t.flat(6)
    t.kicker(5, 1.2)
    t.coin_arc(5, 8.6, 13.5, spacing=0.9, start=0.8)
    t.gap(5.0, t.y - 1.2)
    t.flat(14, coins=3)
    leap(t, coins=3)
    t.flat(14, coins=3)
    t.hill(16, 4, 14, 3.5)
    t.flat(12)
    t.kicker(5, 1.2)
    t.coin_arc(5, 8.6, 13.5, spacing=0.9, start=0.8)
    t.gap(5.0, t.y - 1.2)
    t.flat(14)
    t.end_wall()
    return t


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
