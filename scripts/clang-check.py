#!/usr/bin/env python3
"""Checks that the program's sources also compile with clang: a syntax-only pass (-fsyntax-only
-Werror, the build's own flags) over every source of the libraries and programs, read from the
compile commands of a configured build folder (default build-test). Each library is checked in
its batches, as the build compiles it, so the pass costs a fraction of a build (about five
minutes with two jobs).

    python3 scripts/clang-check.py [build folder] [-j N]

Exits non-zero, printing clang's messages, when any batch fails. Needs clang++-16 (install-deps)."""

import argparse
import concurrent.futures
import json
import os
import shlex
import shutil
import subprocess
import sys
import time

# Flags of the GCC build that mean nothing to a syntax check, or that clang reads differently.
DROPPED_PREFIXES = ("-fsanitize", "-fno-sanitize", "-Winvalid-pch", "-g", "-O")


def clang_command(entry, clang):
    words = shlex.split(entry["command"])
    words = words[1:]  # the compiler
    kept = []
    skip = False
    for index, word in enumerate(words):
        if skip:
            skip = False
            continue
        if word in ("-o", "-include"):
            # The precompiled header is GCC's; its header text is what the sources get anyway.
            skip = True
            if word == "-include" and not words[index + 1].endswith("cmake_pch.hxx"):
                kept += [word, words[index + 1]]
            continue
        if word == "-c":
            continue
        if word.startswith(DROPPED_PREFIXES):
            continue
        kept.append(word)
    return [clang, "-fsyntax-only", "-Wno-unknown-warning-option"] + kept


def wanted(entry, source_root):
    file = entry["file"]
    # The product's sources and their batches; test programs and benchmarks are not checked.
    if "/tests/" in file or "/bench/" in file or "_autogen/" in file:
        return False
    return "/Unity/" in file or file.startswith(os.path.join(source_root, "src") + os.sep)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build-test")
    parser.add_argument("-j", type=int, default=2)
    args = parser.parse_args()
    # Clang 16 is the first to read the library's std::source_location and lambdas that capture
    # structured bindings, both of which the sources use.
    clang = shutil.which("clang++-16")
    if clang is None:
        print("clang-check: clang++-16 is not installed (scripts/install-deps.sh)", file=sys.stderr)
        return 2
    source_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    database = os.path.join(args.build, "compile_commands.json")
    with open(database) as handle:
        entries = [entry for entry in json.load(handle) if wanted(entry, source_root)]
    started = time.monotonic()

    def check(entry):
        run = subprocess.run(clang_command(entry, clang), cwd=entry["directory"], capture_output=True, text=True)
        return entry["file"], run.returncode, run.stderr

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.j)) as pool:
        for file, code, errors in pool.map(check, entries):
            if code != 0:
                failed += 1
                print(f"clang-check: {file}\n{errors}", file=sys.stderr)
    seconds = time.monotonic() - started
    print(f"clang-check: {len(entries)} batches, {failed} failed, {seconds:.0f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
