#!/usr/bin/env bash
# Runs every benchmark program of a build folder (default build-bench) one after another, each
# with an empty temporary folder of its own. Fails, naming them, when a program does not end
# with 0 or leaves anything in its temporary folder.
set -u
build=${1:-build-bench}
failed=()
for program in "$build"/bench/*_bench; do
  echo "== $program"
  temp=$(mktemp -d "${TMPDIR:-/tmp}/fondofijo-bench-XXXXXX")
  if ! TMPDIR="$temp" "$program"; then
    failed+=("$program (terminó con error)")
  fi
  left=$(ls -A "$temp")
  if [ -n "$left" ]; then
    failed+=("$program (dejó en la carpeta temporal: $(echo $left))")
  fi
  rm -rf "$temp"
done
if [ ${#failed[@]} -gt 0 ]; then
  printf 'Benchmark fallido: %s\n' "${failed[@]}" >&2
  exit 1
fi
