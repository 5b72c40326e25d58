#pragma once

// The rule log a window benchmark runs on: generated, or read from a file.
//
//   PROGRAM [--rules N] [--seed S] [--log FILE]

#include <cstdint>
#include <optional>
#include <string>

#include "rule_log_generator.h"

namespace quorvel::bench {

struct BenchLogOptions {
  std::int64_t rules = 100'000;
  std::uint64_t seed = 1;
  std::string log_path;  ///< a file to read instead of generating
};

/// Reads the options after the program name; nothing when they do not parse.
std::optional<BenchLogOptions> ParseBenchLogOptions(int argc, char** argv,
                                                    BenchLogOptions defaults);

/// The log of options: the file's bytes, or a generated log ranked by metric. Prints a message
/// naming program and returns nothing when the file cannot be read.
std::optional<std::string> LoadBenchLog(const BenchLogOptions& options, RankingMetric metric,
                                        const char* program);

}  // namespace quorvel::bench
