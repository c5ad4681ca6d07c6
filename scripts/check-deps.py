#!/usr/bin/env python3
"""Checks that `make run` installs everything the program needs on a fresh machine.

The program's own build (no tests, no benchmarks) is configured in a temporary folder; every file
its CMake found (package configurations, libraries, headers, pkg-config modules, the compiler) is
traced to the Debian package that ships it, and that package must be in the run-time list of
scripts/install-deps.sh, or be pulled in by one that is. The packages the program loads at run
time must be in that list by name.

    check-deps.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

# Loaded at run time, so no build step finds them: the MariaDB plugin of Qt's SQL module, the
# fonts the printouts map the Windows faces to, the desktop's opener and mailer, Qt's Spanish
# translations and the CUPS client.
RUN_TIME = ["libqt6sql6-mysql", "fonts-liberation", "fonts-dejavu-core", "xdg-utils",
            "qt6-translations-l10n", "cups-client"]

CACHE_KEYS = re.compile(r"^([A-Za-z0-9_]+_(DIR|LIBRARY|INCLUDE_DIR|EXECUTABLE)|CMAKE_CXX_COMPILER|CMAKE_MAKE_PROGRAM|"
                        r"PKG_CONFIG_EXECUTABLE)(:[A-Z]+)?=(/.*)$")


def run_list(source):
    out = subprocess.run(["bash", os.path.join(source, "scripts/install-deps.sh"), "--list", "run"],
                         check=True, capture_output=True, text=True).stdout
    return set(out.split())


def packages_of(paths):
    """The package that ships each path (one dpkg look-up for all); None where none does."""
    real = {path: os.path.realpath(path) for path in paths}
    result = subprocess.run(["dpkg-query", "-S", *sorted(set(real.values()))], capture_output=True, text=True)
    owners = {}
    for line in result.stdout.splitlines():
        names, _, owned = line.partition(": ")
        owners.setdefault(owned.strip(), names.split(",")[0].split(":")[0].strip())
    return {path: owners.get(real[path]) for path in paths}


def depends_of(package):
    result = subprocess.run(["dpkg-query", "-W", "-f=${Depends},${Pre-Depends}", package],
                            capture_output=True, text=True)
    names = set()
    for alternative in result.stdout.split(","):
        for choice in alternative.split("|"):
            name = choice.strip().split(" ")[0].split(":")[0]
            if name:
                names.add(name)
    return names


def closure(packages, depth=3):
    found = set(packages)
    frontier = set(packages)
    for _ in range(depth):
        frontier = {d for p in frontier for d in depends_of(p)} - found
        found |= frontier
    return found


def found_files(source, build):
    generator = ["-G", "Ninja"] if subprocess.run(["which", "ninja"], capture_output=True).returncode == 0 else []
    subprocess.run(["cmake", "-S", source, "-B", build, *generator, "-DFONDO_TESTS=OFF", "-DFONDO_BENCH=OFF",
                    "-DCMAKE_BUILD_TYPE=Release"], check=True, capture_output=True, text=True)
    files = set()
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            match = CACHE_KEYS.match(line.strip())
            path = match.group(4) if match else ""
            ours = path in (source, build) or path.startswith((source + "/", build + "/"))
            if not path or ours or "glu" in match.group(1).lower():
                continue  # our own folders; GLU is an optional look-up of Qt's that nothing links
            if os.path.isdir(path):
                # A package's configuration folder: the files in it are the package's own.
                inside = [os.path.join(path, name) for name in sorted(os.listdir(path))
                          if os.path.isfile(os.path.join(path, name))]
                if inside:
                    files.add(inside[0])
            elif os.path.exists(path):
                files.add(path)
    with open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8") as lists:
        modules = re.findall(r"pkg_check_modules\(\w+ REQUIRED IMPORTED_TARGET ([\w.+-]+)\)", lists.read())
    for module in modules:
        path = subprocess.run(["pkg-config", "--path", module], capture_output=True, text=True).stdout.strip()
        if path:
            files.add(path)
        else:
            print(f"pkg-config does not know {module}")
            files.add("/nonexistent/" + module)
    return files


def main():
    source = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    listed = run_list(source)
    problems = [f"{name}: loaded at run time, missing from the run-time list" for name in RUN_TIME
                if name not in listed]
    pulled_in = closure(listed)
    with tempfile.TemporaryDirectory() as build:
        files = found_files(source, build)
        owners = packages_of(files)
        for path in sorted(files):
            package = owners[path]
            if package is None:
                problems.append(f"{path}: found by the build, shipped by no installed package")
            elif package not in pulled_in:
                problems.append(f"{path}: shipped by {package}, which the run-time list does not install")
    for problem in problems:
        print(problem)
    print(f"{len(listed)} run-time packages; {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
