#!/usr/bin/env python3
"""Checks the include structure against the module table (cmake/modules.txt).

Four rules, all errors:
  - a file includes a header of a module that its own module does not list as a dependency
    (dependencies are not transitive: a module lists every module it includes from);
  - a file includes a header that the table marks private to another module (`private: HEADER ...`:
    only files of the header's own module may include it);
  - files include each other, directly or through others;
  - components include each other. A component is a header and its source (x.h and x.cpp count as one),
    so "a.cpp includes b.h and b.cpp includes a.h" is a circle as much as two headers including each other.
The table itself must have no cycle, so no two modules can reach each other. A module is a folder, or one
component (`src/gameplay/save_keys` is save_keys.h with save_keys.cpp) when a folder holds a piece that
others depend on without depending on the rest of it.

Only quoted includes of files in the tree are read; angle-bracket includes are the standard library and
third-party packages. A file in no module of the table is an error too, so a new folder gets declared.

Usage: check_modules.py [--root DIR] [--table FILE] [--stamp FILE]
Exits 0 when clean, 1 with one line per problem otherwise. --stamp touches FILE on success (for a build
step that reruns only when something changed).
"""
import argparse
import os
import re
import sys
from collections import defaultdict

SOURCE_DIRS = ("engine", "vehicle", "sdk", "src", "scenes", "app", "tests", "bench", "fuzz")
SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_table(path):
    """Returns ({module: set(dependencies)}, allowed includes, allowed cycles, private headers).

    Lines are `module: dep dep ...`; `#` starts a comment; `folder/*` stands for every module in folder. Two kinds of line list what is known to be wrong
    today and is waiting to be cut, so the check can be on while it is:
      allow-include: FILE HEADER     FILE may include HEADER although its module may not
      allow-cycle: COMPONENT ...     these components may include each other (a found cycle must lie
                                     within one such list)
    and one marks a module's internals:
      private: HEADER ...            only files of HEADER's own module may include it
    An allowance that no longer matches anything is an error too, so the list only ever shrinks.
    """
    table, includes, cycles_ok, private = {}, set(), [], set()
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            if ":" not in line:
                sys.exit(f"{path}:{number}: expected 'module: dependencies'")
            name, deps = line.split(":", 1)
            name = name.strip().rstrip("/")
            if name == "allow-include":
                pair = deps.split()
                if len(pair) != 2:
                    sys.exit(f"{path}:{number}: allow-include takes a file and a header")
                includes.add(tuple(pair))
                continue
            if name == "allow-cycle":
                cycles_ok.append(set(deps.split()))
                continue
            if name == "private":
                headers = deps.split()
                if not headers:
                    sys.exit(f"{path}:{number}: private takes one or more headers")
                private |= set(headers)
                continue
            if name in table:
                sys.exit(f"{path}:{number}: module {name} is declared twice")
            table[name] = {d.rstrip("/") for d in deps.split()}
    for name, deps in table.items():
        expanded = set()
        for d in deps:
            if d.endswith("/*"):
                # every declared module under that folder (the folder's own module too)
                folder = d[:-2]
                found = {m for m in table if (m == folder or m.startswith(folder + "/")) and m != name}
                if not found:
                    sys.exit(f"{path}: module {name} depends on {d}, which matches no module")
                expanded |= found
            elif d not in table:
                sys.exit(f"{path}: module {name} depends on {d}, which is not declared")
            else:
                expanded.add(d)
        table[name] = expanded
    return table, includes, cycles_ok, private


def component(path):
    """A header and its source are one component: x.h and x.cpp."""
    return os.path.splitext(path)[0]


def module_of(path, modules):
    """The longest declared module that is a folder prefix of `path`."""
    best = None
    stem = os.path.splitext(path)[0]
    for m in modules:
        if stem == m or path.startswith(m + "/"):
            if best is None or len(m) > len(best):
                best = m
    return best


def source_files(root):
    for top in SOURCE_DIRS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = sorted(d for d in dirnames if d not in ("corpus",))
            for name in sorted(filenames):
                if name.endswith(SUFFIXES):
                    yield os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")


def includes_of(root, path):
    """(line number, resolved repository path) of each quoted include that names a file in the tree."""
    found = []
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            local = os.path.normpath(os.path.join(os.path.dirname(path), target)).replace(os.sep, "/")
            if os.path.isfile(os.path.join(root, target)):
                found.append((number, target))
            elif os.path.isfile(os.path.join(root, local)):
                found.append((number, local))
    return found


def cycles(graph):
    """Strongly connected components of more than one node (Tarjan, iterative)."""
    index, low, on_stack, stack, out = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    n = stack.pop()
                    on_stack.discard(n)
                    group.append(n)
                    if n == node:
                        break
                if len(group) > 1:
                    out.append(sorted(group))
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--table", default=None)
    parser.add_argument("--stamp", default=None)
    parser.add_argument("--verbose", action="store_true", help="also list the allowances still in use")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    table, allowed_includes, allowed_cycles, private = read_table(
        args.table or os.path.join(root, "cmake", "modules.txt"))

    problems, known = [], []
    for header in sorted(private):
        if not os.path.isfile(os.path.join(root, header)):
            problems.append(f"private {header}: no such file")
        elif module_of(header, table) is None:
            problems.append(f"private {header}: in no module")
    used_includes = set()
    files = defaultdict(set)  # file -> files it includes
    for path in source_files(root):
        own = module_of(path, table)
        if own is None:
            problems.append(f"{path}: in no module of cmake/modules.txt")
            continue
        for number, target in includes_of(root, path):
            files[path].add(target)
            theirs = module_of(target, table)
            if theirs is None:
                problems.append(f"{path}:{number}: includes {target}, which is in no module")
            elif target in private and theirs != own:
                problems.append(f"{path}:{number}: {own} includes {target}, which is private to {theirs}")
            elif theirs != own and theirs not in table[own]:
                message = f"{path}:{number}: {own} includes {target} ({theirs}), not among its dependencies"
                if (path, target) in allowed_includes:
                    used_includes.add((path, target))
                    known.append(message)
                else:
                    problems.append(message)
    for pair in sorted(allowed_includes - used_includes):
        problems.append(f"allow-include {pair[0]} {pair[1]}: no longer happens; take it out of the table")

    for group in cycles(files):
        problems.append("include cycle between files: " + " <-> ".join(group))

    components = defaultdict(set)
    for path, targets in files.items():
        for target in targets:
            a, b = component(path), component(target)
            if a != b:
                components[a].add(b)
    used_cycles = set()
    for group in cycles(components):
        message = "components include each other: " + " <-> ".join(group)
        home = [i for i, allowed in enumerate(allowed_cycles) if set(group) <= allowed]
        if home:
            used_cycles.add(home[0])
            known.append(message)
        else:
            problems.append(message)
    for i, allowed in enumerate(allowed_cycles):
        if i not in used_cycles:
            problems.append("allow-cycle " + " ".join(sorted(allowed)) + ": no longer happens; take it out")

    for group in cycles({m: deps for m, deps in table.items()}):
        problems.append("cycle in cmake/modules.txt between modules: " + " <-> ".join(group))

    if args.verbose:
        for k in known:
            print("known: " + k)
    if problems:
        for p in problems:
            print(p)
        print(f"module check: {len(problems)} problem(s); the table is cmake/modules.txt")
        return 1
    if args.stamp:
        with open(args.stamp, "w", encoding="utf-8") as f:
            f.write("ok\n")
    print(f"module check: clean ({len(table)} modules, {len(known)} known exceptions still to cut)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
