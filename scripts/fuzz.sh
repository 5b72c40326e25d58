#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them for SECONDS in all (default 60; two thirds
# for the metadata run and the queries, a third for the rule records) on copies of their seed
# corpora, so the corpora in the repository stay as they are. Exits non-zero on a finding, whose
# input is kept in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
rules_seconds=$((seconds / 3 > 0 ? seconds / 3 : 1))
metadata_seconds=$((seconds - rules_seconds > 0 ? seconds - rules_seconds : 1))

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEL_BUILD_FUZZ=ON -DQUORVEL_BUILD_UI=OFF -DQUORVEL_BUILD_TESTS=OFF \
  -DQUORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target metadata_fuzzer rules_fuzzer

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/rules_corpus" "$work/artifacts"
cp fuzz/corpus/* "$work/corpus/"
cp fuzz/rules_corpus/* "$work/rules_corpus/"
# A log of more lines than the tables start with, made here rather than kept in the repository:
# header (both sides, second run; dataset size "10", threshold "0"), then 45000 mostly empty lines.
{
  printf '\013\000\002\001\00010'
  printf '0'
  for _ in 1 2 3 4 5 6 7 8 9 10; do printf 'a=x 1 ==> b=y 2\n'; done
  head -c 45000 /dev/zero | tr '\0' '\n'
} >"$work/corpus/many_lines"

status=0
./build-fuzz/fuzz/metadata_fuzzer -max_total_time="$metadata_seconds" -max_len=65536 -timeout=10 \
  -dict=fuzz/metadata_fuzzer.dict -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
  "$work/corpus" >"$work/fuzz.log" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
  ./build-fuzz/fuzz/rules_fuzzer -max_total_time="$rules_seconds" -max_len=65536 -timeout=10 \
    -dict=fuzz/rules_fuzzer.dict -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
    "$work/rules_corpus" >>"$work/fuzz.log" 2>&1 || status=$?
fi

grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|Done )' "$work/fuzz.log" || true
if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/artifacts")" ]; then
  mkdir -p build-fuzz/findings
  cp "$work"/artifacts/* build-fuzz/findings/ 2>/dev/null || true
  tail -n 60 "$work/fuzz.log"
  echo "fuzzing found a fault (exit $status); inputs in build-fuzz/findings/" >&2
  exit 1
fi
echo "fuzzing: no finding in ${seconds} s"
