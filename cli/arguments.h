#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "data_readers.h"
#include "diff.h"
#include "input_format.h"
#include "measures.h"
#include "premise_groups.h"
#include "rule_query.h"
#include "rule_writers.h"
#include "tool_writers.h"

namespace quorvel::cli {

enum class Command {
  Help,
  Version,
  Metadata,
  Filter,
  Ratio,
  CharFreq,
  Rules,
  Items,
  Pairs,
  Groups,
  Diff
};

/// What the diff command compares and prints.
struct DiffOptions {
  std::string old_log;  ///< a path, or "-" for standard input
  std::string new_log;
  std::optional<std::int64_t> old_dataset_size;  ///< override the logs' "Instances: N" lines
  std::optional<std::int64_t> new_dataset_size;
  rules::DiffRecordQuery query;  ///< which records, in which order
  rules::Adjust adjust = rules::Adjust::Bh;
  rules::Format format = rules::Format::Text;
};

/// A command line that parsed: what to run and on which log.
struct Options {
  Command command = Command::Help;
  std::string log = "-";  ///< a path, or "-" for standard input
  bool index = false;     ///< metadata: also print the index lines
  std::string item;       ///< filter: the item looked for
  bool premise = true;    ///< filter: search the premise side
  bool consequence = true;
  std::string dataset_size = "999";  ///< ratio: checked to convert
  std::string min_count = "299";     ///< charfreq: checked to convert
  /// rules and items: which records, in which order (items uses only the side and top N);
  /// the dataset size, when given, overrides an "Instances: N" line.
  rules::RuleQuery query;
  rules::Format format = rules::Format::Text;  ///< rules and items
  /// rules: the rules as this tool writes its rule file, in place of format (--format NAME).
  std::optional<rules::ToolFormat> tool_format;
  /// rules: the measures written after the miner's fields (--measures), in registry order.
  std::vector<rules::CountMeasure> measures;
  bool info = false;  ///< rules: print what the log gives (--info) instead of the rules
  rules::GroupingOptions grouping;  ///< groups: --k and --columns

  // --- rules and items: the rule file ---------------------------------------------------
  std::optional<rules::InputFormat> input_format;  ///< detected from the content when absent
  std::string item_names;  ///< a file of SPMF "@ITEM=id=name" lines; empty: none

  // --- rules, pairs and groups: transactions --------------------------------------------
  std::string data;     ///< the transactions the rules were mined from (--data); empty: none
  std::string holdout;  ///< transactions the miner never saw (--holdout); empty: none
  rules::DataReadOptions data_read;  ///< how both are read (--data-format, --missing)
  DiffOptions diff;                  ///< diff
};

/// A command line that cannot run. The message goes to standard error, then the usage line
/// when there is one; the exit code is 2.
struct ArgumentError {
  std::string message;
  std::string usage;
};

/// Parses the arguments after the program name.
std::variant<Options, ArgumentError> ParseArguments(const std::vector<std::string_view>& args);

/// The one-line usage of a command, or of the program when command is empty.
std::string UsageLine(std::optional<Command> command);
std::string HelpText();
std::string VersionText();

}  // namespace quorvel::cli
