#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every source, or over the files given.
# The fuzz targets build with clang only, so their commands come from build-fuzz/ (configured as
# scripts/fuzz.sh does); every other source's from the normal build's build/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(find engine queries rules ui cli bench fuzz -name '*.cpp' | sort)
fi
normal=()
fuzz=()
for file in "${files[@]}"; do
  case "$file" in
    fuzz/* | */fuzz/*) fuzz+=("$file") ;;
    *) normal+=("$file") ;;
  esac
done

status=0
if [ ${#normal[@]} -gt 0 ]; then
  [ -f build/compile_commands.json ] || cmake -S . -B build >/dev/null
  run-clang-tidy -quiet -p build -j"$(nproc)" "${normal[@]}" || status=$?
fi
if [ ${#fuzz[@]} -gt 0 ]; then
  [ -f build-fuzz/compile_commands.json ] ||
    cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUORVEL_BUILD_FUZZ=ON -DQUORVEL_BUILD_UI=OFF -DQUORVEL_BUILD_TESTS=OFF \
      -DQUORVEL_BUILD_BENCH=OFF >/dev/null
  run-clang-tidy -quiet -p build-fuzz -j"$(nproc)" "${fuzz[@]}" || status=$?
fi
exit "$status"
