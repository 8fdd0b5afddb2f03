#!/usr/bin/env python3
"""Fails when a Core file includes a Core folder that is not below its own.

Usage: check_core_includes.py [ROOT]   (ROOT holds core/; the repository by default)
"""
import pathlib
import re
import sys

# Top to bottom. A file may include its own folder and any folder on a lower line; folders on one
# line know nothing of each other. A subfolder belongs to the nearest folder named here (so
# core/platform/linux is core/platform), and `core` is the headers directly in core/ that every
# layer shares (fatal.h, app_config.h). main.cpp puts the whole application together.
LAYERS = [
    ["core/main.cpp"],
    ["core/shell", "core/service", "core/audio/engine"],
    ["core/platform", "core/audio/synthesis"],
    ["core/audio/analysis"],
    ["core/bridge", "core/audio/devices", "core/audio/rings"],
    ["core"],
]
LEVEL = {unit: level for level, units in enumerate(LAYERS) for unit in units}
PLACELESS = "{} has no place in LAYERS of tools/check_core_includes.py"
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"](core/[^>"]+)[>"]')


def unit_of(path):
    """The nearest entry of LAYERS that holds `path`, or None for a folder that has no place yet."""
    parts = path.split("/")
    for end in range(len(parts), 1, -1):
        if "/".join(parts[:end]) in LEVEL:
            return "/".join(parts[:end])
    return "core" if len(parts) == 2 else None


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[1])
    sources = [p for p in sorted((root / "core").rglob("*")) if p.suffix in {".h", ".hpp", ".cpp", ".cc", ".inc"}]
    if not sources:
        print(f"no Core sources under {root / 'core'}", file=sys.stderr)
        return 1
    failures = []
    for source in sources:
        name = source.relative_to(root).as_posix()
        own = unit_of(name)
        if own is None:
            failures.append(f"{name}: {PLACELESS.format(name.rsplit('/', 1)[0])}")
            continue
        for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = unit_of(match[1])
            where = f"{name}:{number}: includes {match[1]}"
            if target is None:
                failures.append(f"{where}, but {PLACELESS.format(match[1].rsplit('/', 1)[0])}")
            elif own != target and LEVEL[target] <= LEVEL[own]:
                relation = "beside" if LEVEL[target] == LEVEL[own] else "above"
                failures.append(f"{where}: {target} sits {relation} {own}")
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        order = "\n".join("  " + ", ".join(units) for units in LAYERS)
        print(f"Core includes point down this order, and folders on one line include none of each other:\n{order}",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
