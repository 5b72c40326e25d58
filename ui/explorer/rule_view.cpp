#include "rule_view.h"

#include <algorithm>
#include <cmath>

namespace quorvel::ui {

using rules::Key;
using rules::Row;

rules::RuleFilter ViewRequest::Filter() const {
  rules::RuleFilter filter;
  filter.has = has;
  filter.exclude = exclude;
  filter.side = side;
  filter.match = match;
  for (const auto& [key, value] : min) filter.min.push_back({key, value});
  for (const auto& [key, value] : max) filter.max.push_back({key, value});
  filter.prune_redundant = prune_redundant;
  return filter;
}

bool ViewRequest::SameSelection(const ViewRequest& other) const {
  ViewRequest a = *this;
  a.sort_key = other.sort_key;
  a.ascending = other.ascending;
  a.top = other.top;
  return a == other;
}

namespace {

void FillPoints(const rules::RuleTable& table, RuleView& view) {
  view.x_range = view.y_range = view.lift_range = {};
  const std::size_t n = view.rows.size();
  view.x.resize(n);
  view.y.resize(n);
  view.lift.resize(n);
  const auto& conf = table.measures[static_cast<int>(rules::Measure::Conf)];
  const auto& lift = table.measures[static_cast<int>(rules::Measure::Lift)];
  const double scale = view.x_is_support ? 1.0 / static_cast<double>(*view.dataset_size) : 1.0;
  for (std::size_t i = 0; i < n; ++i) {
    const Row row = view.rows[i];
    view.x[i] = static_cast<float>(static_cast<double>(table.count[row]) * scale);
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

std::optional<RuleView> ViewBuilder::Build(const ViewRequest& request,
                                           const std::function<bool()>& stop) {
  table_.dataset_size = request.dataset_size;
  if (!last_ || !last_->SameSelection(request)) {
    last_.reset();
    selected_counts_.reset();
    selected_ = rules::SelectRows(table_, request.Filter());
    last_ = request;
  }
  if (stop()) return std::nullopt;

  RuleView view;
  view.total = table_.size();
  view.dataset_size = request.dataset_size;
  view.x_is_support = request.dataset_size && *request.dataset_size > 0;
  const std::size_t keep = request.top > 0 ? request.top : SIZE_MAX;
  if (request.sort_key) {
    view.rows = SortedSelection(*request.sort_key, request.ascending, keep);
  } else {
    const std::size_t n = std::min(keep, selected_.size());
    view.rows.assign(selected_.begin(), selected_.begin() + static_cast<std::ptrdiff_t>(n));
  }
  if (stop()) return std::nullopt;

  FillPoints(table_, view);
  if (view.rows.size() < selected_.size()) {
    view.top_items = TopItems(table_, view.rows);
  } else {
    // Every selected rule is shown, in some order: the counts do not change with the order.
    if (!selected_counts_) selected_counts_ = TopItems(table_, selected_);
    view.top_items = *selected_counts_;
  }
  return view;
}

const std::vector<Row>& ViewBuilder::FullOrder(Key key, bool ascending) {
  ascending = ascending || key == Key::Rule;  // as SortRows orders the rule number
  std::vector<Row>& order = orders_[{key, ascending, table_.dataset_size}];
  if (order.size() != table_.size()) {
    order = rules::AllRows(table_);
    rules::SortRows(table_, order, key, ascending);
  }
  return order;
}

void ViewBuilder::PrepareOrder(Key key, bool ascending) {
  FullOrder(key, ascending);
}

// A stable sort of the whole table keeps rows of equal value in table order, and so does a
// stable sort of the selection, which is in table order: picking the selected rows out of the
// whole order gives the same rows in the same order as sorting the selection.
std::vector<Row> ViewBuilder::SortedSelection(Key key, bool ascending, std::size_t keep) {
  const std::vector<Row>& order = FullOrder(key, ascending);
  std::vector<Row> rows;
  if (selected_.size() == table_.size()) {
    rows.assign(order.begin(),
                order.begin() + static_cast<std::ptrdiff_t>(std::min(keep, order.size())));
    return rows;
  }
  std::vector<bool> selected(table_.size());
  for (const Row row : selected_) selected[row] = true;
  rows.reserve(std::min(keep, selected_.size()));
  for (const Row row : order) {
    if (rows.size() == keep) break;
    if (selected[row]) rows.push_back(row);
  }
  return rows;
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
