#pragma once

// What the rule explorer shows of a RuleTable: the rows that pass the filter bar, in the order
// of the chosen column, with the points of the scatter plot and the counts of the item chart.
// A ViewBuilder makes them on the worker thread from a RuleQuery; its QueryCache keeps the
// filtered rows of the last query and the sorted orders, so a new sort order or top N neither
// filters nor sorts again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rule_query.h"
#include "rule_table.h"

namespace quorvel::ui {

/// An item of the item chart: its name and the rules that hold it on each side and on either.
struct ItemBar {
  std::string name;
  std::int64_t premise = 0;
  std::int64_t consequence = 0;
  std::int64_t rules = 0;
};

/// What the scatter plot draws and which measures the table shows besides its own columns.
struct ViewShape {
  rules::Key x = rules::Key::Support;  ///< support falls back to the count without a dataset size
  rules::Key y = rules::Key::Conf;
  rules::Key colour = rules::Key::Lift;
  std::vector<rules::Key> columns;

  bool operator==(const ViewShape&) const = default;
};

/// The rows to show and what the plots draw of them. Point i of the scatter plot is rows[i].
struct RuleView {
  std::vector<rules::Row> rows;
  std::size_t total = 0;  ///< rules in the table
  std::optional<std::int64_t> dataset_size;
  /// x is the support, or the rule's count when the dataset size is unknown.
  bool x_is_support = false;
  /// The keys the points are drawn by: the shape's, with support replaced by the count when
  /// there is no dataset size.
  rules::Key x_key = rules::Key::Support;
  rules::Key y_key = rules::Key::Conf;
  rules::Key colour_key = rules::Key::Lift;
  std::vector<float> x;
  std::vector<float> y;       ///< NaN when the rule lacks the value
  std::vector<float> colour;  ///< NaN when the rule lacks the value
  bool has_colour = false;
  /// When set, colour holds an index into these names and the plot shows them as a legend.
  std::vector<std::string> colour_names;
  /// The measures shown as extra table columns, and their values by column, then position.
  std::vector<rules::Key> column_keys;
  std::vector<std::vector<double>> column_values;
  /// Smallest and largest values of x, y and colour, NaN and infinities left out; found is false
  /// when all are.
  struct Range {
    double lower = 0;
    double upper = 0;
    bool found = false;
    void Add(double value);
  };
  Range x_range, y_range, colour_range;
  /// Rules drawn at one point: for the point that stands for those at its x and y, how many they
  /// are; 0 for a point drawn by another. Empty when every point is drawn on its own.
  std::vector<std::uint32_t> stacked;
  std::uint32_t most_stacked = 1;           ///< the largest of stacked
  std::vector<rules::ItemCount> top_items;  ///< the most frequent items of rows, at most kTopItems
  /// The query the view answers; an export writes the rows under it.
  rules::RuleQuery query;
  /// Whether a measure of the counts is in play (a column, an axis, a bound or the sort). Then
  /// conf, lift, lev and conv are the measures' (by Measure, then position, NaN when absent),
  /// as `quorvel-cli` writes them; else the file's stand.
  bool measured = false;
  std::array<std::vector<double>, rules::kMeasureCount> measured_values;

  static constexpr std::size_t kTopItems = 30;
};

/// Builds views of one table; the table is only read.
class ViewBuilder {
 public:
  explicit ViewBuilder(const rules::RuleTable& table) : table_(table) {}

  /// stop is polled between the steps; the result is empty when it returned true.
  std::optional<RuleView> Build(const rules::RuleQuery& query, const std::function<bool()>& stop);
  /// The same with the plot's axes and colour and the extra columns of shape.
  std::optional<RuleView> Build(const rules::RuleQuery& query, const ViewShape& shape,
                                const std::function<bool()>& stop);

  /// Sorts every rule of the table by key (under the dataset size of the last query) and keeps
  /// the order: a later sort by key only picks the selected rows out of it, in linear time.
  /// Lets the worker sort ahead while it has nothing else to do.
  void PrepareOrder(rules::Key key, bool ascending);

  /// The measures that query and the keys shown beside it read (PlanMeasures), made once for
  /// its dataset size and adjustment; null when they read none.
  const rules::RuleMeasures* MeasuresFor(const rules::RuleQuery& query,
                                         std::span<const rules::Key> shown);

 private:
  const rules::RuleTable& table_;
  rules::QueryCache cache_;
  /// The item counts of every selected rule, and the query whose selection they count.
  std::optional<std::vector<rules::ItemCount>> selected_counts_;
  std::optional<rules::RuleQuery> counted_;
  bool last_measured_ = false;  ///< the last view had a measure in play
};

/// The rules of view at positions (indices into view.rows), in that order, with their points,
/// column values and item counts: what the table and plots show of a part of a view.
RuleView SubView(const rules::RuleTable& table, const RuleView& view,
                 std::span<const std::uint32_t> positions);

/// Splits a list typed into a filter field: items separated by commas, blanks around them
/// dropped, empty entries left out.
std::vector<std::string> SplitItemList(std::string_view text);

}  // namespace quorvel::ui
