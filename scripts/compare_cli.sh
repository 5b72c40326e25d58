#!/usr/bin/env bash
# Times two builds of quorvel-cli side by side on the million-rule files of scripts/bench.sh
# (build-bench/bench-logs/, made by a bench run), in alternating runs, and prints each case's
# median wall times and their ratio, new / old. What changed between two commits shows here
# without the drift of a shared machine between two bench runs.
#
#   scripts/compare_cli.sh OLD_CLI NEW_CLI [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
old="$1"
new="$2"
runs="${3:-5}"
logs=build-bench/bench-logs
conf="$logs/gen_rules.py-1000000-s1.rules"
lift="$logs/gen_rules.py-1000000-s1-lift.rules"
small="$logs/gen_rules.py-100000-s1.rules"
cases=(
  "metadata 10^6|metadata $conf"
  "metadata 10^5|metadata $small"
  "rules --format csv, conf|rules --format csv $conf"
  "rules --sort lift --top 10, conf|rules --sort lift --top 10 $conf"
  "items, conf|items $conf"
  "rules --measures all --format csv, lift|rules --measures all --format csv --dataset-size 5000 $lift"
  "diff conf lift|diff $conf $lift"
)
for format in spmf arules mlxtend-csv mlxtend-json spark efficient-apriori json; do
  cases+=("rules --top 10, $format|rules --top 10 $logs/genformats-$format-1000000-s1.txt")
done

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
times="$(mktemp -d)"
trap 'rm -rf "$times"' EXIT
printf '%-44s %8s %8s %8s\n' case "old s" "new s" new/old
for entry in "${cases[@]}"; do
  name="${entry%%|*}"
  read -r -a args <<<"${entry#*|}"
  : >"$times/old"
  : >"$times/new"
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f %e -a -o "$times/old" "$old" "${args[@]}" >/dev/null 2>&1
    /usr/bin/time -f %e -a -o "$times/new" "$new" "${args[@]}" >/dev/null 2>&1
  done
  o=$(median <"$times/old")
  n=$(median <"$times/new")
  printf '%-44s %8s %8s %8.3f\n' "$name" "$o" "$n" "$(echo "$n / $o" | bc -l)"
done
