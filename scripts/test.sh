#!/usr/bin/env bash
# Installs what is missing, checks the format of every source, builds, and runs every test: the
# normal build, the same suite again under AddressSanitizer and UndefinedBehaviorSanitizer, and a
# bounded fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen

bash scripts/setup.sh

echo "== format check (.clang-format) =="
find engine queries rules ui cli tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror
ctest --test-dir build --output-on-failure -j"$(nproc)"

echo "== sanitizer build =="
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON -DQUORVEL_BUILD_BENCH=OFF
cmake --build build-asan -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)"

if [ -f fuzz/CMakeLists.txt ]; then
  echo "== bounded fuzz run =="
  bash scripts/fuzz.sh 90
fi
