#!/usr/bin/python3
"""Refuses an include that points from a layer to a layer above it."""
import pathlib
import re
import sys

# The layers, lowest first.
LAYERS = ["platform/os", "platform/xbase", "platform/dbf", "platform/kit", "helpers", "screen",
          "reports", "shell", "admin", "printing", "funds", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def rank(path):
    for index, layer in enumerate(LAYERS):
        if path == layer or path.startswith(layer + "/"):
            return index
    return -1


def bench_rank(name):
    """A benchmark belongs to the kit's layer, or to the layer its name begins with when that
    one is higher ("screen_grid_bench.cpp" measures the screens)."""
    own = LAYERS.index("platform/kit")
    prefix = name.split("_", 1)[0]
    for index, layer in enumerate(LAYERS):
        if layer.split("/")[-1] == prefix:
            own = max(own, index)
    return own


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    failures = []
    for top in ("src", "tests", "bench"):
        for file in sorted((root / top).rglob("*")):
            if file.suffix not in (".h", ".cpp"):
                continue
            relative = file.relative_to(root / top).as_posix()
            own = bench_rank(file.name) if top == "bench" else rank(relative)
            if own < 0:
                continue
            for target in INCLUDE.findall(file.read_text(errors="replace")):
                if rank(target) > own:
                    failures.append(f'{file.relative_to(root)}: includes "{target}", a layer above its own')
    print("\n".join(failures)) if failures else None
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
