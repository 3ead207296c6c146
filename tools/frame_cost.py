#!/usr/bin/env python3
"""Frame cost: the instructions one drawn frame takes, counted by valgrind's callgrind, for side-by-side
comparisons that wall-clock timing on a shared or virtual machine is too noisy to settle.

    tools/frame_cost.py [--binary build/ci/app/kickstand] [--level N] [--quality Low]
                        [--render-scale S] [--frame-scale S]
                        [--frames 20] [--warm-up 30] [--renderer-threads 2] [--width W --height H]

Runs the game twice at once, headless and drawing off screen, on a fresh saved game: the menu (or level
N), then `--warm-up` frames (programs built, first uploads), and in the second run `--frames` frames more.
The difference between the two is the cost of those frames alone, printed per frame: the whole process,
the game's own thread (which also feeds the renderer its triangles) and the renderer's threads (the
software renderer's rasterising; LP_NUM_THREADS is set from `--renderer-threads`). A level is shown at
its start with nobody riding. The counts move by a percent or two between runs, as the renderer's threads
split the work; a change worth making shows well beyond that.

Needs valgrind (apt-get install valgrind). Each run takes a few minutes: the software renderer's compiler
is slow under valgrind.
"""
from __future__ import annotations

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def script(args: argparse.Namespace, frames: int) -> str:
    lines = ["set-int Tutorial 1", "set-int 1stReward 1"]
    if args.level is None:
        lines.append("load-scene 1")
    lines += [f"wait-frames {frames}", "quit"]
    return "\n".join(lines) + "\n"


def start(args: argparse.Namespace, work: Path, name: str, frames: int) -> tuple[subprocess.Popen, Path]:
    d = work / name
    d.mkdir()
    (d / "script").write_text(script(args, frames))
    game = [str(args.binary), "--headless", "--no-ads", "--offline", "--data-dir", str(d / "data"),
            "--quality", args.quality, "--width", str(args.width), "--height", str(args.height),
            "--script", str(d / "script"), "--screenshot", str(d / "last.png")]
    if args.level is not None:
        game += ["--level", str(args.level)]
    for flag, value in (("--render-scale", args.render_scale), ("--frame-scale", args.frame_scale)):
        if value is not None:
            game += [flag, str(value)]
    cmd = ["valgrind", "--tool=callgrind", "--separate-threads=yes", "--smc-check=all-non-file",
           f"--callgrind-out-file={d / 'cg.out'}"] + game
    env = dict(os.environ, LP_NUM_THREADS=str(args.renderer_threads))
    log = open(d / "log", "w")
    return subprocess.Popen(cmd, env=env, stdout=log, stderr=subprocess.STDOUT), d


def counts(d: Path) -> dict[int, int]:
    """Instructions of each thread (1 is the game's own), from callgrind's per-thread files."""
    out: dict[int, int] = {}
    for f in d.glob("cg.out-*"):
        thread = total = None
        with open(f, errors="replace") as fh:
            for line in fh:
                if line.startswith("thread:"):
                    thread = int(line.split()[1])
                elif line.startswith("summary:"):
                    total = int(line.split()[1])
                if thread is not None and total is not None:
                    break
        if thread is not None and total is not None:
            out[thread] = total
    return out


def main() -> int:
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--binary", type=Path, default=ROOT / "build" / "ci" / "app" / "kickstand")
    p.add_argument("--level", type=int, choices=range(1, 33), metavar="N", help="a level instead of the menu")
    p.add_argument("--quality", default="Low")
    p.add_argument("--frames", type=int, default=20)
    p.add_argument("--warm-up", type=int, default=30)
    p.add_argument("--renderer-threads", type=int, default=2)
    p.add_argument("--width", type=int, default=1280)
    p.add_argument("--height", type=int, default=720)
    p.add_argument("--render-scale", type=float, help="the game's --render-scale (the quality's own by default)")
    p.add_argument("--frame-scale", type=float, help="the game's --frame-scale (1 by default)")
    args = p.parse_args()
    if not shutil.which("valgrind"):
        print("frame_cost: valgrind is not installed (apt-get install valgrind)", file=sys.stderr)
        return 2
    if not args.binary.is_file():
        print(f"frame_cost: no game at {args.binary} (build it, or pass --binary)", file=sys.stderr)
        return 2
    if args.frames < 1 or args.warm_up < 1 or args.renderer_threads < 1:
        print("frame_cost: --frames, --warm-up and --renderer-threads must be at least 1", file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory(prefix="frame_cost.") as tmp:
        work = Path(tmp)
        runs = [start(args, work, "short", args.warm_up), start(args, work, "long", args.warm_up + args.frames)]
        for proc, d in runs:
            if proc.wait() != 0:
                tail = (d / "log").read_text(errors="replace").splitlines()[-5:]
                print(f"frame_cost: the {d.name} run failed:\n  " + "\n  ".join(tail), file=sys.stderr)
                return 1
        short, long = counts(runs[0][1]), counts(runs[1][1])
    if 1 not in short or 1 not in long:
        print("frame_cost: callgrind wrote no counts", file=sys.stderr)
        return 1
    n = args.frames
    main_ir = (long[1] - short[1]) / n
    rest = (sum(v for k, v in long.items() if k != 1) - sum(v for k, v in short.items() if k != 1)) / n
    what = "menu" if args.level is None else f"level {args.level}"
    scales = "".join(f", {name} {value}" for name, value in (("render scale", args.render_scale),
                                                               ("frame scale", args.frame_scale))
                     if value is not None)
    print(f"{what}, {args.quality}{scales}, {args.width}x{args.height}, {args.renderer_threads} renderer threads, "
          f"{n} frames after {args.warm_up}:")
    print(f"  per frame: {(main_ir + rest) / 1e6:8.1f} M instructions, the game's thread {main_ir / 1e6:.1f} M, "
          f"the renderer's threads {rest / 1e6:.1f} M")
    return 0


if __name__ == "__main__":
    sys.exit(main())
