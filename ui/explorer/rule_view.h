#pragma once

// What the rule explorer shows of a RuleTable: the rows that pass the filter bar, in the order
// of the chosen column, with the points of the scatter plot and the counts of the item chart.
// A ViewBuilder makes them on the worker thread; it keeps the filtered rows of the last request,
// so a new sort order or top N does not filter again.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "rule_query.h"
#include "rule_table.h"

namespace quorvel::ui {

/// The settings of the explorer's filter bar and table header.
struct ViewRequest {
  std::vector<std::string> has;
  std::vector<std::string> exclude;
  rules::Side side = rules::Side::Both;
  rules::Match match = rules::Match::Any;
  std::vector<std::pair<rules::Key, double>> min;
  std::vector<std::pair<rules::Key, double>> max;
  bool prune_redundant = false;
  std::optional<std::int64_t> dataset_size;
  std::optional<rules::Key> sort_key;  ///< absent: the order of the log
  bool ascending = false;
  std::size_t top = 0;  ///< 0: every rule that passes

  bool operator==(const ViewRequest&) const = default;
  rules::RuleFilter Filter() const;
  /// True when other differs from this only in sort order and top N.
  bool SameSelection(const ViewRequest& other) const;
};

/// The rows to show and what the plots draw of them. Point i of the scatter plot is rows[i].
struct RuleView {
  std::vector<rules::Row> rows;
  std::size_t total = 0;  ///< rules in the table
  std::optional<std::int64_t> dataset_size;
  /// x is the support, or the rule's count when the dataset size is unknown.
  bool x_is_support = false;
  std::vector<float> x;
  std::vector<float> y;     ///< confidence (NaN when the rule lacks it)
  std::vector<float> lift;  ///< NaN when the rule lacks it
  bool has_lift = false;
  /// Smallest and largest values of x, y and lift, NaN left out; found is false when all are.
  struct Range {
    double lower = 0;
    double upper = 0;
    bool found = false;
    void Add(double value);
  };
  Range x_range, y_range, lift_range;
  std::vector<rules::ItemCount> top_items;  ///< the most frequent items of rows, at most kTopItems

  static constexpr std::size_t kTopItems = 30;
};

/// Builds views of one table. The table's dataset size is set from each request, so only the
/// thread that runs the builder may touch the table's dataset_size.
class ViewBuilder {
 public:
  explicit ViewBuilder(rules::RuleTable& table) : table_(table) {}

  /// stop is polled between the steps; the result is empty when it returned true.
  std::optional<RuleView> Build(const ViewRequest& request, const std::function<bool()>& stop);

  /// Sorts every rule of the table by key (SortRows, so stable) and keeps the order: a later
  /// sort by key only picks the selected rows out of it, in linear time. Lets the worker sort
  /// ahead while it has nothing else to do.
  void PrepareOrder(rules::Key key, bool ascending);

 private:
  /// The table's rows in the stable order of key under the table's dataset size.
  const std::vector<rules::Row>& FullOrder(rules::Key key, bool ascending);
  /// selected_ in the stable order of key, the first keep of them.
  std::vector<rules::Row> SortedSelection(rules::Key key, bool ascending, std::size_t keep);

  rules::RuleTable& table_;
  std::optional<ViewRequest> last_;
  std::vector<rules::Row> selected_;  ///< filtered rows of last_, in table order
  /// The item counts of all of selected_, kept while only the order changes.
  std::optional<std::vector<rules::ItemCount>> selected_counts_;
  /// Full orders by key, direction and the dataset size they were made under (support and
  /// coverage depend on it).
  std::map<std::tuple<rules::Key, bool, std::optional<std::int64_t>>, std::vector<rules::Row>>
      orders_;
};

/// Splits a list typed into a filter field: items separated by commas, blanks around them
/// dropped, empty entries left out.
std::vector<std::string> SplitItemList(std::string_view text);

}  // namespace quorvel::ui
