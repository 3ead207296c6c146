"""The level registry of tools/make_levels.py and the two shapes every level from 6 (mesa) and 12 (leap) is
built on."""
from __future__ import annotations

from levelkit import Track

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
