/*
 * Reads single rules out of the parallel columns of RuleTable, turning a missing value (an empty
 * column, NaN, kAbsentCount, a negative ranked_by) into std::nullopt. Support and coverage prefer
 * what a file states and fall back on a count divided through Share. Names live once in
 * item_names_, while item_ids_ maps views of those same strings to ids, so Intern and
 * NumberItemsByFirstUse must change both together. Rows and item ids index without a range check,
 * so they have to come from the same table.
 */
#include "rule_table.h"

#include <algorithm>
#include <limits>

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
  // Reached for a value outside the enumerators; with no default label, compilers can warn when a
  // new enumerator lacks its case.
  return "";
}

std::string_view SizeFromName(SizeFrom from) {
  switch (from) {
    case SizeFrom::None:
      return "none";
    case SizeFrom::Given:
      return "given";
    case SizeFrom::Instances:
      return "instances";
    case SizeFrom::Implied:
      return "implied";
    case SizeFrom::File:
      return "file";
    case SizeFrom::Supports:
      return "supports";
    case SizeFrom::Data:
      return "data";
  }
  return "";
}

std::span<const ItemId> RuleTable::Premise(Row row) const {
  // Neighbouring item sets share a boundary: row 3 has its premise in [item_offset[6],
  // item_offset[7]) and its consequence in [item_offset[7], item_offset[8]), so n rows need 2n + 1
  // offsets.
  const std::size_t at = 2 * std::size_t{row};
  return {items.data() + item_offset[at], items.data() + item_offset[at + 1]};
}

std::span<const ItemId> RuleTable::Consequence(Row row) const {
  const std::size_t at = 2 * std::size_t{row};
  return {items.data() + item_offset[at + 1], items.data() + item_offset[at + 2]};
}

std::optional<double> RuleTable::MeasureOf(Row row, Measure measure) const {
  const auto& column = measures[static_cast<std::size_t>(measure)];
  if (column.empty()) return std::nullopt;
  const double value = column[row];
  if (std::isnan(value)) return std::nullopt;
  return value;
}

std::optional<std::int64_t> RuleTable::LevCount(Row row) const {
  // The test for an empty column must come first, since indexing it would read out of bounds.
  if (lev_count.empty() || lev_count[row] == kAbsentCount) return std::nullopt;
  return lev_count[row];
}

std::optional<Measure> RuleTable::RankedBy(Row row) const {
  if (ranked_by[row] < 0) return std::nullopt;
  return static_cast<Measure>(ranked_by[row]);
}

namespace {

/// A support beyond every finite value tells nothing; the count gives it, where there is one.
std::optional<double> Stated(const std::vector<double>& column, Row row) {
  // isfinite also rejects NaN, the mark of a row that states nothing.
  if (column.empty() || !std::isfinite(column[row])) return std::nullopt;
  return column[row];
}

std::optional<std::int64_t> CountIn(const std::vector<std::int64_t>& column, Row row) {
  // Unlike Stated, this does not test for an empty column: both count columns need an entry for
  // the row, even if it is kAbsentCount.
  if (column[row] == RuleTable::kAbsentCount) return std::nullopt;
  return column[row];
}

}  // namespace

std::optional<std::int64_t> RuleTable::PremiseCount(Row row) const {
  return CountIn(premise_count, row);
}

std::optional<std::int64_t> RuleTable::Count(Row row) const {
  return CountIn(count, row);
}

InputFormat RuleTable::SourceOf(Row row) const {
  return row_source.empty() ? source : static_cast<InputFormat>(row_source[row]);
}

std::optional<double> Share(std::int64_t count, std::optional<std::int64_t> dataset_size) {
  // Rules out division by zero. The result is not capped: 30 of 120 gives 0.25, but 150 of 120
  // gives 1.25.
  if (!dataset_size || *dataset_size <= 0) return std::nullopt;
  return static_cast<double>(count) / static_cast<double>(*dataset_size);
}

std::optional<double> RuleTable::Support(Row row, std::optional<std::int64_t> dataset_size) const {
  if (const auto stated = Stated(stated_support, row)) return stated;
  const auto rule_count = Count(row);
  if (!rule_count) return std::nullopt;
  return Share(*rule_count, dataset_size);
}

std::optional<double> RuleTable::Coverage(Row row, std::optional<std::int64_t> dataset_size) const {
  if (const auto stated = Stated(stated_coverage, row)) return stated;
  const auto premise = PremiseCount(row);
  if (!premise) return std::nullopt;
  return Share(*premise, dataset_size);
}

std::optional<double> RuleTable::ConsequenceSupport(Row row) const {
  if (const auto stated = Stated(stated_consequence_support, row)) return stated;
  const auto conf = MeasureOf(row, Measure::Conf);
  const auto lift = MeasureOf(row, Measure::Lift);
  // Lift is confidence over the consequence's support, so the division recovers that support: conf
  // 0.9 and lift 1.5 give 0.6.
  if (!conf || !lift || *lift == 0) return std::nullopt;
  return *conf / *lift;
}

std::string_view RuleTable::ItemName(ItemId id) const {
  // The view stays valid while Intern adds names, but not across NumberItemsByFirstUse, which
  // replaces the strings.
  return item_names_[id];
}

std::optional<ItemId> RuleTable::FindItem(std::string_view name) const {
  const auto found = item_ids_.find(name);
  if (found == item_ids_.end()) return std::nullopt;
  return found->second;
}

void AppendItemSet(std::string& out, const RuleTable& table, std::span<const ItemId> items,
                   std::string_view separator) {
  out.push_back('{');
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out.append(separator);
    out.append(table.ItemName(items[i]));
  }
  out.push_back('}');
}

ItemId RuleTable::Intern(std::string_view name) {
  const auto found = item_ids_.find(name);
  if (found != item_ids_.end()) return found->second;
  const auto id = static_cast<ItemId>(item_names_.size());
  // The key must view the stored string that emplace_back returns, not name, whose characters may
  // not outlive the call.
  item_ids_.emplace(item_names_.emplace_back(name), id);
  return id;
}

// With names a, b, c and items {2, 0, 2}, c becomes 0, a becomes 1, items becomes {0, 1, 0} and b
// is dropped.
void RuleTable::NumberItemsByFirstUse() {
  constexpr ItemId kUnused = std::numeric_limits<ItemId>::max();
  std::vector<ItemId> renumbered(item_names_.size(), kUnused);
  std::deque<std::string> names;
  for (ItemId& id : items) {
    if (renumbered[id] == kUnused) {
      renumbered[id] = static_cast<ItemId>(names.size());
      names.push_back(std::move(item_names_[id]));
    }
    id = renumbered[id];
  }
  item_names_ = std::move(names);
  // The old keys view strings that were moved from or discarded, so the map is rebuilt once the
  // names are in their final place.
  item_ids_.clear();
  for (ItemId id = 0; id < item_names_.size(); ++id) item_ids_.emplace(item_names_[id], id);
}

std::optional<CountAboveSize> FindCountAboveSize(const RuleTable& table,
                                                 std::int64_t dataset_size) {
  // Rule counts go first, so one above the size wins even over a larger premise count. max_element
  // returns the first of equal maxima, and kAbsentCount, the lowest int64, can never exceed the
  // size.
  for (const bool premise : {false, true}) {
    const std::vector<std::int64_t>& counts = premise ? table.premise_count : table.count;
    const auto largest = std::max_element(counts.begin(), counts.end());
    if (largest != counts.end() && *largest > dataset_size)
      return CountAboveSize{static_cast<Row>(largest - counts.begin()), *largest, premise};
  }
  return std::nullopt;
}

}  // namespace quorvel::rules
