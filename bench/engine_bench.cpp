// The engine on generated rule logs of 10^3 to 10^6 rules: loading the log, the metadata run,
// and each query after a run.
//
// Benchmarks run size by size in ascending order (all of 10^3, then all of 10^4, ...), so only
// one log and one analysed workspace are held at a time. peak_rss is the resident high-water
// mark while the benchmark ran: it is reset before each benchmark where the kernel allows it
// (see the "peak_rss" line of the context); elsewhere it is the process's high-water mark so
// far, which the ascending order keeps meaningful. peak_added is what the benchmark added on
// top of what was resident when it started, which holds the log and, for the queries, the
// analysed workspace.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "char_frequency.h"
#include "item_filter.h"
#include "memory_policy.h"
#include "metadata.h"
#include "process_memory.h"
#include "rule_log_generator.h"
#include "support_ratio.h"
#include "workspace.h"

namespace {

using quorvel::Workspace;
using namespace quorvel::bench;

constexpr std::int64_t kSizes[] = {1'000, 10'000, 100'000, 1'000'000};
constexpr std::uint64_t kSeed = 1;

// The query arguments of the window's defaults.
constexpr std::string_view kDatasetSize = "999";
constexpr std::string_view kCharThreshold = "299";

/// The generated log of the size last asked for; a new size replaces it.
const std::string& LogFor(std::int64_t rules) {
  static std::int64_t cached_rules = -1;
  static std::string log;
  if (cached_rules != rules) {
    log.clear();
    log.shrink_to_fit();
    RuleLogOptions options;
    options.rules = rules;
    options.seed = kSeed;
    log = GenerateRuleLog(options);
    cached_rules = rules;
  }
  return log;
}

/// The item counted most often on both sides, by the ranked lists that the run printed into
/// memo_result ("name: count" under each header); empty when no item is printed.
std::string FrequentItemOnBothSides(const Workspace& ws) {
  std::map<std::string, std::int64_t, std::less<>> premise_counts;
  std::string best;
  std::int64_t best_count = 0;
  bool in_consequences = false;
  for (std::size_t i = 0; i < ws.memo_result.Count(); ++i) {
    const std::string_view line = ws.memo_result.Line(static_cast<std::int64_t>(i));
    if (line == quorvel::kConsequenceHeader) in_consequences = true;
    const std::size_t colon = line.rfind(": ");
    if (colon == std::string_view::npos) continue;
    const std::string name(line.substr(0, colon));
    const std::int64_t count = std::stoll(std::string(line.substr(colon + 2)));
    if (!in_consequences) {
      premise_counts.emplace(name, count);
      if (best.empty()) best = name;  // the fallback: the top premise
      continue;
    }
    const auto premise = premise_counts.find(name);
    if (premise == premise_counts.end()) continue;
    const std::int64_t both = std::min(premise->second, count);
    if (both > best_count) {
      best_count = both;
      best = name;
    }
  }
  return best;
}

/// A workspace after a metadata run over LogFor(rules), kept for the queries of that size.
struct Analysed {
  std::int64_t rules = -1;
  std::unique_ptr<Workspace> ws;
  std::string item;  ///< the filter item
  std::string error;
};

Analysed& AnalysedCache() {
  static Analysed cache;
  return cache;
}

void ReleaseAnalysed() {
  AnalysedCache() = Analysed{};
}

Analysed& AnalysedFor(std::int64_t rules) {
  Analysed& cache = AnalysedCache();
  if (cache.rules == rules) return cache;
  ReleaseAnalysed();
  cache.rules = rules;
  cache.ws = std::make_unique<Workspace>();
  cache.ws->Memo_input.SetText(LogFor(rules));
  try {
    GenerateMetadata(*cache.ws);
  } catch (const std::exception& error) {
    cache.error = std::string("metadata run failed: ") + error.what();
    return cache;
  }
  cache.item = FrequentItemOnBothSides(*cache.ws);
  if (cache.item.empty()) cache.error = "the run printed no item to filter by";
  return cache;
}

/// Starts the peak-memory reading of one benchmark.
struct MemoryProbe {
  std::int64_t resident_at_start = ResidentBytes();
  MemoryProbe() { ResetPeakResident(); }

  void Report(benchmark::State& state, std::size_t log_bytes) const {
    const auto peak = static_cast<double>(PeakResidentBytes());
    using benchmark::Counter;
    state.counters["peak_rss"] = Counter(peak, Counter::kDefaults, Counter::kIs1024);
    const double added = std::max(0.0, peak - static_cast<double>(resident_at_start));
    state.counters["peak_added"] = Counter(added, Counter::kDefaults, Counter::kIs1024);
    state.counters["peak_per_log_byte"] = peak / static_cast<double>(log_bytes);
  }
};

void SetThroughput(benchmark::State& state, std::size_t log_bytes) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log_bytes));
  state.counters["log_bytes"] = static_cast<double>(log_bytes);
}

// --- Benchmarks -------------------------------------------------------------------------------

/// Workspace::Memo_input.SetText of the log: what the window and the command line do before a
/// run, kept out of the run's figure.
void SetText(benchmark::State& state, std::int64_t rules) {
  ReleaseAnalysed();
  const std::string& log = LogFor(rules);
  const MemoryProbe memory;
  std::unique_ptr<Workspace> ws;
  for (auto _ : state) {
    state.PauseTiming();
    ws.reset();
    ws = std::make_unique<Workspace>();
    state.ResumeTiming();
    ws->Memo_input.SetText(log);
  }
  ws.reset();
  SetThroughput(state, log.size());
  memory.Report(state, log.size());
}

/// GenerateMetadata on a fresh workspace whose Memo_input holds the log.
void Metadata(benchmark::State& state, std::int64_t rules) {
  ReleaseAnalysed();
  const std::string& log = LogFor(rules);
  const MemoryProbe memory;
  std::unique_ptr<Workspace> ws;
  for (auto _ : state) {
    state.PauseTiming();
    ws.reset();
    ws = std::make_unique<Workspace>();
    ws->Memo_input.SetText(log);
    state.ResumeTiming();
    try {
      GenerateMetadata(*ws);
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      break;
    }
  }
  memory.Report(state, log.size());
  ws.reset();
  SetThroughput(state, log.size());
}

/// A query on the workspace of a run. Each iteration first empties the two output panes, as
/// the command line does, so that repeated iterations do not pile up output.
template <typename Query>
void AfterRun(benchmark::State& state, std::int64_t rules, Query query) {
  Analysed& analysed = AnalysedFor(rules);
  if (!analysed.error.empty()) {
    state.SkipWithError(analysed.error.c_str());
    return;
  }
  Workspace& ws = *analysed.ws;
  const std::size_t log_bytes = LogFor(rules).size();
  const MemoryProbe memory;
  for (auto _ : state) {
    ws.memo_result.Clear();
    ws.memo_sRules.Clear();
    if (!query(ws, analysed.item)) {
      state.SkipWithError("the query failed");
      break;
    }
  }
  SetThroughput(state, log_bytes);
  memory.Report(state, log_bytes);
}

void FilterItem(benchmark::State& state, std::int64_t rules) {
  AfterRun(state, rules, [](Workspace& ws, const std::string& item) {
    quorvel::FilterItem(ws, item, /*premise=*/true, /*consequence=*/true);
    return true;
  });
}

void SupportRatio(benchmark::State& state, std::int64_t rules) {
  AfterRun(state, rules, [](Workspace& ws, const std::string&) {
    quorvel::SupportRatio(ws, kDatasetSize, '.');
    return true;
  });
}

void CharFrequency(benchmark::State& state, std::int64_t rules) {
  AfterRun(state, rules, [](Workspace& ws, const std::string&) {
    return quorvel::CharFrequency(ws, kCharThreshold);
  });
}

void RegisterAll() {
  const std::pair<const char*, void (*)(benchmark::State&, std::int64_t)> benchmarks[] = {
      {"SetText", &SetText},
      {"Metadata", &Metadata},
      {"FilterItem", &FilterItem},
      {"SupportRatio", &SupportRatio},
      {"CharFrequency", &CharFrequency},
  };
  for (const std::int64_t rules : kSizes) {
    for (const auto& [name, function] : benchmarks) {
      const std::string full_name = std::string(name) + "/rules:" + std::to_string(rules);
      auto* benchmark = benchmark::RegisterBenchmark(full_name.c_str(), function, rules);
      benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
      // Large logs: a run of a second or more is one iteration by itself (the library adds
      // iterations only up to half a second), and three repetitions give a median. The 10^6
      // run is pinned to one iteration so the suite stays within minutes whatever its speed.
      if (rules >= 100'000) benchmark->Repetitions(3)->DisplayAggregatesOnly();
      if (rules >= 1'000'000 && function == &Metadata) benchmark->Iterations(1);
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
  benchmark::AddCustomContext("peak_rss", ResetPeakResident()
                                              ? "peak of each benchmark (VmHWM reset before it)"
                                              : "process high-water mark so far (VmHWM)");
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
