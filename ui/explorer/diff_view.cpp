/*
 * Turns a query on a comparison into what the table, the scatter plot and the item chart show.
 * BuildDiffView runs the query first, and the record indices it yields then drive both Points and
 * TopItems, so the three agree. Points makes one point per record, with NaN where a side is
 * missing, and StackPoints then picks one point to stand for each place. The column functions
 * translate table columns into diff fields and sort keys.
 */
#include "diff_view.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace quorvel::ui {

using rules::DiffField;

namespace {

constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();

/// Counts the points drawn at one x and y: values printed with two decimals put thousands of
/// rules on a few points. The point of the highest colour (changed over same) stands for them.
void StackPoints(RuleView& view) {
  const std::size_t n = view.x.size();
  // Zero marks a point that is not drawn: one lacking a value, or one that another point stands
  // for.
  view.stacked.assign(n, 0);
  std::unordered_map<std::uint64_t, std::size_t> drawn_at;
  drawn_at.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (std::isnan(view.x[i]) || std::isnan(view.y[i])) continue;
    // + 0.0f: -0 and 0 are one point.
    const std::uint64_t key = std::uint64_t{std::bit_cast<std::uint32_t>(view.x[i] + 0.0f)} << 32 |
                              std::bit_cast<std::uint32_t>(view.y[i] + 0.0f);
    const auto [at, added] = drawn_at.try_emplace(key, i);
    if (added) {
      view.stacked[i] = 1;
      continue;
    }
    // This refers to the map's own entry, so assigning it below makes another point stand for the
    // place. Three points at one place with colours 0, 1, 0 give stacked 1, 0, 0, then 0, 2, 0,
    // then 0, 3, 0.
    std::size_t& drawn = at->second;
    const std::uint32_t rules = view.stacked[drawn] + 1;
    if (view.colour[i] > view.colour[drawn]) {
      view.stacked[drawn] = 0;
      drawn = i;
    }
    view.stacked[drawn] = rules;
    view.most_stacked = std::max(view.most_stacked, rules);
  }
}

RuleView Points(const Comparison& comparison, const std::vector<std::size_t>& records,
                rules::Quantity quantity) {
  const rules::DiffTables tables = comparison.Tables();
  RuleView view;
  // The total covers the whole diff, including records the query left out.
  view.total = comparison.diff.records.size();
  view.colour_names = {"same", "changed"};
  const std::size_t n = records.size();
  view.x.resize(n);
  view.y.resize(n);
  view.colour.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const rules::DiffRecord& record = comparison.diff.records[records[i]];
    const rules::QuantityValues values = rules::ValuesOf(tables, record, quantity);
    view.x[i] = static_cast<float>(values.old_value.value_or(kAbsent));
    view.y[i] = static_cast<float>(values.new_value.value_or(kAbsent));
    view.colour[i] = record.status == rules::DiffStatus::Changed ? kChangedColour : kSameColour;
    // Only the points drawn count for the axes: a rule with one side is not drawn.
    if (std::isnan(view.x[i]) || std::isnan(view.y[i])) continue;
    view.x_range.Add(view.x[i]);
    view.y_range.Add(view.y[i]);
    view.colour_range.Add(view.colour[i]);
  }
  view.has_colour = true;
  StackPoints(view);
  return view;
}

/// The items of the records' rules, counted in each file's table and added up by name: the two
/// tables number their items each in its own way.
std::vector<ItemBar> TopItems(const Comparison& comparison,
                              const std::vector<std::size_t>& records) {
  std::vector<rules::Row> new_rows, lost_rows;
  for (const std::size_t i : records) {
    const rules::DiffRecord& record = comparison.diff.records[i];
    // A rule found in both files is counted once, through its new row.
    if (record.new_row != rules::kNoRow) {
      new_rows.push_back(record.new_row);
    } else {
      lost_rows.push_back(record.old_row);
    }
  }
  std::vector<ItemBar> bars;
  std::unordered_map<std::string_view, std::size_t> bar_of;
  const auto add = [&](const rules::RuleTable& table, const std::vector<rules::Row>& rows) {
    if (rows.empty()) return;
    for (const rules::ItemCount& count : rules::CountItems(table, rows, rules::Side::Both)) {
      if (count.rules == 0) continue;
      const std::string_view name = table.ItemName(count.item);
      // The map keeps an index, not a reference, because push_back may move the bars.
      const auto [at, added] = bar_of.try_emplace(name, bars.size());
      if (added) bars.push_back({std::string(name), 0, 0, 0});
      ItemBar& bar = bars[at->second];
      bar.premise += count.premise;
      bar.consequence += count.consequence;
      bar.rules += count.rules;
    }
  };
  add(*comparison.new_table, new_rows);
  add(*comparison.old_table, lost_rows);
  // The sort is stable, so items of equal count stay in the order they were added, those of the
  // new file first.
  std::stable_sort(bars.begin(), bars.end(),
                   [](const ItemBar& a, const ItemBar& b) { return a.rules > b.rules; });
  if (bars.size() > RuleView::kTopItems) bars.resize(RuleView::kTopItems);
  return bars;
}

}  // namespace

std::optional<DiffField> FieldOfColumn(int column) {
  if (column == kOldRuleColumn) return DiffField::OldRule;
  if (column == kNewRuleColumn) return DiffField::NewRule;
  if (column >= kFirstQuantityColumn && column <= kChangePAdjustedColumn) {
    // The quantity columns start at 5, so column 7 gives OldCount + 2, the third quantity field.
    // This needs DiffField to list these fields in column order without gaps.
    return static_cast<DiffField>(static_cast<int>(DiffField::OldCount) + column -
                                  kFirstQuantityColumn);
  }
  return std::nullopt;
}

rules::DiffSortKey SortKeyOfColumn(int column) {
  if (column == kStatusColumn) return rules::ByStatus{};
  if (column == kPremiseColumn) return DiffField::PremiseSize;
  if (column == kConsequenceColumn) return DiffField::ConsequenceSize;
  // A column that shows no field falls back to OldRule, so a sort key always comes out.
  return FieldOfColumn(column).value_or(DiffField::OldRule);
}

std::optional<DiffView> BuildDiffView(const Comparison& comparison, const DiffQuery& query,
                                      const std::function<bool()>& stop) {
  DiffView view;
  view.records = rules::RunDiffQuery(comparison.Tables(), comparison.diff, query.records);
  // Stopping here spares the work on the points and the item bars, and no half-built view gets
  // out.
  if (stop()) return std::nullopt;
  view.axes = query.axes;
  view.points = std::make_shared<const RuleView>(Points(comparison, view.records, query.axes));
  view.top_items = TopItems(comparison, view.records);
  return view;
}

}  // namespace quorvel::ui
