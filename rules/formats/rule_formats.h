#pragma once

// Reading the rules of any rule file Quorvel knows: the miner's log and the rule files of SPMF,
// R arules, mlxtend, Spark FPGrowth, efficient-apriori and Quorvel's own JSON. The format is
// detected from the content (never from a file name) unless the caller names it.
//
//   ReadRuleFile(text, options) -> RuleFile (table, lines not read, format, dataset size)
//                                  or UnknownFormat (each format's first line that failed)

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "input_format.h"
#include "rule_table.h"

namespace quorvel::rules {

struct ReadOptions {
  /// Overrides the dataset size a file tells or implies.
  std::optional<std::int64_t> dataset_size;
  /// Reads the file as this format; detected when absent.
  std::optional<InputFormat> format;
  /// The text of a file with SPMF "@ITEM=id=name" lines, naming the item ids of SPMF rules.
  std::string_view item_names;
};

/// The records of a rule file. The table's dataset_size_from tells where N came from: Given,
/// Instances (the miner's log), File (Quorvel's JSON) or Supports (count / support).
struct RuleFile {
  RuleTable table;
  std::vector<BadLine> bad_lines;  ///< rows that are not rules, in line order
  InputFormat format = InputFormat::Miner;
};

/// One format's first line that is not of it.
struct FormatRefusal {
  InputFormat format = InputFormat::Miner;
  std::int64_t line = 0;  ///< 0: the text has no line to judge
  std::string text;       ///< the line, cut short when long
  std::string reason;
};

/// The text is in none of the formats (or not in the one asked for).
struct UnknownFormat {
  std::vector<FormatRefusal> refusals;
  std::string Message() const;
};

/// The format of text, or why each format refused it. A text without a non-blank line is the
/// miner's (an empty log).
std::variant<InputFormat, UnknownFormat> DetectFormat(std::string_view text);

std::variant<RuleFile, UnknownFormat> ReadRuleFile(std::string_view text,
                                                   const ReadOptions& options = {});

/// Fills the counts a table lacks from its supports and N, where support × N is within 1e-6
/// of an integer: the count from the support, the premise count from the coverage or from
/// support / conf. Returns a flag per row, set where it filled one (empty when it filled none).
std::vector<bool> DeriveCounts(RuleTable& table);

}  // namespace quorvel::rules
