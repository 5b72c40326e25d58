#pragma once

// A rule table counted again in the text of a data file, as the command line's --data and
// --holdout and the explorer's "Data…" and "Holdout…" do it: the text read in its layout, the
// rule items met by their data names, and data that shares no item with the rules refused.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data_readers.h"
#include "recount.h"
#include "rule_table.h"

namespace quorvel::rules {

struct DataCounts {
  RuleCounts counts;
  /// Data lines reported and skipped, in line order.
  std::vector<SkippedDataLine> skipped;
  /// True when no item of the rules occurs in the data: it is not the data they came from.
  bool unrelated = false;
};

/// Counts table's rules in text; throws DataFormatError when the text fits no layout.
DataCounts CountRulesInData(const RuleTable& table, std::string_view text,
                            const DataReadOptions& options);
/// The same with the rules' item sets kept in sets: found once the text has been read, when
/// absent, and counted as they are when given (a second data file of the same rules).
DataCounts CountRulesInData(const RuleTable& table, std::optional<RuleItemSets>& sets,
                            std::string_view text, const DataReadOptions& options);

/// A table of its own with table's rules, columns and items (same ids), to count again while
/// table is read.
RuleTable CopyOf(const RuleTable& table);

/// Why data that shares no item with the rules is refused; source names the data.
std::string UnrelatedDataMessage(std::string_view source);

}  // namespace quorvel::rules
