#!/usr/bin/env python3
"""Soak: plays start -> menu -> garage -> level -> quit again and again, one game process a cycle, on one
saved game, headless, and says whether anything went wrong.

    tools/soak.py [--cycles 1000] [--binary build/release/app/kickstand] [--data-dir DIR] [--keep]

Each cycle is a fresh `kickstand --headless --no-ads` playing a script: wait for the menu, check the saved game
(the reward claimed, 2000 coins, level 1 passed), into the garage and back, the level grid, level 1,
start riding, quit. The first cycle claims the first-time reward instead of checking it, and starts the
ride from the help panel a new player sees. After each cycle
the save must pass SQLite's full integrity check and hold the same values.

Figures at the end: cycles run, crashes (a signal or an exit code other than 0), failed checks, the peak
memory (RSS) of the first and last tenth of the cycles and its growth (goal: under 5 %), the size of the
data directory, and seconds per cycle. Exits 1 when a cycle crashed or failed or the RSS grew 5 % or more
(the growth is judged only with 20 cycles or more: fewer are too few to tell).
"""
from __future__ import annotations

import argparse
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
COINS = 2000  # the first-time reward; nothing else in a cycle pays or spends

CLAIM = """\
wait-until scene Menu 20
wait 0.6
click mainUiCanvas/1stTimeReward/ClaimButton
wait 1.2
"""
CHECK = f"""\
wait-until scene Menu 20
wait 1.5
expect-int 1stReward 1
expect-int Currency {COINS}
expect-int LevelPassed 1
expect-int Tutorial 1
"""
CYCLE = """\
expect-active mainUiCanvas/MainPanel
click mainUiCanvas/MainPanel/GarageButton
wait 1.5
expect-active mainUiCanvas/GaragePanel
click mainUiCanvas/GaragePanel/BackButton
wait 1.5
click mainUiCanvas/MainPanel/PlayButton
wait 1.0
click mainUiCanvas/LevelsPanel/Page1/Level1
wait-until scene GamePlay 20
wait 1.0
{help}axis Vertical 1
wait 3
quit
"""
# Only a new player's first level shows the help panel; its button starts the ride.
HELP = "click GameCanvas/HelpPanel/StartButton\n"


def check_save(data_dir: Path) -> str | None:
    """Why the save is not intact, or None."""
    save = data_dir / "save.db"
    if not save.is_file():
        return "no save.db"
    try:
        # Read-only, so the check never changes what the next cycle opens.
        with sqlite3.connect(f"file:{save}?mode=ro", uri=True) as db:
            result = db.execute("PRAGMA integrity_check").fetchall()
            if result != [("ok",)]:
                return f"integrity check: {result[:3]}"
            rows = dict(db.execute("SELECT key, value FROM kv WHERE key IN ('Currency', '1stReward')"))
    except sqlite3.Error as e:
        return f"cannot read the save: {e}"
    if rows.get("Currency") != COINS or rows.get("1stReward") != 1:
        return f"the save holds {rows}, expected Currency {COINS} and 1stReward 1"
    return None


def run_cycle(binary: Path, data_dir: Path, script: str) -> tuple[int, int, str]:
    """Exit code (negative: the signal), peak RSS in KiB, the end of standard error."""
    with tempfile.TemporaryFile() as err:
        proc = subprocess.Popen([str(binary), "--headless", "--no-ads", "--data-dir", str(data_dir), "--script", "-",
                                 "--max-seconds", "120"],
                                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=err)
        proc.stdin.write(script.encode())
        proc.stdin.close()
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        err.seek(0)
        tail = err.read().decode(errors="replace").strip().splitlines()[-3:]
    return proc.returncode, usage.ru_maxrss, " | ".join(tail)


def dir_size(path: Path) -> int:
    return sum(f.stat().st_size for f in path.rglob("*") if f.is_file())


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--cycles", type=int, default=1000)
    ap.add_argument("--binary", type=Path, default=ROOT / "build" / "release" / "app" / "kickstand")
    ap.add_argument("--data-dir", type=Path, help="the saved game to soak (default: a fresh one)")
    ap.add_argument("--keep", action="store_true", help="keep the fresh data directory afterwards")
    args = ap.parse_args(argv)
    if args.cycles < 1:
        ap.error("--cycles: at least 1")
    if not os.access(args.binary, os.X_OK):
        ap.error(f"--binary: {args.binary} is not a built kickstand (cmake --build --preset release)")
    fresh = args.data_dir is None
    data_dir = Path(tempfile.mkdtemp(prefix="kickstand-soak-")) if fresh else args.data_dir

    crashes, failures, rss = [], [], []
    started = time.monotonic()
    try:
        for n in range(1, args.cycles + 1):
            first = n == 1 and fresh
            script = (CLAIM if first else CHECK) + CYCLE.format(help=HELP if first else "")
            code, peak, tail = run_cycle(args.binary, data_dir, script)
            rss.append(peak)
            if code < 0 or code not in (0, 1, 2, 3):
                crashes.append(f"cycle {n}: exit {code}: {tail}")
            elif code != 0:
                failures.append(f"cycle {n}: exit {code}: {tail}")
            elif why := check_save(data_dir):
                failures.append(f"cycle {n}: {why}")
            if n == 1 or n % 50 == 0 or n == args.cycles:
                print(f"cycle {n}/{args.cycles}: peak RSS {peak / 1024:.1f} MiB, "
                      f"{len(crashes)} crashes, {len(failures)} failures", flush=True)
            if len(crashes) + len(failures) >= 10:
                print("stopping: ten cycles went wrong", file=sys.stderr)
                break
        seconds = time.monotonic() - started
        tenth = max(1, len(rss) // 10)
        first, last = statistics.median(rss[:tenth]), statistics.median(rss[-tenth:])
        growth = 100.0 * (last - first) / first
        print(f"\n{len(rss)} cycles in {seconds:.0f} s ({seconds / len(rss):.2f} s a cycle)")
        print(f"crashes: {len(crashes)}, failed cycles or saves: {len(failures)}")
        for line in crashes + failures:
            print("  " + line)
        print(f"peak RSS, median of the first {tenth}: {first / 1024:.1f} MiB; of the last {tenth}: "
              f"{last / 1024:.1f} MiB; growth {growth:+.2f} % (goal under 5 %)")
        print(f"data directory: {dir_size(data_dir) / 1024:.0f} KiB "
              f"({', '.join(sorted(p.name for p in data_dir.iterdir()))})")
        bad = bool(crashes or failures) or (len(rss) >= 20 and growth >= 5.0)
        return 1 if bad else 0
    finally:
        if fresh and not args.keep:
            shutil.rmtree(data_dir, ignore_errors=True)
        elif fresh:
            print(f"kept {data_dir}")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
