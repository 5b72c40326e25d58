// The rule records on generated logs of 10^5 and 10^6 rules, ranked by confidence (conf only)
// and by lift (conf, lift, lev, [n] and conv on every line): parsing the log into records,
// then, on the records of one parse, the top 10 by lift, pruning, the item counts, the CSV
// of every rule, and the measures of the counts (consequence counts, Fisher tests and their
// adjustment; then the CSV with every measure), with the generator's dataset size given.
// peak_rss is read as in engine_bench.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "memory_policy.h"
#include "process_memory.h"
#include "rule_log_generator.h"
#include "rule_measures.h"
#include "rule_query.h"
#include "rule_table.h"
#include "rule_writers.h"

namespace {

using namespace quorvel::bench;
using namespace quorvel::rules;

constexpr std::int64_t kSizes[] = {100'000, 1'000'000};

struct LogKey {
  std::int64_t rules;
  RankingMetric metric;
  bool operator==(const LogKey&) const = default;
};

/// The log of the last size and metric asked for, and its records.
struct Cache {
  LogKey key{-1, RankingMetric::Confidence};
  std::string log;
  std::unique_ptr<RuleTable> table;
};

Cache& CacheFor(LogKey key) {
  static Cache cache;
  if (!(cache.key == key)) {
    cache = Cache{};
    RuleLogOptions options;
    options.rules = key.rules;
    options.seed = 1;
    options.metric = key.metric;
    cache.log = GenerateRuleLog(options);
    cache.key = key;
  }
  return cache;
}

const RuleTable& TableFor(LogKey key) {
  Cache& cache = CacheFor(key);
  if (!cache.table) cache.table = std::make_unique<RuleTable>(ParseRuleLog(cache.log).table);
  return *cache.table;
}

void Report(benchmark::State& state, std::size_t log_bytes) {
  using benchmark::Counter;
  const auto peak = static_cast<double>(PeakResidentBytes());
  state.counters["peak_rss"] = Counter(peak, Counter::kDefaults, Counter::kIs1024);
  state.counters["peak_per_log_byte"] = peak / static_cast<double>(log_bytes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log_bytes));
}

void Parse(benchmark::State& state, LogKey key) {
  Cache& cache = CacheFor(key);
  cache.table.reset();
  ResetPeakResident();
  for (auto _ : state) {
    ParsedLog parsed = ParseRuleLog(cache.log);
    benchmark::DoNotOptimize(parsed.table.size());
  }
  Report(state, cache.log.size());
}

/// Work on the records of one parse; the parse is outside the timed region.
template <typename Work>
void OnRecords(benchmark::State& state, LogKey key, Work work) {
  const RuleTable& table = TableFor(key);
  ResetPeakResident();
  for (auto _ : state) work(table);
  Report(state, CacheFor(key).log.size());
}

void TopTenByLift(benchmark::State& state, LogKey key) {
  OnRecords(state, key, [](const RuleTable& table) {
    std::vector<Row> rows = AllRows(table);
    SortRows(table, rows, Key::Lift, false, 10);
    benchmark::DoNotOptimize(rows.data());
  });
}

void PruneRedundant(benchmark::State& state, LogKey key) {
  OnRecords(state, key, [](const RuleTable& table) {
    const auto redundant = RedundantRows(table);
    benchmark::DoNotOptimize(redundant.size());
  });
}

void ItemCounts(benchmark::State& state, LogKey key) {
  OnRecords(state, key, [](const RuleTable& table) {
    const auto counts = CountItems(table, AllRows(table));
    benchmark::DoNotOptimize(counts.data());
  });
}

void Csv(benchmark::State& state, LogKey key) {
  OnRecords(state, key, [](const RuleTable& table) {
    std::size_t bytes = 0;
    WriteRules(table, AllRows(table), Format::Csv,
               [&bytes](std::string_view text) { bytes += text.size(); });
    benchmark::DoNotOptimize(bytes);
  });
}

/// The generator's rows, given as the command line's --dataset-size would.
constexpr std::int64_t kInstances = RuleLogOptions{}.instances;

void Measures(benchmark::State& state, LogKey key) {
  OnRecords(state, key, [](const RuleTable& table) {
    RuleMeasures measures(table, kInstances, SizeFrom::Given, Adjust::Bh);
    measures.ComputeAdjusted();
    benchmark::DoNotOptimize(measures.Value(0, CountMeasure::FisherPAdjusted));
  });
}

void MeasuresCsv(benchmark::State& state, LogKey key) {
  OnRecords(state, key, [](const RuleTable& table) {
    RuleMeasures measures(table, kInstances, SizeFrom::Given, Adjust::Bh);
    measures.ComputeAdjusted();
    std::size_t bytes = 0;
    WriteRules(
        table, AllRows(table), Format::Csv,
        [&bytes](std::string_view text) { bytes += text.size(); },
        RuleColumns{kInstances, &measures, AddedMeasures()});
    benchmark::DoNotOptimize(bytes);
  });
}

void RegisterAll() {
  const std::pair<const char*, void (*)(benchmark::State&, LogKey)> benchmarks[] = {
      {"RulesParse", &Parse},
      {"RulesTop10ByLift", &TopTenByLift},
      {"RulesPrune", &PruneRedundant},
      {"RulesItemCounts", &ItemCounts},
      {"RulesCsv", &Csv},
      {"RulesMeasures", &Measures},
      {"RulesMeasuresCsv", &MeasuresCsv},
  };
  for (const std::int64_t rules : kSizes) {
    for (const auto metric : {RankingMetric::Confidence, RankingMetric::Lift}) {
      for (const auto& [name, function] : benchmarks) {
        const std::string full_name = std::string(name) + "/rules:" + std::to_string(rules) +
                                      (metric == RankingMetric::Lift ? "/lift" : "/conf");
        auto* benchmark =
            benchmark::RegisterBenchmark(full_name.c_str(), function, LogKey{rules, metric});
        benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
        if (rules >= 1'000'000) benchmark->Iterations(1)->Repetitions(3)->DisplayAggregatesOnly();
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // As quorvel-cli does: the figures are those of the program that runs this code.
  quorvel::ApplyMemoryPolicy(quorvel::Program::kCommandLine);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("log_generator", "quorvel::bench::GenerateRuleLog, seed 1");
  benchmark::AddCustomContext("memory_policy", quorvel::MemoryPolicyOn() ? "quorvel-cli's" : "off");
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
