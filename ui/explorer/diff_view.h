#pragma once

// What the rule explorer shows of a comparison of two rule files: the records of a RuleDiff that
// pass the status boxes and the item filters, in the order of the chosen column, and the points
// of the scatter plot (a quantity of the old run against the new run's, coloured by status) and
// of the item chart.
// BuildDiffView runs on the worker thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diff.h"
#include "rule_table.h"
#include "rule_view.h"

namespace quorvel::ui {

/// Two rule tables and their diff; nothing changes once it is made, so both threads read it.
struct Comparison {
  std::shared_ptr<const rules::RuleTable> old_table;
  std::shared_ptr<const rules::RuleTable> new_table;
  rules::RuleDiff diff;
  std::size_t new_bad_lines = 0;  ///< lines of the new file not read as rules

  rules::DiffTables Tables() const { return {*old_table, *new_table}; }
};

/// The comparison table's columns: the fields the diff writers write, in their order.
enum DiffColumn : int {
  kStatusColumn,
  kOldRuleColumn,
  kNewRuleColumn,
  kPremiseColumn,
  kConsequenceColumn,
  kFirstQuantityColumn,  ///< old_count; old_, new_ and delta_ of each quantity follow
  kChangePColumn = kFirstQuantityColumn + 3 * static_cast<int>(rules::kQuantityCount),
  kChangePAdjustedColumn,
  kDiffColumnCount
};

/// The numeric field a column shows; nothing for the status and the item columns.
std::optional<rules::DiffField> FieldOfColumn(int column);
/// What a header click on column (a DiffColumn) sorts by: its field, the status, or the number
/// of items of a side (as the rule table sorts its item columns).
rules::DiffSortKey SortKeyOfColumn(int column);

/// What to show of a comparison: the records that the command line's diff would pick with the
/// same query, in its order.
struct DiffQuery {
  rules::DiffRecordQuery records;
  rules::Quantity axes = rules::Quantity::Conf;  ///< the scatter plot's old against new
};

/// The records to show and the scatter plot's points: point i is records[i], drawn at its old
/// (x) and new (y) value; a gained or lost rule lacks one of them and is left out of the plot.
struct DiffView {
  std::vector<std::size_t> records;  ///< indices into the diff's records
  rules::Quantity axes = rules::Quantity::Conf;
  std::shared_ptr<const RuleView> points;
  /// The items most frequent in the records' rules (the new rule, or the lost one), by name.
  std::vector<ItemBar> top_items;
};

/// The colours of the scatter plot's points: the same rules below the changed ones.
inline constexpr float kSameColour = 0;
inline constexpr float kChangedColour = 1;

/// stop is polled between the steps; the result is empty when it returned true.
std::optional<DiffView> BuildDiffView(const Comparison& comparison, const DiffQuery& query,
                                      const std::function<bool()>& stop);

}  // namespace quorvel::ui
