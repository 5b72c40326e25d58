/*
 * Reads single rules out of column-wise storage, where a row number picks the value in each
 * column, and turns the markers for a missing value into nullopt. Items are held as ids; a list of
 * names and a map from name to id translate both ways and grow together when a new name is added.
 * The accessors check no bounds, so a row or an id must come from the same table.
 */
#include "rule_table.h"

namespace quorvel::rules {

std::string_view MeasureName(Measure measure) {
  switch (measure) {
    case Measure::Conf:
      return "conf";
    case Measure::Lift:
      return "lift";
    case Measure::Lev:
      return "lev";
    case Measure::Conv:
      return "conv";
  }
  return "";
}

// Each row owns two neighbouring runs of items. Row 3 starts at index 6: its premise lies between
// item_offset[6] and [7], its consequence between [7] and [8].
std::span<const ItemId> RuleTable::Premise(Row row) const {
  const std::size_t at = 2 * std::size_t{row};
  return {items.data() + item_offset[at], items.data() + item_offset[at + 1]};
}

std::span<const ItemId> RuleTable::Consequence(Row row) const {
  const std::size_t at = 2 * std::size_t{row};
  return {items.data() + item_offset[at + 1], items.data() + item_offset[at + 2]};
}

std::optional<double> RuleTable::MeasureOf(Row row, Measure measure) const {
  const double value = measures[static_cast<std::size_t>(measure)][row];
  if (std::isnan(value)) return std::nullopt;
  return value;
}

std::optional<std::int64_t> RuleTable::LevCount(Row row) const {
  if (lev_count[row] == kAbsentCount) return std::nullopt;
  return lev_count[row];
}

std::optional<Measure> RuleTable::RankedBy(Row row) const {
  if (ranked_by[row] < 0) return std::nullopt;
  return static_cast<Measure>(ranked_by[row]);
}

std::optional<double> Share(std::int64_t count, std::optional<std::int64_t> dataset_size) {
  if (!dataset_size || *dataset_size <= 0) return std::nullopt;
  return static_cast<double>(count) / static_cast<double>(*dataset_size);
}

std::optional<double> RuleTable::Support(Row row, std::optional<std::int64_t> dataset_size) const {
  return Share(count[row], dataset_size);
}

std::optional<double> RuleTable::Coverage(Row row, std::optional<std::int64_t> dataset_size) const {
  return Share(premise_count[row], dataset_size);
}

std::optional<double> RuleTable::ConsequenceSupport(Row row) const {
  const auto conf = MeasureOf(row, Measure::Conf);
  const auto lift = MeasureOf(row, Measure::Lift);
  // A lift of 0 would divide by zero. Otherwise confidence 0.6 and lift 1.5 give back a
  // consequence support of 0.4.
  if (!conf || !lift || *lift == 0) return std::nullopt;
  return *conf / *lift;
}

std::string_view RuleTable::ItemName(ItemId id) const {
  return item_names_[id];
}

std::optional<ItemId> RuleTable::FindItem(std::string_view name) const {
  const auto found = item_ids_.find(name);
  if (found == item_ids_.end()) return std::nullopt;
  return found->second;
}

ItemId RuleTable::Intern(std::string_view name) {
  const auto found = item_ids_.find(name);
  if (found != item_ids_.end()) return found->second;
  const auto id = static_cast<ItemId>(item_names_.size());
  // The key is built from the stored name, not from the argument, which may not outlive the call.
  item_ids_.emplace(item_names_.emplace_back(name), id);
  return id;
}

}  // namespace quorvel::rules
