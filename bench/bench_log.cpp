/*
 * Turns a benchmark's command line into options, then those options into the log text it measures.
 * Flags overwrite the caller's defaults, so a benchmark can choose its own rule count. Both steps
 * report failure as an empty optional, leaving the exit code to the caller.
 */
#include "bench_log.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>

namespace quorvel::bench {

std::optional<BenchLogOptions> ParseBenchLogOptions(int argc, char** argv,
                                                    BenchLogOptions defaults) {
  BenchLogOptions options = std::move(defaults);
  // Flags and values go in pairs from argv[1]; a repeated flag keeps its last value.
  for (int i = 1; i < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string_view value = argv[i + 1];
    const char* end = value.data() + value.size();
    if (flag == "--log") {
      options.log_path = value;
    } else if (flag == "--rules") {
      // Trailing characters are refused: "10k" stops parsing at the k, short of end.
      if (std::from_chars(value.data(), end, options.rules).ptr != end) return std::nullopt;
    } else if (flag == "--seed") {
      if (std::from_chars(value.data(), end, options.seed).ptr != end) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

std::optional<std::string> LoadBenchLog(const BenchLogOptions& options, RankingMetric metric,
                                        const char* program) {
  // A log path wins over rules, seed and metric, which shape only generated logs.
  if (options.log_path.empty()) {
    RuleLogOptions generator;
    generator.rules = options.rules;
    generator.seed = options.seed;
    generator.metric = metric;
    return GenerateRuleLog(generator);
  }
  // Binary mode keeps line endings as stored, so the log's size matches the file's.
  std::ifstream file(options.log_path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "%s: cannot read %s\n", program, options.log_path.c_str());
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace quorvel::bench
