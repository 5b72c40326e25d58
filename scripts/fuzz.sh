#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and fuzzes them, each on a copy of its seed corpus so the
# corpora in the repository stay as they are. Exits non-zero on a finding, whose input is kept in
# build-fuzz/findings/TARGET/.
#
#   scripts/fuzz.sh [--each] [SECONDS] [TARGET...]
#
# SECONDS (default 90) is shared by the targets: the product-size build of the metadata target
# gets a tenth, the others equal parts. With --each, every target runs SECONDS. TARGET names
# targets to run (default: all). Set QUORVEL_FUZZ_KEEP=DIR to keep each target's grown corpus and
# log in DIR/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."

each=0
if [ "${1:-}" = --each ]; then
  each=1
  shift
fi
seconds="${1:-90}"
shift || true

all_targets=(metadata_fuzzer query_fuzzer rules_fuzzer measures_fuzzer formats_fuzzer data_fuzzer
             metadata_fuzzer_product_slots)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

# Per target: seed corpus, dictionary, largest input. The small-table target needs no large
# inputs to make its tables grow; the product-size build gets a log longer than its tables.
corpus_of() {
  case "$1" in
    query_fuzzer) echo query ;;
    rules_fuzzer) echo rules ;;
    measures_fuzzer) echo measures ;;
    formats_fuzzer) echo formats ;;
    data_fuzzer) echo data ;;
    *) echo metadata ;;
  esac
}
# The measures target reads binary counts: no dictionary.
dict_of() { [ "$1" = measures_fuzzer ] || echo "-dict=fuzz/$(corpus_of "$1").dict"; }
max_len_of() {
  case "$1" in
    query_fuzzer) echo 1024 ;;
    measures_fuzzer) echo 1300 ;;
    metadata_fuzzer) echo 4096 ;;
    *) echo 65536 ;;
  esac
}
# A run on the product's 40000 slots of a log longer than its tables takes about a second under
# the sanitizers; on a busy machine several times that.
timeout_of() { [ "$1" = metadata_fuzzer_product_slots ] && echo 60 || echo 10; }
seconds_of() {
  if ((each)); then echo "$seconds"; return; fi
  local others=0 t
  for t in "${targets[@]}"; do [ "$t" = metadata_fuzzer_product_slots ] || others=$((others + 1)); done
  if [ "$1" = metadata_fuzzer_product_slots ]; then
    ((others == 0)) && echo "$seconds" || echo $((seconds / 10 > 0 ? seconds / 10 : 1))
  else
    local rest=$seconds
    [[ " ${targets[*]} " == *" metadata_fuzzer_product_slots "* ]] && rest=$((seconds - seconds / 10))
    echo $((rest / others > 0 ? rest / others : 1))
  fi
}

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEL_BUILD_FUZZ=ON -DQUORVEL_BUILD_UI=OFF -DQUORVEL_BUILD_TESTS=OFF \
  -DQUORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

# A quarantine of 16 MB still holds every block that one input frees (a run allocates a few
# megabytes at most), and spares the allocator most of its fresh pages.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=16}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
for target in "${targets[@]}"; do
  dir="$work/$target"
  if [ -n "${QUORVEL_FUZZ_KEEP:-}" ]; then dir="$QUORVEL_FUZZ_KEEP/$target"; fi
  mkdir -p "$dir/corpus" "$dir/artifacts"
  cp "fuzz/corpus/$(corpus_of "$target")"/* "$dir/corpus/"
  if [ "$target" = metadata_fuzzer_product_slots ]; then
    # A log of more lines than the tables start with, made here rather than kept in the
    # repository: header (both sides, second run; dataset size "10", threshold "0"), then 45000
    # mostly empty lines.
    {
      printf '\013\000\002\001\00010'
      printf '0'
      for _ in 1 2 3 4 5 6 7 8 9 10; do printf 'a=x 1 ==> b=y 2\n'; done
      head -c 45000 /dev/zero | tr '\0' '\n'
    } >"$dir/corpus/many_lines"
  fi
  time_s=$(seconds_of "$target")
  echo "== $target, $time_s s =="
  status=0
  "./build-fuzz/fuzz/$target" -max_total_time="$time_s" -max_len="$(max_len_of "$target")" \
    -timeout="$(timeout_of "$target")" $(dict_of "$target") -artifact_prefix="$dir/artifacts/" \
    -print_final_stats=1 "$dir/corpus" >"$dir/fuzz.log" 2>&1 || status=$?
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(number_of_executed_units|average_exec_per_sec)' \
    "$dir/fuzz.log" || true
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$dir/artifacts")" ]; then
    mkdir -p "build-fuzz/findings/$target"
    cp "$dir"/artifacts/* "build-fuzz/findings/$target/" 2>/dev/null || true
    tail -n 60 "$dir/fuzz.log"
    echo "fuzzing $target found a fault (exit $status); inputs in build-fuzz/findings/$target/" >&2
    failed=1
  fi
done
((failed == 0)) || exit 1
echo "fuzzing: no finding"
