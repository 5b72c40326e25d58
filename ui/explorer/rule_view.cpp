#include "rule_view.h"

#include <algorithm>
#include <cmath>

namespace quorvel::ui {

using rules::Key;
using rules::Row;

namespace {

void FillPoints(const rules::RuleTable& table, RuleView& view) {
  view.x_range = view.y_range = view.lift_range = {};
  const std::size_t n = view.rows.size();
  view.x.resize(n);
  view.y.resize(n);
  view.lift.resize(n);
  const auto& conf = table.measures[static_cast<int>(rules::Measure::Conf)];
  const auto& lift = table.measures[static_cast<int>(rules::Measure::Lift)];
  for (std::size_t i = 0; i < n; ++i) {
    const Row row = view.rows[i];
    const auto count = table.count[row];
    view.x[i] = static_cast<float>(view.x_is_support ? *rules::Share(count, view.dataset_size)
                                                     : static_cast<double>(count));
    view.y[i] = static_cast<float>(conf[row]);
    view.lift[i] = static_cast<float>(lift[row]);
    view.x_range.Add(view.x[i]);
    view.y_range.Add(view.y[i]);
    view.lift_range.Add(view.lift[i]);
  }
  view.has_lift = view.lift_range.found;
}

std::vector<rules::ItemCount> TopItems(const rules::RuleTable& table,
                                       const std::vector<Row>& rows) {
  std::vector<rules::ItemCount> counts = rules::CountItems(table, rows, rules::Side::Both);
  if (counts.size() > RuleView::kTopItems) counts.resize(RuleView::kTopItems);
  while (!counts.empty() && counts.back().rules == 0) counts.pop_back();
  return counts;
}

}  // namespace

void RuleView::Range::Add(double value) {
  if (std::isnan(value)) return;
  if (!found) lower = upper = value;
  lower = std::min(lower, value);
  upper = std::max(upper, value);
  found = true;
}

std::optional<RuleView> ViewBuilder::Build(const rules::RuleQuery& query,
                                           const std::function<bool()>& stop) {
  std::optional<std::vector<Row>> rows = rules::RunQuery(table_, query, cache_, stop);
  if (!rows || stop()) return std::nullopt;

  RuleView view;
  view.rows = std::move(*rows);
  view.total = table_.size();
  view.dataset_size = query.dataset_size;
  view.x_is_support = query.dataset_size && *query.dataset_size > 0;
  FillPoints(table_, view);
  const std::vector<Row>& selected = cache_.Selected();
  if (view.rows.size() < selected.size()) {
    view.top_items = TopItems(table_, view.rows);
  } else {
    // Every selected rule is shown, in some order: the counts do not change with the order.
    if (!counted_ || !counted_->SameSelection(query)) {
      selected_counts_ = TopItems(table_, selected);
      counted_ = query;
    }
    view.top_items = *selected_counts_;
  }
  return view;
}

void ViewBuilder::PrepareOrder(Key key, bool ascending) {
  const auto& last = cache_.LastSelection();
  cache_.PrepareOrder(table_, key, ascending, last ? last->dataset_size : std::nullopt);
}

std::vector<std::string> SplitItemList(std::string_view text) {
  std::vector<std::string> items;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (!item.empty()) items.emplace_back(item);
  }
  return items;
}

}  // namespace quorvel::ui
