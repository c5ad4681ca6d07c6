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


def precompiled_header(entry):
    """The precompiled header a build command includes (either compiler's form), or None."""
    words = shlex.split(entry["command"])
    for index, word in enumerate(words[:-1]):
        if word == "-include" or (word == "-Xclang" and index >= 2 and words[index - 1] == "-include"):
            if words[index + 1].endswith("cmake_pch.hxx"):
                return words[index + 1]
    return None


def check_command(entry, checker, header=None):
    """The checker's syntax-only command for a build command, including `header` (a copy of the
    build's precompiled header that the checker has precompiled beside it) when given."""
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
            # GCC's precompiled header: the build's own cannot be read by the other compiler.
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
    included = ["-include", header] if header else []
    return [checker, "-fsyntax-only"] + extra + included + kept


def precompile(entry, checker, header, folder):
    """Precompiles a copy of the build's `header` in `folder` with the checker, with the flags of
    one of its users: both compilers then load `folder`/cmake_pch.hxx precompiled. Returns the
    copy's path, or None when it cannot be made (the batches then read the headers as text)."""
    os.makedirs(folder, exist_ok=True)
    copy = os.path.join(folder, "cmake_pch.hxx")
    with open(header) as source, open(copy, "w") as target:
        # The build's header marks itself a system header in its own compiler's words.
        target.writelines(line for line in source if not line.startswith("#pragma"))
    output = copy + (".pch" if is_clang(checker) else ".gch")
    flags = [word for word in check_command(entry, checker) if word not in ("-fsyntax-only", entry["file"])]
    command = flags + ["-x", "c++-header", copy, "-o", output]
    run = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True)
    return copy if run.returncode == 0 else None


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
    # clang parses the standard library, Qt and GoogleTest once per precompiled header of the build
    # (one per kind of target) instead of once per batch, which halves its pass. GCC's syntax-only
    # pass loads its own precompiled headers hardly faster than it reads the headers.
    users = {}
    for entry in entries if is_clang(checker) else []:
        header = precompiled_header(entry)
        if header:
            users.setdefault(header, entry)
    folder = os.path.join(os.path.abspath(args.build), "syntax-check")
    def make(numbered):
        number, (header, entry) = numbered
        return header, precompile(entry, checker, header, os.path.join(folder, str(number)))

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.j)) as pool:
        made = dict(pool.map(make, enumerate(users.items())))

    def check(entry):
        header = made.get(precompiled_header(entry))
        run = subprocess.run(check_command(entry, checker, header), cwd=entry["directory"], capture_output=True,
                             text=True)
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
