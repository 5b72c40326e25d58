#!/usr/bin/env bash
# Builds the benchmarks in Release into build-bench/ and runs them: the engine suite, the rule
# records suite, the window benchmarks (the step timings and, with paint_bench, the times from
# an input to its painted result), and `quorvel-cli metadata`, `rules`, `items`, `pairs`,
# `groups` and `diff` side by side with `LC_ALL=C wc -w` on million-rule logs, and `rules --top
# 10` on million-rule files of every rule format Quorvel reads, and `rules --data` (--holdout)
# on a generated data set with the million rules mined from it.
# Ends with a table of every target's ratio. Raw outputs go to build-bench/bench-results/; the
# summary also goes to bench/RESULTS.md, with the date and the command that made it.
#
#   scripts/bench.sh [--runs N] [--skip-engine] [--skip-window] [--skip-formats] [--skip-recount]
#
# --runs: alternating runs of each timed command (default 5); the ratios are of medians.
# The 10^5 and 10^6 logs come from ../shared/fixtures/gen_rules.py (seed 1) when it and python3
# are there (set QUORVEL_GEN_RULES to another path), otherwise from quorvel-genlog; they are
# kept in build-bench/bench-logs/ for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

invocation="bash scripts/bench.sh${*:+ $*}"
runs=5
skip_engine=0
skip_window=0
skip_formats=0
skip_recount=0
while (($#)); do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --skip-engine) skip_engine=1; shift ;;
    --skip-window) skip_window=1; shift ;;
    --skip-formats) skip_formats=1; shift ;;
    --skip-recount) skip_recount=1; shift ;;
    *) echo "usage: scripts/bench.sh [--runs N] [--skip-engine] [--skip-window] [--skip-formats] [--skip-recount]" >&2; exit 2 ;;
  esac
done

build=build-bench
results="$build/bench-results"
logs="$build/bench-logs"
mkdir -p "$results" "$logs"

# GNU time reports the peak resident set size.
if [ ! -x /usr/bin/time ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq time
fi

echo "== build (Release, $build) =="
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF \
  -DQUORVEL_BUILD_BENCH=ON >/dev/null
targets=(quorvel-cli quorvel-genlog quorvel-genformats quorvel-gendata engine_bench rules_bench)
with_ui=$(sed -n 's/^QUORVEL_BUILD_UI:BOOL=//p' "$build/CMakeCache.txt")
if [ "$with_ui" = ON ]; then targets+=(window_bench explorer_bench paint_bench); else skip_window=1; fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
cli="$build/cli/quorvel-cli"

# --- logs --------------------------------------------------------------------------------------
gen_rules="${QUORVEL_GEN_RULES:-../shared/fixtures/gen_rules.py}"
if [ -f "$gen_rules" ] && command -v python3 >/dev/null; then
  generator="gen_rules.py"
else
  generator="quorvel-genlog"
fi
log_of() {  # rules [metric] -> path of the seed-1 log of that size (and metric), made once
  local metric="${2:-conf}"
  local suffix=""
  [ "$metric" = conf ] || suffix="-$metric"
  local path="$logs/$generator-$1-s1$suffix.rules"
  if [ ! -s "$path" ]; then
    echo "generating $path" >&2
    if [ "$generator" = gen_rules.py ]; then
      python3 "$gen_rules" --rules "$1" --seed 1 --metric "$metric" >"$path.tmp"
    else
      "$build/bench/quorvel-genlog" --rules "$1" --seed 1 --metric "$metric" >"$path.tmp"
    fi
    mv "$path.tmp" "$path"
  fi
  echo "$path"
}
log5=$(log_of 100000)
log6=$(log_of 1000000)
log6_lift=$(log_of 1000000 lift)

# --- helpers -----------------------------------------------------------------------------------
now_ns() { date +%s%N; }
# Runs a command with its output discarded; appends "wall_s cpu_s max_rss_kb" to a file.
measure() {
  local out="$1"; shift
  local report
  report=$(mktemp)
  local start end
  start=$(now_ns)
  /usr/bin/time -v -o "$report" "$@" >/dev/null
  end=$(now_ns)
  awk -v wall="$(((end - start) / 1000))" '
    /User time \(seconds\)/ { user = $NF }
    /System time \(seconds\)/ { sys = $NF }
    /Maximum resident set size/ { rss = $NF }
    END { printf "%.6f %.2f %d\n", wall / 1e6, user + sys, rss }' "$report" >>"$out"
  rm -f "$report"
}
median() {  # column of a measure file -> its median
  awk -v c="$2" '{ print $c }' "$1" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
maximum() { awk -v c="$2" 'NR == 1 || $c > m { m = $c } END { print m }' "$1"; }
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a != "" && b + 0 > 0) printf "%.2f", a / b; else print "n/a" }'
}
verdict() {  # value limit -> ok / MISSED, or "-" when there is no value
  awk -v v="$1" -v l="$2" 'BEGIN { print (v == "n/a" || v == "") ? "-" : (v + 0 <= l + 0) ? "ok" : "MISSED" }'
}

# --- engine suite ------------------------------------------------------------------------------
if ((!skip_engine)); then
  echo "== engine suite (sizes in ascending order, one process) =="
  "$build/bench/engine_bench" --benchmark_out="$results/engine.json" \
    --benchmark_out_format=json | tee "$results/engine.txt"
fi
if ((!skip_engine)); then
  echo "== rule records suite =="
  "$build/bench/rules_bench" --benchmark_out="$results/rules.json" \
    --benchmark_out_format=json | tee "$results/rules.txt"
fi
# "run_name real_time_ms peak_rss_bytes bytes_per_second": the median of repeated benchmarks,
# else the single result.
engine_table() {
  [ -f "$results/engine.json" ] || return 0
  awk '
    /"benchmarks": \[/ { on = 1 }
    !on { next }
    /"run_name":/ { gsub(/[",]/, "", $2); run = $2 }
    /"run_type":/ { gsub(/[",]/, "", $2); type = $2; agg = "" }
    /"aggregate_name":/ { gsub(/[",]/, "", $2); agg = $2 }
    /"real_time":/ { gsub(/,/, "", $2); t = $2 }
    /"bytes_per_second":/ { gsub(/,/, "", $2); bps = $2 }
    /"peak_rss":/ { gsub(/,/, "", $2); rss = $2 }
    /^    }/ {
      if ((type == "iteration" && !(run in seen)) || (type == "aggregate" && agg == "median")) {
        seen[run] = 1; time[run] = t; peak[run] = rss; rate[run] = bps
      }
      bps = ""; rss = ""
    }
    END { for (r in time) print r, time[r], peak[r], rate[r] }' "$results/engine.json" | sort
}
engine_ms() {  # benchmark rules -> median ms
  engine_table | awk -v p="$1/rules:$2/" 'index($1, p) == 1 { print $2 }'
}

# --- command line against wc -w ----------------------------------------------------------------
echo "== quorvel-cli against LC_ALL=C wc -w, $runs alternating runs =="
rm -f "$results"/cli_*.txt "$results"/wc_*.txt
cat "$log5" "$log6" >/dev/null  # into the page cache
# The filter looks for the item listed first among the premises (the most frequent one).
item=$("$cli" metadata "$log5" | sed -n '2s/: [0-9]*$//p')
declare -A cli_args=(
  [index_1e6]="metadata --index"
  [filter_1e6]="filter"
  [ratio_1e6]="ratio"
  [charfreq_1e6]="charfreq"
)
queries=(filter_1e6 ratio_1e6 charfreq_1e6)
for ((i = 1; i <= runs; i++)); do
  measure "$results/wc_1e6.txt" env LC_ALL=C wc -w "$log6"
  measure "$results/cli_1e6.txt" "$cli" metadata "$log6"
  measure "$results/cli_1e5.txt" "$cli" metadata "$log5"
  measure "$results/cli_index_1e6.txt" "$cli" metadata --index "$log6"
  measure "$results/cli_filter_1e6.txt" "$cli" filter "$item" "$log6"
  measure "$results/cli_ratio_1e6.txt" "$cli" ratio "$log6"
  measure "$results/cli_charfreq_1e6.txt" "$cli" charfreq "$log6"
  echo "run $i: wc $(tail -1 "$results/wc_1e6.txt" | cut -d' ' -f1) s," \
    "metadata 10^6 $(tail -1 "$results/cli_1e6.txt" | cut -d' ' -f1) s," \
    "10^5 $(tail -1 "$results/cli_1e5.txt" | cut -d' ' -f1) s," \
    "--index $(tail -1 "$results/cli_index_1e6.txt" | cut -d' ' -f1) s," \
    "filter $(tail -1 "$results/cli_filter_1e6.txt" | cut -d' ' -f1) s," \
    "ratio $(tail -1 "$results/cli_ratio_1e6.txt" | cut -d' ' -f1) s," \
    "charfreq $(tail -1 "$results/cli_charfreq_1e6.txt" | cut -d' ' -f1) s"
done
wc_wall=$(median "$results/wc_1e6.txt" 1)
wc_cpu=$(median "$results/wc_1e6.txt" 2)
cli6_wall=$(median "$results/cli_1e6.txt" 1)
cli6_cpu=$(median "$results/cli_1e6.txt" 2)
cli6_rss_kb=$(maximum "$results/cli_1e6.txt" 3)
cli5_wall=$(median "$results/cli_1e5.txt" 1)
index6_wall=$(median "$results/cli_index_1e6.txt" 1)
index6_rss_kb=$(maximum "$results/cli_index_1e6.txt" 3)

# --- rules, items, pairs and groups against wc -w, on the conf log and the lift log --------------
echo "== quorvel-cli rules, items, pairs and groups vs LC_ALL=C wc -w, $runs alternating runs =="
rm -f "$results"/records_*.txt
rules_cases=(
  "top10|rules --sort lift --top 10"
  "csv|rules --format csv"
  "prune|rules --prune-redundant"
  "items|items"
  "pairs|pairs --top 150"
  "groups|groups"
)
measures_cases=(
  "measures|rules --measures all --format csv"
  "significant|rules --significant 0.01 --top 10"
)
cat "$log6_lift" >/dev/null
for ((i = 1; i <= runs; i++)); do
  for kind in conf lift; do
    log="$log6"
    [ "$kind" = lift ] && log="$log6_lift"
    measure "$results/records_wc_$kind.txt" env LC_ALL=C wc -w "$log"
    for entry in "${rules_cases[@]}"; do
      # shellcheck disable=SC2086  # the command's words
      measure "$results/records_${entry%%|*}_$kind.txt" "$cli" ${entry#*|} "$log"
    done
  done
  # The measures of the counts, on the lift log with its dataset size given (the generator's
  # default of 5000 rows).
  for entry in "${measures_cases[@]}"; do
    # shellcheck disable=SC2086  # the command's words
    measure "$results/records_${entry%%|*}_lift.txt" "$cli" ${entry#*|} --dataset-size 5000 \
      "$log6_lift"
  done
  echo "run $i done"
done
log6_lift_bytes=$(stat -c %s "$log6_lift")

# --- diff of two runs against wc -w of both files ------------------------------------------------
# The confidence-ranked and the lift-ranked log of one generator seed: rules gained, lost and
# changed (about an eighth of the rules are in both).
echo "== quorvel-cli diff of the two 10^6 logs vs LC_ALL=C wc -w of both, $runs alternating runs =="
rm -f "$results"/diff_*.txt
diff_cases=(
  "text|diff"
  "csv|diff --format csv"
)
for ((i = 1; i <= runs; i++)); do
  measure "$results/diff_wc.txt" env LC_ALL=C wc -w "$log6" "$log6_lift"
  for entry in "${diff_cases[@]}"; do
    # The summary (and the duplicates quorvel-genlog's logs hold) go to standard error.
    # shellcheck disable=SC2086  # the command's words
    measure "$results/diff_${entry%%|*}.txt" sh -c 'exec "$@" 2>/dev/null' sh \
      "$cli" ${entry#*|} "$log6" "$log6_lift"
  done
  echo "run $i: wc $(tail -1 "$results/diff_wc.txt" | cut -d' ' -f1) s," \
    "diff $(tail -1 "$results/diff_text.txt" | cut -d' ' -f1) s," \
    "diff --format csv $(tail -1 "$results/diff_csv.txt" | cut -d' ' -f1) s"
done
log6_bytes=$(stat -c %s "$log6")
log5_bytes=$(stat -c %s "$log5")

# --- rule files of other tools against wc -w --------------------------------------------------
# The generator's 10^6 rules (seed 1, --metric lift) written as each tool writes its rules, made
# once by quorvel-genformats and kept in $logs.
formats=(spmf arules mlxtend-csv mlxtend-json spark efficient-apriori json)
if ((!skip_formats)); then
  echo "== quorvel-cli rules --top 10 on the rule files of other tools vs LC_ALL=C wc -w =="
  rm -f "$results"/formats_*.txt
  for format in "${formats[@]}"; do
    path="$logs/genformats-$format-1000000-s1.txt"
    if [ ! -s "$path" ]; then
      echo "generating $path" >&2
      "$build/bench/quorvel-genformats" --format "$format" --rules 1000000 --seed 1 >"$path.tmp"
      mv "$path.tmp" "$path"
    fi
  done
  for ((i = 1; i <= runs; i++)); do
    for format in "${formats[@]}"; do
      path="$logs/genformats-$format-1000000-s1.txt"
      cat "$path" >/dev/null
      measure "$results/formats_wc_$format.txt" env LC_ALL=C wc -w "$path"
      measure "$results/formats_top10_$format.txt" "$cli" rules --top 10 "$path"
    done
    echo "run $i done"
  done
fi

# --- rules counted again in their data, against wc -w of the rules and the data ----------------
# quorvel-gendata's table of 50,000 rows (seed 1) with the rules mined from it, and 50,000 more
# rows of the same kind (seed 2) held out; made once and kept in $logs.
recount_rules="$logs/gendata-50000-s1.rules"
recount_data="$logs/gendata-50000-s1.csv"
recount_holdout="$logs/gendata-50000-s2.csv"
if ((!skip_recount)); then
  echo "== quorvel-cli rules --data (--holdout) --top 10 vs LC_ALL=C wc -w of the rules and data =="
  if [ ! -s "$recount_rules" ] || [ ! -s "$recount_holdout" ]; then
    echo "generating $recount_rules, $recount_data and $recount_holdout" >&2
    "$build/bench/quorvel-gendata" --rows 50000 --seed 1 --min-support 0.06 --max-set-size 7 \
      --data "$recount_data" --rules "$recount_rules"
    "$build/bench/quorvel-gendata" --rows 50000 --seed 2 --data "$recount_holdout"
  fi
  rm -f "$results"/recount_*.txt
  cat "$recount_rules" "$recount_data" "$recount_holdout" >/dev/null
  for ((i = 1; i <= runs; i++)); do
    measure "$results/recount_wc.txt" env LC_ALL=C wc -w "$recount_rules" "$recount_data"
    measure "$results/recount_data.txt" "$cli" rules "$recount_rules" --data "$recount_data" \
      --top 10
    measure "$results/recount_holdout.txt" "$cli" rules "$recount_rules" --data "$recount_data" \
      --holdout "$recount_holdout" --top 10
    echo "run $i: wc $(tail -1 "$results/recount_wc.txt" | cut -d' ' -f1) s," \
      "--data $(tail -1 "$results/recount_data.txt" | cut -d' ' -f1) s," \
      "--holdout $(tail -1 "$results/recount_holdout.txt" | cut -d' ' -f1) s"
  done
fi

# --- window ------------------------------------------------------------------------------------
if ((!skip_window)); then
  # Each size runs $runs times; the Metadata time is their median, the other figures are the
  # first run's (the peak memory the highest).
  for size in 5 6; do
    log_var="log$size"
    rm -f "$results/window_1e${size}_metadata.txt" "$results/window_1e${size}_rss.txt"
    for ((i = 1; i <= runs; i++)); do
      echo "== window benchmark (offscreen, 10^$size-rule log), run $i =="
      QT_QPA_PLATFORM=offscreen /usr/bin/time -f "%M" -o "$results/window.rss" \
        "$build/bench/window_bench" --log "${!log_var}" 2>/dev/null | tee "$results/window_run.txt"
      cat "$results/window.rss" >>"$results/window_1e${size}_rss.txt"
      sed -n 's/^metadata_ms: //p' "$results/window_run.txt" >>"$results/window_1e${size}_metadata.txt"
      ((i == 1)) && cp "$results/window_run.txt" "$results/window_1e$size.txt"
    done
    {
      echo "peak_rss_kb: $(maximum "$results/window_1e${size}_rss.txt" 1)"
      echo "median_metadata_ms: $(median "$results/window_1e${size}_metadata.txt" 1)"
    } >>"$results/window_1e$size.txt"
  done
  echo "== window closed 1 s into a 10^6-rule run =="
  QT_QPA_PLATFORM=offscreen "$build/bench/window_bench" --log "$log6" --close-after 1000 \
    2>/dev/null | tee "$results/window_close.txt"
  echo "== window pasted the 10^6-rule log as the text of a Qt program =="
  QT_QPA_PLATFORM=offscreen "$build/bench/window_bench" --log "$log6" --paste-text 2>/dev/null |
    tee "$results/window_paste_text.txt"
  echo "== window given the 10^6-rule log as a file =="
  QT_QPA_PLATFORM=offscreen /usr/bin/time -f "%M" -o "$results/window.rss" \
    "$build/bench/window_bench" --log "$log6" --load-file 2>/dev/null |
    tee "$results/window_load.txt"
  echo "peak_rss_kb: $(cat "$results/window.rss")" >>"$results/window_load.txt"
fi
window() {  # key [size] -> value from the window benchmark of that size (default 10^5)
  local file="$results/window_1e${2:-5}.txt"
  [ -f "$file" ] && sed -n "s/^$1: //p" "$file" || true
}

# --- rule explorer -----------------------------------------------------------------------------
if ((!skip_window)); then
  echo "== explorer benchmark (offscreen, 10^6-rule lift log) against quorvel-cli rules --top 10 =="
  rm -f "$results"/explorer_cli.txt
  for ((i = 1; i <= runs; i++)); do
    measure "$results/explorer_cli.txt" "$cli" rules --top 10 "$log6_lift"
  done
  QT_QPA_PLATFORM=offscreen "$build/bench/explorer_bench" --log "$log6_lift" 2>/dev/null |
    tee "$results/explorer.txt"
fi
explorer() { [ -f "$results/explorer.txt" ] && sed -n "s/^$1: //p" "$results/explorer.txt" || true; }

# --- what a person waits for: from the input to the first frame that shows the result ----------
# The real windows, offscreen, driven by their own input events; the main window's actions
# alternate with `quorvel-cli metadata` and `filter` on the same log and item.
if ((!skip_window)); then
  echo "== paint benchmark: main window, 10^6-rule log, quorvel-cli alternating =="
  QT_QPA_PLATFORM=offscreen "$build/bench/paint_bench" main --log "$log6" --runs "$runs" \
    --item "$item" --cli "$cli" 2>/dev/null | tee "$results/paint_main.txt"
  echo "== paint benchmark: explorer, 10^6-rule lift log =="
  QT_QPA_PLATFORM=offscreen "$build/bench/paint_bench" explorer --log "$log6_lift" \
    --runs "$runs" 2>/dev/null | tee "$results/paint_explorer.txt"
fi
painted() {  # main|explorer key -> value from the paint benchmark
  local file="$results/paint_$1.txt"
  [ -f "$file" ] && sed -n "s/^$2: //p" "$file" || true
}

# --- summary -----------------------------------------------------------------------------------
{
  echo
  echo "== summary ($(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, logs by $generator seed 1) =="
  printf 'log 10^6: %s bytes; log 10^5: %s bytes; log 10^6 --metric lift: %s bytes\n' \
    "$log6_bytes" "$log5_bytes" "$log6_lift_bytes"
  printf 'medians of %s runs: wc -w 10^6 %.3f s; cli metadata 10^6 %.3f s, 10^5 %.3f s\n' \
    "$runs" "$wc_wall" "$cli6_wall" "$cli5_wall"
  printf 'medians, 10^6: metadata --index %.3f s' "$index6_wall"
  for q in "${queries[@]}"; do printf '; %s %.3f s' "${cli_args[$q]}" "$(median "$results/cli_$q.txt" 1)"; done
  printf ' (filter item "%s")\n' "$item"
  echo
  printf '%-46s %10s %8s  %s\n' "target" "measured" "limit" "status"
  row() { printf '%-46s %10s %8s  %s\n' "$1" "$2" "$3" "$(verdict "$2" "$3")"; }
  r=$(ratio "$cli6_wall" "$wc_wall"); row "cli metadata / wc -w, 10^6, wall time" "$r" 4
  r=$(ratio "$cli6_cpu" "$wc_cpu"); row "  the same in CPU time (user+sys)" "$r" 4
  r=$(ratio "$index6_wall" "$wc_wall"); row "cli metadata --index / wc -w, 10^6" "$r" 6
  for q in "${queries[@]}"; do
    r=$(ratio "$(median "$results/cli_$q.txt" 1)" "$cli6_wall")
    row "cli ${cli_args[$q]} / cli metadata, 10^6" "$r" 1.2
  done
  r=$(ratio "$((cli6_rss_kb * 1024))" "$log6_bytes"); row "cli metadata peak RSS / file size, 10^6" "$r" 6
  r=$(ratio "$((index6_rss_kb * 1024))" "$log6_bytes")
  printf '%-46s %10s\n' "  the same with --index" "$r"
  r=$(ratio "$cli6_wall" "$cli5_wall"); row "cli metadata 10^6 / 10^5, wall time" "$r" 11
  for kind in conf lift; do
    bytes="$log6_bytes"
    [ "$kind" = lift ] && bytes="$log6_lift_bytes"
    wc_kind=$(median "$results/records_wc_$kind.txt" 1)
    for entry in "top10|2|rules --sort lift --top 10" "csv|3|rules --format csv" \
      "prune|5|rules --prune-redundant" "items|2|items" "pairs|1.5|pairs --top 150" \
      "groups|3|groups"; do
      name="${entry%%|*}"
      rest="${entry#*|}"
      r=$(ratio "$(median "$results/records_${name}_$kind.txt" 1)" "$wc_kind")
      row "cli ${rest#*|} / wc -w, 10^6 $kind" "$r" "${rest%%|*}"
    done
    peak_kb=0
    for name in top10 csv prune items; do
      kb=$(maximum "$results/records_${name}_$kind.txt" 3)
      ((kb > peak_kb)) && peak_kb=$kb
    done
    r=$(ratio "$((peak_kb * 1024))" "$bytes"); row "cli rules/items peak RSS / file size, $kind" "$r" 3
  done
  wc_lift=$(median "$results/records_wc_lift.txt" 1)
  for entry in "measures|3|rules --measures all --format csv" \
    "significant|2|rules --significant 0.01 --top 10"; do
    name="${entry%%|*}"
    rest="${entry#*|}"
    r=$(ratio "$(median "$results/records_${name}_lift.txt" 1)" "$wc_lift")
    row "cli ${rest#*|} / wc -w, 10^6 lift, N given" "$r" "${rest%%|*}"
  done
  peak_kb=0
  for name in measures significant; do
    kb=$(maximum "$results/records_${name}_lift.txt" 3)
    ((kb > peak_kb)) && peak_kb=$kb
  done
  r=$(ratio "$((peak_kb * 1024))" "$log6_lift_bytes")
  row "cli rules measures peak RSS / file size, lift" "$r" 3
  wc_both=$(median "$results/diff_wc.txt" 1)
  both_bytes=$((log6_bytes + log6_lift_bytes))
  peak_kb=0
  for entry in "${diff_cases[@]}"; do
    name="${entry%%|*}"
    r=$(ratio "$(median "$results/diff_$name.txt" 1)" "$wc_both")
    row "cli ${entry#*|} / wc -w of both, 10^6 conf+lift" "$r" 3
    kb=$(maximum "$results/diff_$name.txt" 3)
    ((kb > peak_kb)) && peak_kb=$kb
  done
  r=$(ratio "$((peak_kb * 1024))" "$both_bytes"); row "cli diff peak RSS / both files' size" "$r" 3
  if ((!skip_formats)); then
    for format in "${formats[@]}"; do
      path="$logs/genformats-$format-1000000-s1.txt"
      r=$(ratio "$(median "$results/formats_top10_$format.txt" 1)" \
        "$(median "$results/formats_wc_$format.txt" 1)")
      row "cli rules --top 10 / wc -w, 10^6 $format" "$r" 2
      bytes=$(stat -c %s "$path")
      r=$(ratio "$(($(maximum "$results/formats_top10_$format.txt" 3) * 1024))" "$bytes")
      row "  its peak RSS / file size ($((bytes / 1000000)) MB)" "$r" 3
    done
  fi
  if ((!skip_recount)); then
    wc_recount=$(median "$results/recount_wc.txt" 1)
    r=$(ratio "$(median "$results/recount_data.txt" 1)" "$wc_recount")
    row "cli rules --data --top 10 / wc -w of both" "$r" 2
    r=$(ratio "$(median "$results/recount_holdout.txt" 1)" "$wc_recount")
    row "  with --holdout / wc -w of the rules and data" "$r" 3
    bytes=$(($(stat -c %s "$recount_rules") + $(stat -c %s "$recount_data")))
    r=$(ratio "$(($(maximum "$results/recount_data.txt" 3) * 1024))" "$bytes")
    row "  --data peak RSS / both files' size" "$r" 3
  fi
  meta6=$(engine_ms Metadata 1000000)
  for query in FilterItem SupportRatio CharFrequency; do
    r=$(ratio "$(engine_ms "$query" 1000000)" "$meta6")
    row "$query / Metadata, engine, 10^6" "$r" 0.2
  done
  if [ -f "$results/window_1e5.txt" ]; then
    ms() { awk -v s="$1" 'BEGIN { print s * 1000 }'; }
    r=$(ratio "$(window median_metadata_ms 5)" "$(ms "$cli5_wall")")
    row "window Metadata / cli metadata, 10^5" "$r" 1.2
    r=$(ratio "$(window median_metadata_ms 6)" "$(ms "$cli6_wall")")
    row "window Metadata / cli metadata, 10^6" "$r" 1.2
    row "window longest gap between events, 10^5 (ms)" "$(window longest_gap_ms 5)" 30
    row "window longest gap between events, 10^6 (ms)" "$(window longest_gap_ms 6)" 30
    r=$(ratio "$(($(window peak_rss_kb 6) * 1024))" "$log6_bytes")
    row "window peak RSS / log size, paste + Metadata, 10^6" "$r" 6
    # The program ends right after its window has closed (it frees nothing on the way out).
    closed_ms=$(sed -n 's/^close_to_closed_ms: //p' "$results/window_close.txt")
    [ "$closed_ms" = -1 ] && closed_ms=n/a  # the run ended before the close
    row "window closed during a 10^6 run: closed after (ms)" "$closed_ms" 200
    row "window Save (ms)" "$(window save_ms)" 1000
    row "window Clean (ms)" "$(window clean_ms)" 1000
    printf '%-46s %10s\n' "window label flips during the 10^6 run" "$(window label_flips 6)"
    printf '%-46s %10s\n' "window longest time between flips, 10^6 (ms)" \
      "$(window longest_blink_interval_ms 6)"
    printf '%-46s %10s\n' "window longest gaps, 10^6 (ms@start)" "$(window longest_gaps 6)"
    # The paste's limit: 1.5 times the 6927 ms that the paste took when it froze the window.
    # The clipboard offers the log as UTF-8, as text editors, browsers and terminals do.
    row "window paste through the clipboard, 10^6 (ms)" "$(window paste_ms 6)" 10390
    row "window paste: longest gap between events (ms)" "$(window paste_longest_gap_ms 6)" 50
    printf '%-46s %10s\n' "window paste: longest gaps (ms@start)" "$(window paste_longest_gaps 6)"
    r=$(ratio "$(($(window paste_peak_rss_mb 6) * 1024 * 1024))" "$log6_bytes")
    row "window peak RSS / log size up to the paste end" "$r" 6
    # The same paste from a Qt program, which offers the log as text only: the window gets it
    # as UTF-16 text, decoded inside Qt's clipboard call on the window's thread (the longest
    # gap, shown without a limit, is that call), and makes the buffer bytes of it.
    pasted_text() { sed -n "s/^$1: //p" "$results/window_paste_text.txt"; }
    row "window paste of a Qt program's text, 10^6 (ms)" "$(pasted_text paste_ms)" 10390
    printf '%-46s %10s\n' "  its longest gap between events (ms)" "$(pasted_text paste_longest_gap_ms)"
    r=$(ratio "$(($(pasted_text paste_peak_rss_mb) * 1024 * 1024))" "$log6_bytes")
    row "  its peak RSS / log size up to the paste end" "$r" 6
    loaded() { sed -n "s/^$1: //p" "$results/window_load.txt"; }
    row "window log file load, 10^6 (ms)" "$(loaded load_ms)" 10390
    row "window load: longest gap between events (ms)" "$(loaded load_longest_gap_ms)" 50
    r=$(ratio "$(($(loaded peak_rss_kb) * 1024))" "$log6_bytes")
    row "window peak RSS / log size, load + Metadata, 10^6" "$r" 6
  fi
  if [ -f "$results/explorer.txt" ]; then
    cli_top10_ms=$(awk -v s="$(median "$results/explorer_cli.txt" 1)" 'BEGIN { print s * 1000 }')
    r=$(ratio "$(explorer open_ms)" "$cli_top10_ms")
    row "explorer open / cli rules --top 10, 10^6 lift" "$r" 1.2
    row "explorer sort by lift (ms)" "$(explorer sort_lift_ms)" 300
    row "explorer sort by conf (ms)" "$(explorer sort_conf_ms)" 300
    row "explorer filter change, debounce in (ms)" "$(explorer filter_ms)" 500
    row "explorer item graph after a filter change (ms)" "$(explorer graph_filter_ms)" 1000
    row "explorer item graph after clearing it, 10^6 rules (ms)" \
      "$(explorer graph_filter_cleared_ms)" 1000
    row "explorer item graph: longest gap between events (ms)" \
      "$(explorer graph_longest_gap_ms)" 50
    row "explorer scatter repaint, 10^6 points (ms)" "$(explorer scatter_repaint_ms)" 100
    row "explorer scatter raster of new axes (ms)" "$(explorer scatter_raster_ms)" 100
    row "explorer longest gap between events (ms)" "$(explorer longest_gap_ms)" 50
    row "explorer measure bar: longest gap between events (ms)" \
      "$(explorer measures_longest_gap_ms)" 50
    r=$(ratio "$(explorer peak_beyond_main_mb)" "$((log6_lift_bytes / 1048576))")
    row "explorer peak memory beyond the main window / log" "$r" 3
  fi
  # The same actions timed to the first frame that shows their result; "step" is the window's
  # own share, as the rows above time it.
  if [ -f "$results/paint_main.txt" ]; then
    for action in metadata filter; do
      row "window $action click to painted result / cli" "$(painted main "${action}_paint_over_cli")" 1.2
      r=$(ratio "$(painted main "${action}_step_ms")" "$(painted main "${action}_cli_ms")")
      printf '%-46s %10s\n' "  its step (click to command end) / cli" "$r"
      row "  longest pause meanwhile (ms)" "$(painted main "${action}_longest_gap_ms")" 50
      printf '%-46s %10s\n' "  the frame grab shows the result" "$(painted main "${action}_frame_checked")"
    done
  fi
  if [ -f "$results/paint_explorer.txt" ]; then
    for entry in "sort_lift|300|header click on lift" "sort_conf|300|header click on conf" \
      "filter_edit|500|min conf typed (150 ms pause in)" "significant|1000|Significant only"; do
      key="${entry%%|*}"
      rest="${entry#*|}"
      row "explorer ${rest#*|} to painted (ms)" "$(painted explorer "${key}_paint_ms")" "${rest%%|*}"
      printf '%-46s %10s\n' "  its step (to the view shown) (ms)" "$(painted explorer "${key}_step_ms")"
      row "  longest pause meanwhile (ms)" "$(painted explorer "${key}_longest_gap_ms")" 50
      printf '%-46s %10s\n' "  the frame grab shows the result" "$(painted explorer "${key}_frame_checked")"
    done
  fi
  if [ -f "$results/engine.json" ]; then
    echo
    echo "engine suite (medians; times in ms; peak RSS in MiB; throughput of the run in MB/s):"
    engine_table | awk '
      { split($1, part, "/"); name = part[1]; rules = substr(part[2], 7)
        time[rules, name] = $2
        if (name == "Metadata") { peak[rules] = $3 / 1048576; rate[rules] = $4 / 1e6 } }
      END {
        printf "%-8s %9s %9s %10s %12s %13s %7s %7s\n", "rules", "SetText", "Metadata",
          "FilterItem", "SupportRatio", "CharFrequency", "peak", "MB/s"
        n = split("1000 10000 100000 1000000", sizes, " ")
        for (i = 1; i <= n; i++) {
          r = sizes[i]
          if (!((r, "Metadata") in time)) continue
          printf "%-8s %9.2f %9.2f %10.2f %12.2f %13.2f %7.1f %7.1f\n", r, time[r, "SetText"],
            time[r, "Metadata"], time[r, "FilterItem"], time[r, "SupportRatio"],
            time[r, "CharFrequency"], peak[r], rate[r]
        }
      }'
  fi
} | tee "$results/summary.txt"

# The figures of the last run, kept with the sources.
{
  echo "# Benchmark figures of the last run"
  echo
  echo "Written by \`$invocation\` on $(date -u +%Y-%m-%d) ($(nproc) cores, load average"
  echo "$(cut -d' ' -f1-3 /proc/loadavg) at the end). Absolute times drift on a shared machine; every"
  echo "target is a ratio of two commands measured side by side, or a limit of the window's own."
  echo
  echo '```'
  cat "$results/summary.txt"
  echo '```'
} >bench/RESULTS.md
