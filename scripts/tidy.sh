#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over the sources of the normal build
# (build/compile_commands.json), or over the files given.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/compile_commands.json ] || cmake -S . -B build >/dev/null
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(find engine queries ui cli bench fuzz -name '*.cpp' | sort)
fi
run-clang-tidy -quiet -p build -j"$(nproc)" "${files[@]}"
