#pragma once

// Big rule files of other rule tools for the benchmarks: the rules of the project's own
// generator (RuleLogGenerator), read as records, written as SPMF, R arules, mlxtend (CSV or
// JSON), Spark FPGrowth JSON lines, efficient-apriori or Quorvel's own JSON would write them.
// Quorvel's writers (tool_writers.h, rule_writers.h) write all but mlxtend's, whose layouts
// here (the shorter table that ends at conviction, and pandas' JSON records) they do not.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "rule_log_generator.h"

namespace quorvel::bench {

enum class RuleFileFormat {
  Miner,
  Spmf,
  Arules,
  MlxtendCsv,
  MlxtendJson,
  Spark,
  EfficientApriori,
  Json
};

/// "miner", "spmf", "arules", "mlxtend-csv", "mlxtend-json", "spark", "efficient-apriori",
/// "json"
std::optional<RuleFileFormat> RuleFileFormatFromName(std::string_view name);

/// Writes the generator's rules in format to write, in pieces of about a megabyte. The dataset
/// size is options.instances. The same options always give the same bytes.
void WriteRuleFile(const RuleLogOptions& options, RuleFileFormat format,
                   const std::function<void(std::string_view)>& write);

}  // namespace quorvel::bench
