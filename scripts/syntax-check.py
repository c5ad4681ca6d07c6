#!/usr/bin/env python3
"""Checks that the program's sources also compile with the other compiler: the test build
compiles with clang, the program itself (`make run`, `make bench`) with GCC. This pass reads the
compile commands of a configured build folder (default build-test) and runs the compiler that
folder does not use in syntax-only mode (-fsyntax-only -Werror, the build's own flags) over every
source of the libraries and programs, each library in its batches as the build compiles it, so
it costs a fraction of a build.

    python3 scripts/syntax-check.py [build folder] [-j N]

Exits non-zero, printing the compiler's messages, when any batch fails. Needs g++ and
clang++-16 (install-deps)."""

import argparse
import concurrent.futures
import json
import os
import shlex
import shutil
import subprocess
import sys
import time

# Flags of the build that mean nothing to a syntax check, or that the other compiler reads
# differently.
DROPPED_PREFIXES = ("-fsanitize", "-fno-sanitize", "-Winvalid-pch", "-g", "-O")


def is_clang(compiler):
    return "clang" in os.path.basename(compiler)


def check_command(entry, checker):
    words = shlex.split(entry["command"])
    words = words[1:]  # the compiler
    kept = []
    index = 0
    while index < len(words):
        word = words[index]
        following = words[index + 1] if index + 1 < len(words) else ""
        if word == "-o":
            index += 2
            continue
        if word == "-include" and following.endswith("cmake_pch.hxx"):
            # GCC's precompiled header: its header text is what the sources include anyway.
            index += 2
            continue
        if word == "-Xclang":
            # clang's precompiled header (-Xclang -include-pch -Xclang FILE, -Xclang -include
            # -Xclang FILE), dropped for the same reason.
            index += 4
            continue
        if word == "-c" or word.startswith(DROPPED_PREFIXES):
            index += 1
            continue
        kept.append(word)
        index += 1
    extra = ["-Wno-unknown-warning-option"] if is_clang(checker) else []
    return [checker, "-fsyntax-only"] + extra + kept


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
    source_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    database = os.path.join(args.build, "compile_commands.json")
    with open(database) as handle:
        entries = [entry for entry in json.load(handle) if wanted(entry, source_root)]
    if not entries:
        print(f"syntax-check: no sources in {database}", file=sys.stderr)
        return 2
    # Clang 16 is the first to read the library's std::source_location and lambdas that capture
    # structured bindings, both of which the sources use.
    built_with = shlex.split(entries[0]["command"])[0]
    wanted_checker = "g++" if is_clang(built_with) else "clang++-16"
    checker = shutil.which(wanted_checker)
    if checker is None:
        print(f"syntax-check: {wanted_checker} is not installed (scripts/install-deps.sh)", file=sys.stderr)
        return 2
    name = os.path.basename(checker)
    started = time.monotonic()

    def check(entry):
        run = subprocess.run(check_command(entry, checker), cwd=entry["directory"], capture_output=True, text=True)
        return entry["file"], run.returncode, run.stderr

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.j)) as pool:
        for file, code, errors in pool.map(check, entries):
            if code != 0:
                failed += 1
                print(f"syntax-check ({name}): {file}\n{errors}", file=sys.stderr)
    seconds = time.monotonic() - started
    print(f"syntax-check ({name}): {len(entries)} batches, {failed} failed, {seconds:.0f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
