#include "rule_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel::ui {

using rules::Key;
using rules::Row;

namespace {

/// The value of key for row, NaN when absent. With measures, conf, lift, lev and conv are
/// theirs, as the query's bounds and sort read them.
double ValueOf(const rules::RuleTable& table, Row row, Key key, const rules::RuleQuery& query,
               const rules::RuleMeasures* measures) {
  const std::optional<double> value =
      rules::KeyValue(table, row, key, query.dataset_size, measures);
  return value ? *value : std::numeric_limits<double>::quiet_NaN();
}

void FillPoints(const rules::RuleTable& table, const rules::RuleQuery& query,
                const rules::RuleMeasures* measures, RuleView& view) {
  view.x_range = view.y_range = view.colour_range = {};
  const std::size_t n = view.rows.size();
  view.x.resize(n);
  view.y.resize(n);
  view.colour.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Row row = view.rows[i];
    view.x[i] = static_cast<float>(ValueOf(table, row, view.x_key, query, measures));
    view.y[i] = static_cast<float>(ValueOf(table, row, view.y_key, query, measures));
    view.colour[i] = static_cast<float>(ValueOf(table, row, view.colour_key, query, measures));
    view.x_range.Add(view.x[i]);
    view.y_range.Add(view.y[i]);
    view.colour_range.Add(view.colour[i]);
  }
  view.has_colour = view.colour_range.found;
}

void FillColumns(const rules::RuleTable& table, const rules::RuleQuery& query,
                 const rules::RuleMeasures* measures, RuleView& view) {
  view.column_values.assign(view.column_keys.size(), {});
  for (std::size_t c = 0; c < view.column_keys.size(); ++c) {
    std::vector<double>& values = view.column_values[c];
    values.resize(view.rows.size());
    for (std::size_t i = 0; i < view.rows.size(); ++i) {
      values[i] = ValueOf(table, view.rows[i], view.column_keys[c], query, measures);
    }
  }
}

/// conf, lift, lev and conv of the shown rows as the measures give them.
void FillMeasuredValues(const rules::RuleMeasures& measures, RuleView& view) {
  view.measured = true;
  for (std::size_t m = 0; m < rules::kMeasureCount; ++m) {
    const auto measure = static_cast<rules::CountMeasure>(m);
    std::vector<double>& values = view.measured_values[m];
    values.resize(view.rows.size());
    for (std::size_t i = 0; i < view.rows.size(); ++i) {
      values[i] = measures.Value(view.rows[i], measure);
    }
  }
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
  // An infinite value (the conviction of a rule whose confidence is 1) would stretch the axis
  // or colour scale without end: it is drawn at the range's end instead.
  if (!std::isfinite(value)) return;
  if (!found) lower = upper = value;
  lower = std::min(lower, value);
  upper = std::max(upper, value);
  found = true;
}

std::optional<RuleView> ViewBuilder::Build(const rules::RuleQuery& query,
                                           const std::function<bool()>& stop) {
  return Build(query, ViewShape{}, stop);
}

std::optional<RuleView> ViewBuilder::Build(const rules::RuleQuery& query, const ViewShape& shape,
                                           const std::function<bool()>& stop) {
  // The query orders rule numbers ascending only; the header also asks for them descending.
  const bool rules_descending = query.sort == Key::Rule && !query.ascending;
  rules::RuleQuery run = query;
  if (rules_descending) run.top.reset();
  // Without a dataset size a support is known only where the file states it; else the plot
  // falls back to the count.
  const bool supports_known =
      (query.dataset_size && *query.dataset_size > 0) || !table_.stated_support.empty();
  const Key x_key = shape.x == Key::Support && !supports_known ? Key::Count : shape.x;
  std::vector<Key> keys = shape.columns;
  keys.insert(keys.end(), {x_key, shape.y, shape.colour});
  // With a measure in play the rules are selected and sorted by the measures' conf, lift, lev
  // and conv, the values the view shows.
  rules::MeasurePlan plan = rules::PlanMeasures(query, keys);
  // Rules counted again in data print no measure: conf, lift, lev and conv are the counts'.
  if (!table_.data_consequence_count.empty()) plan.measures = true;
  std::optional<std::vector<Row>> rows = rules::RunQuery(table_, run, cache_, stop, plan.measures);
  last_measured_ = plan.measures;
  if (!rows || stop()) return std::nullopt;
  if (rules_descending) {
    std::reverse(rows->begin(), rows->end());
    if (query.top && rows->size() > *query.top) rows->resize(*query.top);
  }

  RuleView view;
  view.rows = std::move(*rows);
  view.total = table_.size();
  view.dataset_size = query.dataset_size;
  view.x_key = x_key;
  view.y_key = shape.y;
  view.colour_key = shape.colour;
  view.column_keys = shape.columns;
  const rules::RuleMeasures* measures =
      plan.measures ? &cache_.Measures(table_, query, plan.adjusted) : nullptr;
  if (stop()) return std::nullopt;
  FillPoints(table_, query, measures, view);
  FillColumns(table_, query, measures, view);
  if (measures) FillMeasuredValues(*measures, view);
  view.query = query;
  view.x_is_support = view.x_key == Key::Support;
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
  // Sorted as the next header click will ask: under the last query, with the measures' conf,
  // lift, lev and conv when the last view had a measure in play.
  const auto& last = cache_.LastSelection();
  if (last) {
    cache_.PrepareOrder(table_, key, ascending, *last, last_measured_);
  } else {
    cache_.PrepareOrder(table_, key, ascending, std::nullopt);
  }
}

RuleView SubView(const rules::RuleTable& table, const RuleView& view,
                 std::span<const std::uint32_t> positions) {
  RuleView part;
  part.total = view.total;
  part.dataset_size = view.dataset_size;
  part.x_is_support = view.x_is_support;
  part.x_key = view.x_key;
  part.y_key = view.y_key;
  part.colour_key = view.colour_key;
  part.colour_names = view.colour_names;
  part.column_keys = view.column_keys;
  part.column_values.assign(view.column_values.size(), {});
  for (const std::uint32_t position : positions) {
    part.rows.push_back(view.rows[position]);
    part.x.push_back(view.x[position]);
    part.y.push_back(view.y[position]);
    part.colour.push_back(view.colour[position]);
    part.x_range.Add(part.x.back());
    part.y_range.Add(part.y.back());
    part.colour_range.Add(part.colour.back());
    for (std::size_t c = 0; c < view.column_values.size(); ++c) {
      part.column_values[c].push_back(view.column_values[c][position]);
    }
  }
  part.has_colour = part.colour_range.found;
  part.top_items = TopItems(table, part.rows);
  part.query = view.query;
  part.measured = view.measured;
  if (view.measured) {
    for (std::size_t m = 0; m < rules::kMeasureCount; ++m) {
      for (const std::uint32_t position : positions) {
        part.measured_values[m].push_back(view.measured_values[m][position]);
      }
    }
  }
  return part;
}

const rules::RuleMeasures* ViewBuilder::MeasuresFor(const rules::RuleQuery& query,
                                                    std::span<const Key> shown) {
  const rules::MeasurePlan plan = rules::PlanMeasures(query, shown);
  return plan.measures ? &cache_.Measures(table_, query, plan.adjusted) : nullptr;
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
