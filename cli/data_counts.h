#pragma once

// --data and --holdout: the rules of a table counted again in transactions, with what is
// reported on the way (skipped data lines, rule items the data lacks) and what --info prints.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "arguments.h"
#include "commands.h"
#include "line_writer.h"
#include "rule_table.h"

namespace quorvel::cli {

/// One data file as --info describes it.
struct DataSummary {
  std::string name;  ///< the file's name, without its folder
  std::int64_t dataset_size = 0;
  std::size_t skipped_lines = 0;
  std::size_t differing_rules = 0;  ///< rules whose stated counts differ (--data only)
};

struct DataSummaries {
  std::optional<DataSummary> data;
  std::optional<DataSummary> holdout;
};

/// Counts the rules of table in options.data (their counts become the data's) and in
/// options.holdout (RuleTable::holdout). Reports skipped lines and missing items to errors; a
/// data file that cannot be read, fits no layout or shares no item with the rules is a failure.
std::optional<Outcome> CountInData(rules::RuleTable& table, const Options& options,
                                   LineWriter& errors, DataSummaries& summaries);

}  // namespace quorvel::cli
