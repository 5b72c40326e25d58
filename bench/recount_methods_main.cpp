// quorvel-recount-methods: times the two ways of counting a rule file's item sets in its data
// (item_set_counts.h) on the same sets, and checks that they agree.
//
//   quorvel-recount-methods RULES DATA [RUNS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "data_readers.h"
#include "recount.h"
#include "rule_table.h"

namespace {

std::string ReadText(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvel::rules;
  if (argc < 3) {
    std::fputs("usage: quorvel-recount-methods RULES DATA [RUNS]\n", stderr);
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const ParsedLog parsed = ParseRuleLog(ReadText(argv[1]));
  const DataFile data = ReadDataFile(ReadText(argv[2]), {});
  std::printf("rules: %zu, transactions: %zu\n", parsed.table.size(), data.transactions.size());
  RuleCounts reference;
  for (const auto& [name, method] : {std::pair{"bitmaps", CountingMethod::Bitmaps},
                                     std::pair{"prefix tree", CountingMethod::PrefixTree}}) {
    // Wall time and CPU time (of both threads): on a shared machine the second is the steadier.
    double best = 1e300;
    double best_cpu = 1e300;
    RuleCounts counts;
    for (int run = 0; run < runs; ++run) {
      const auto start = std::chrono::steady_clock::now();
      const std::clock_t cpu_start = std::clock();
      counts = CountRules(parsed.table, data.transactions, DataItemName, method);
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      best = std::min(best, took.count());
      best_cpu = std::min(best_cpu,
                          1000.0 * static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC);
    }
    const bool agree =
        reference.count.empty() ||
        (counts.count == reference.count && counts.premise_count == reference.premise_count &&
         counts.consequence_count == reference.consequence_count);
    std::printf("%s: best of %d CountRules %.0f ms wall, %.0f ms CPU%s\n", name, runs, best,
                best_cpu, agree ? "" : " (COUNTS DIFFER)");
    if (reference.count.empty()) reference = std::move(counts);
  }
  return 0;
}
