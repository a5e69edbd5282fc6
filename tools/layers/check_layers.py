#!/usr/bin/env python3
"""Checks the include graph between the folders of src/.

Every folder has a place in LAYERS, from the bottom up. A file may include from its
own folder and from folders below it; an include that points up (and so any cycle)
is an error, unless INTENDED lists it. A folder missing from LAYERS is an error too,
so a new folder has to be placed.

Usage: check_layers.py [src] [--graph]   (--graph prints the arrows with their counts)
"""
import collections
import pathlib
import re
import sys

# From the bottom up: the platform seam, the core (no Qt), then the GUI.
LAYERS = [
    "platform/platform",
    "core/model",
    "core/feed",
    "core/look",
    "core/ringing",
    "core/desktop",
    "core/app",
    "gui/look",
    "gui/controls",
    "gui/host",
    "gui/ringing",
    "gui/desktop",
    "gui/pages",
    "gui/app",
]
# Upward includes that are meant to be there: (from folder, to folder).
INTENDED: set[tuple[str, str]] = set()
# Where a quoted include is looked up after the including file's own folder.
INCLUDE_ROOTS = ["platform", "core", "gui"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(rel: pathlib.PurePosixPath) -> str:
    return "/".join(rel.parts[:2])


def resolve(src: pathlib.Path, including: pathlib.Path, name: str) -> pathlib.Path | None:
    for base in [including.parent] + [src / r for r in INCLUDE_ROOTS]:
        candidate = base / name
        if candidate.is_file():
            return candidate
    return None


def main() -> int:
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    src = pathlib.Path(args[0] if args else pathlib.Path(__file__).resolve().parents[2] / "src").resolve()
    rank = {f: i for i, f in enumerate(LAYERS)}
    arrows: collections.Counter[tuple[str, str]] = collections.Counter()
    errors = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".inc") or not path.is_file():
            continue
        rel = pathlib.PurePosixPath(path.relative_to(src).as_posix())
        if len(rel.parts) < 3:
            errors.append(f"{rel}: not inside a layer's subsystem folder (src/<layer>/<folder>/)")
            continue
        here = folder_of(rel)
        if here not in rank:
            errors.append(f"{rel}: folder {here} has no place in the layers of {pathlib.Path(__file__).name}")
            continue
        for name in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            target = resolve(src, path, name)
            if target is None:
                continue  # generated or outside src (e.g. a build-time header)
            there = folder_of(pathlib.PurePosixPath(target.relative_to(src).as_posix()))
            if there == here:
                continue
            arrows[(here, there)] += 1
            if there not in rank:
                errors.append(f"{rel}: includes {name} from unplaced folder {there}")
            elif rank[there] > rank[here] and (here, there) not in INTENDED:
                errors.append(f"{rel}: includes {name}, from {there}, which is above {here}")
    if "--graph" in sys.argv:
        for (a, b), n in sorted(arrows.items(), key=lambda kv: (rank.get(kv[0][0], -1), kv[0][1])):
            print(f"{a} -> {b} ({n})")
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        return 1
    print(f"layers: {len(arrows)} arrows between {len({f for a in arrows for f in a})} folders, none upward")
    return 0


if __name__ == "__main__":
    sys.exit(main())
