#!/usr/bin/python3
"""Refuses an include that points from a layer to a layer above it, or, inside a layer that is
split into subfolders, from a source's subfolder to one above it (a test may use its whole layer)."""
import pathlib
import re
import sys

# The layers, lowest first.
LAYERS = ["platform/os", "platform/xbase", "platform/dbf", "platform/kit", "helpers", "screen",
          "reports", "shell", "admin", "printing", "funds", "app"]
# The subfolders of a split layer, lowest first. A file directly in the layer's folder stands
# above all of its subfolders.
SUBLAYERS = {
    "platform/kit": ["app", "data", "net", "sheet", "forms", "controls", "grid", "print", "report"],
    "screen": ["forms", "controls", "dialogs", "data", "grids"],
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def rank(path):
    """(layer, subfolder) of a path below src/, or None outside every layer."""
    for index, layer in enumerate(LAYERS):
        if path == layer or path.startswith(layer + "/"):
            order = SUBLAYERS.get(layer)
            if not order:
                return (index, 0)
            rest = path[len(layer) + 1:].split("/")
            if len(rest) == 1:
                return (index, len(order))
            if rest[0] not in order:
                return (index, -1)
            return (index, order.index(rest[0]))
    return None


def bench_rank(name):
    """A benchmark belongs to the kit's layer, or to the layer its name begins with when that
    one is higher ("screen_grid_bench.cpp" measures the screens)."""
    own = LAYERS.index("platform/kit")
    prefix = name.split("_", 1)[0]
    for index, layer in enumerate(LAYERS):
        if layer.split("/")[-1] == prefix:
            own = max(own, index)
    return (own, 1000)


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    failures = []
    for top in ("src", "tests", "bench"):
        for file in sorted((root / top).rglob("*")):
            if file.suffix not in (".h", ".cpp"):
                continue
            relative = file.relative_to(root / top).as_posix()
            own = bench_rank(file.name) if top == "bench" else rank(relative)
            if own is None:
                continue
            if own[1] < 0:
                failures.append(f"{file.relative_to(root)}: lies in a subfolder the layer check does not know")
                continue
            for target in INCLUDE.findall(file.read_text(errors="replace")):
                target_rank = rank(target)
                if target_rank is None:
                    continue
                if target_rank[0] > own[0]:
                    failures.append(f'{file.relative_to(root)}: includes "{target}", a layer above its own')
                elif top == "src" and target_rank[0] == own[0] and target_rank[1] > own[1]:
                    failures.append(f'{file.relative_to(root)}: includes "{target}", a subfolder above its own')
    print("\n".join(failures)) if failures else None
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
