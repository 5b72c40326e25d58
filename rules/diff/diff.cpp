/*
 * Matches the rules of two runs by their item sets and answers queries on the outcome. DiffRules
 * maps both runs' items to shared ids, hashes each rule's sides, looks the new rules up in an
 * index of the old ones, and writes a record per distinct rule. Records hold rows, not values, so
 * DiffValue, ValuesOf and AllValuesOf read the quantities back from the two tables, which must be
 * those the diff was made from. RunDiffQuery filters, sorts and cuts indices into the records,
 * leaving the diff itself as it is.
 */
#include "diff.h"

#include <algorithm>
#include <span>
#include <string>

#include "enum_names.h"
#include "fisher_two_sided.h"
#include "value_order.h"

namespace quorvel::rules {

namespace {

// Indexed by DiffStatus, so the order here must be the enum's; DiffSummaryText reads its counts in
// this order too.
constexpr std::array<std::string_view, kDiffStatusCount> kStatusNames{"gained", "lost", "changed",
                                                                      "same"};
// Indexed by Quantity. The last four stand in the order of Measure, which AllValuesOf relies on
// when it writes measure m to place 3 + m.
constexpr std::array<std::string_view, kQuantityCount> kQuantityNames{
    "count", "premise_count", "support", "conf", "lift", "lev", "conv"};

// Indexed by DiffField. From old_count to delta_conv the fields come in threes, old, new and
// delta, one three per Quantity in that enum's order; DiffValue computes the quantity and the part
// from this pattern.
constexpr std::array<std::string_view, kDiffFieldCount> kFieldNames{
    "old_rule",          "new_rule",          "old_count",         "new_count",
    "delta_count",       "old_premise_count", "new_premise_count", "delta_premise_count",
    "old_support",       "new_support",       "delta_support",     "old_conf",
    "new_conf",          "delta_conf",        "old_lift",          "new_lift",
    "delta_lift",        "old_lev",           "new_lev",           "delta_lev",
    "old_conv",          "new_conv",          "delta_conv",        "change_p",
    "change_p_adjusted", "premise_size",      "consequence_size"};

// --- item sets in one id space ---------------------------------------------------------------

/// The item sets of every rule of a table, each side sorted and without repeats, in an id
/// space that both runs share.
class ItemSets {
 public:
  /// id_of maps the table's item ids to shared ones.
  ItemSets(const RuleTable& table, const std::vector<ItemId>& id_of) {
    // Two sides a rule and the leading 0: side s of row r ends where the next side begins, so no
    // lengths are stored.
    offset_.reserve(2 * table.size() + 1);
    offset_.push_back(0);
    items_.reserve(table.items.size());
    hash_.reserve(table.size());
    for (Row row = 0; row < table.size(); ++row) {
      std::uint64_t hash = 0x6a09e667f3bcc908;
      for (const auto side : {table.Premise(row), table.Consequence(row)}) {
        const std::size_t begin = items_.size();
        // Mapped before sorting: the order of the table's own ids need not be that of the shared
        // ones, and both runs must sort alike for Same to compare sides element by element.
        for (const ItemId id : side) items_.push_back(id_of[id]);
        const auto first = items_.begin() + static_cast<std::ptrdiff_t>(begin);
        std::sort(first, items_.end());
        items_.erase(std::unique(first, items_.end()), items_.end());
        // The side's size goes into the hash, so {a} => {b, c} differs from {a, b} => {c}.
        hash = Mix(hash ^ (items_.size() - begin));
        // The ids are hashed in sorted order, so the order in which a file lists a rule's items
        // makes no difference.
        for (auto at = first; at != items_.end(); ++at) hash = Mix(hash ^ *at);
        offset_.push_back(static_cast<std::uint32_t>(items_.size()));
      }
      hash_.push_back(hash);
    }
  }

  std::uint64_t Hash(Row row) const { return hash_[row]; }
  std::span<const ItemId> Side(Row row, int side) const {
    // Side 0 is the premise, 1 the consequence: row 3's consequence is at 7 and spans offset_[7]
    // to offset_[8]. The row is widened before doubling so that the product is computed in
    // std::size_t.
    const std::size_t at = 2 * std::size_t{row} + static_cast<std::size_t>(side);
    return {items_.data() + offset_[at], items_.data() + offset_[at + 1]};
  }
  bool Same(Row row, const ItemSets& other, Row other_row) const {
    // Unequal hashes settle most comparisons cheaply. Equal ones prove nothing, so the sides are
    // compared as well, and a collision cannot merge two different rules.
    if (hash_[row] != other.hash_[other_row]) return false;
    for (int side = 0; side < 2; ++side) {
      const auto mine = Side(row, side);
      const auto theirs = other.Side(other_row, side);
      if (!std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end())) return false;
    }
    return true;
  }

 private:
  static std::uint64_t Mix(std::uint64_t x) {  // splitmix64's finaliser
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9;
    x = (x ^ (x >> 27)) * 0x94d049bb133111eb;
    return x ^ (x >> 31);
  }

  std::vector<std::uint32_t> offset_;
  std::vector<ItemId> items_;
  std::vector<std::uint64_t> hash_;
};

/// An open-addressing hash set of the rows of one ItemSets: the first row with given item sets.
class RuleIndex {
 public:
  // Keeps a reference to sets, which must outlive the index; rows is the most rows that will be
  // inserted.
  explicit RuleIndex(const ItemSets& sets, std::size_t rows) : sets_(sets) {
    // A power of two, so that a mask can stand for the modulo, and at least twice the rows: 10
    // rows give 32 slots. At most half the slots fill, so each probe meets a free one and ends.
    std::size_t capacity = 16;
    while (capacity < 2 * rows) capacity *= 2;
    slots_.assign(capacity, kNoRow);
  }

  /// Adds row unless a row with the same item sets is there; returns that row, or kNoRow.
  Row Insert(Row row) {
    std::size_t at = sets_.Hash(row) & (slots_.size() - 1);
    while (slots_[at] != kNoRow) {
      // The earlier row keeps its slot, so a third copy of a rule is also reported against the
      // first.
      if (sets_.Same(slots_[at], sets_, row)) return slots_[at];
      at = (at + 1) & (slots_.size() - 1);
    }
    slots_[at] = row;
    return kNoRow;
  }

  /// The row with the item sets of other's row, or kNoRow.
  Row Find(const ItemSets& other, Row row) const {
    // Probes from the same start and by the same steps as Insert, so the first free slot proves
    // absence. The hashes agree between runs because both ItemSets use the shared ids.
    std::size_t at = other.Hash(row) & (slots_.size() - 1);
    while (slots_[at] != kNoRow) {
      if (sets_.Same(slots_[at], other, row)) return slots_[at];
      at = (at + 1) & (slots_.size() - 1);
    }
    return kNoRow;
  }

 private:
  const ItemSets& sets_;
  std::vector<Row> slots_;
};

/// Indexes the rows of a table; rows whose item sets an earlier row had are duplicates.
std::vector<DuplicateRule> IndexRows(const RuleTable& table, RuleIndex& index,
                                     std::vector<bool>& duplicate) {
  // Fills index with the first row of each rule and flags the later ones in duplicate; each entry
  // pairs the repeat's line with the first one's.
  std::vector<DuplicateRule> duplicates;
  duplicate.assign(table.size(), false);
  for (Row row = 0; row < table.size(); ++row) {
    const Row first = index.Insert(row);
    if (first == kNoRow) continue;
    duplicate[row] = true;
    duplicates.push_back({table.line[row], table.line[first]});
  }
  return duplicates;
}

/// Whether the rule prints the same counts and measures in both runs.
bool SameRule(const RuleTable& old_table, Row old_row, const RuleTable& new_table, Row new_row) {
  // Exact comparison with no tolerance: a difference in the last printed digit of one measure
  // makes the rule Changed.
  if (old_table.Count(old_row) != new_table.Count(new_row)) return false;
  if (old_table.PremiseCount(old_row) != new_table.PremiseCount(new_row)) return false;
  if (old_table.LevCount(old_row) != new_table.LevCount(new_row)) return false;
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    const auto measure = static_cast<Measure>(m);
    if (old_table.MeasureOf(old_row, measure) != new_table.MeasureOf(new_row, measure)) {
      return false;
    }
  }
  return true;
}

/// The change test on the rule's counts in both runs; NaN when a count is absent.
double ChangeP(const RuleTable& old_table, Row old_row, const RuleTable& new_table, Row new_row) {
  const std::int64_t counts[] = {old_table.count[old_row], old_table.premise_count[old_row],
                                 new_table.count[new_row], new_table.premise_count[new_row]};
  for (const std::int64_t count : counts) {
    if (count == RuleTable::kAbsentCount) return std::nan("");
  }
  // The 2x2 table has a row per run: premise transactions with the consequence, and those without
  // it. Counts of 30 in 50 and 45 in 60 are tested as 30, 20 against 45, 15, so the p-value
  // concerns a change in confidence.
  const auto p =
      FisherTwoSidedP(counts[0], counts[1] - counts[0], counts[2], counts[3] - counts[2]);
  return p.value_or(std::nan(""));
}

void AdjustChangeP(std::vector<DiffRecord>& records, Adjust method) {
  // Works on the whole list at once, as an adjusted p-value depends on the others; it therefore
  // runs after the last record is added. Position i is the same record in all three lists.
  std::vector<double> change_p(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) change_p[i] = records[i].change_p;
  const std::vector<double> adjusted = AdjustPValues(change_p, method);  // NaN stays NaN
  for (std::size_t i = 0; i < records.size(); ++i) records[i].change_p_adjusted = adjusted[i];
}

std::optional<double> Count(std::int64_t count) {
  // Turns the sentinel into no value, so that it cannot enter a difference or a sort as a number.
  if (count == RuleTable::kAbsentCount) return std::nullopt;
  return static_cast<double>(count);
}

/// The value of quantity for row of table.
std::optional<double> QuantityValue(const RuleTable& table, Row row, Quantity quantity) {
  switch (quantity) {
    case Quantity::Count:
      return Count(table.count[row]);
    case Quantity::PremiseCount:
      return Count(table.premise_count[row]);
    case Quantity::Support:
      return table.Support(row, table.dataset_size);
    case Quantity::Conf:
      return table.MeasureOf(row, Measure::Conf);
    case Quantity::Lift:
      return table.MeasureOf(row, Measure::Lift);
    case Quantity::Lev:
      return table.MeasureOf(row, Measure::Lev);
    case Quantity::Conv:
      return table.MeasureOf(row, Measure::Conv);
  }
  return std::nullopt;
}

std::optional<double> OfRow(const RuleTable& table, Row row, Quantity quantity) {
  // Gained rules have no old row and lost ones no new row.
  if (row == kNoRow) return std::nullopt;
  return QuantityValue(table, row, quantity);
}

/// new - old to 15 significant digits: the printed values are decimals, and their difference
/// should read as one (0.6 - 0.5 is 0.1, not 0.09999999999999998).
double Difference(double old_value, double new_value) {
  const double delta = new_value - old_value;
  // Zero has no logarithm to take digits from, and infinities and NaN pass through as they are.
  if (delta == 0 || !std::isfinite(delta)) return delta;
  // Decimals to keep for 15 significant digits. A delta of 1234.5 has a floored logarithm of 3, so
  // 11 decimals stay beside its 4 whole digits; from 1e15 up the result is negative and rounding
  // falls on tens, hundreds and so on.
  const int digits = 14 - static_cast<int>(std::floor(std::log10(std::abs(delta))));
  if (digits > 22 || digits < -22) return delta;  // powers of ten beyond 1e22 are inexact
  const double scale = std::pow(10.0, std::abs(digits));
  // Scales by a positive power of ten in both directions, since negative powers are inexact in
  // binary and would bring back the stray digits.
  return digits >= 0 ? std::round(delta * scale) / scale : std::round(delta / scale) * scale;
}

std::optional<double> Present(double value) {
  if (std::isnan(value)) return std::nullopt;
  return value;
}

}  // namespace

std::string_view DiffStatusName(DiffStatus status) {
  return kStatusNames[static_cast<std::size_t>(status)];
}

std::optional<DiffStatus> DiffStatusFromName(std::string_view name) {
  return EnumFromName<DiffStatus>(kStatusNames, name);
}

std::string_view QuantityName(Quantity quantity) {
  return kQuantityNames[static_cast<std::size_t>(quantity)];
}

std::optional<Quantity> QuantityFromName(std::string_view name) {
  return EnumFromName<Quantity>(kQuantityNames, name);
}

const std::vector<std::string_view>& DiffFieldNames() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<std::string_view> names(kFieldNames.begin(), kFieldNames.end());
  return names;
}

std::string_view DiffFieldName(DiffField field) {
  return DiffFieldNames()[static_cast<std::size_t>(field)];
}

std::optional<DiffField> DiffFieldFromName(std::string_view name) {
  return EnumFromName<DiffField>(DiffFieldNames(), name);
}

std::string DiffSummaryText(const DiffSummary& summary) {
  const auto& by = summary.by_status;
  return "rules in OLD: " + std::to_string(summary.old_rules) +
         ", in NEW: " + std::to_string(summary.new_rules) + "; gained: " + std::to_string(by[0]) +
         ", lost: " + std::to_string(by[1]) + ", changed: " + std::to_string(by[2]) +
         ", same: " + std::to_string(by[3]);
}

// Puts the new run's rules first, in row order, then the lost ones in the old run's order.
// Repeated rules get no record of their own but still count in old_rules and new_rules, so the
// status counts can add up to less than the rows.
RuleDiff DiffRules(const RuleTable& old_table, const RuleTable& new_table, Adjust method) {
  // One id space: the old run's ids, then the items that only the new run holds.
  std::vector<ItemId> old_ids(old_table.ItemCount());
  for (ItemId id = 0; id < old_ids.size(); ++id) old_ids[id] = id;
  std::vector<ItemId> new_ids(new_table.ItemCount());
  auto next_id = static_cast<ItemId>(old_table.ItemCount());
  for (ItemId id = 0; id < new_ids.size(); ++id) {
    // An item the old run lacks takes next_id, which lies beyond the old ids, so equality with it
    // means a new item. With 3 old items, new items of which the first is old item 1 and two are
    // unknown get 1, 3 and 4.
    new_ids[id] = old_table.FindItem(new_table.ItemName(id)).value_or(next_id);
    if (new_ids[id] == next_id) ++next_id;
  }
  const ItemSets old_sets(old_table, old_ids);
  const ItemSets new_sets(new_table, new_ids);

  RuleDiff diff;
  RuleIndex old_index(old_sets, old_table.size());
  std::vector<bool> old_duplicate;
  diff.old_duplicates = IndexRows(old_table, old_index, old_duplicate);
  std::vector<bool> new_duplicate;
  {
    // Needed just to find repeats within the new run, so its slots are freed before the records
    // are built.
    RuleIndex new_index(new_sets, new_table.size());
    diff.new_duplicates = IndexRows(new_table, new_index, new_duplicate);
  }

  std::vector<bool> matched(old_table.size(), false);
  diff.records.reserve(new_table.size() + old_table.size());
  for (Row row = 0; row < new_table.size(); ++row) {
    if (new_duplicate[row]) continue;
    DiffRecord record;
    record.new_row = row;
    // Finds the first old row with these item sets, so matched is set for that row and not for its
    // repeats.
    record.old_row = old_index.Find(new_sets, row);
    if (record.old_row == kNoRow) {
      record.status = DiffStatus::Gained;
    } else {
      matched[record.old_row] = true;
      record.status = SameRule(old_table, record.old_row, new_table, row) ? DiffStatus::Same
                                                                          : DiffStatus::Changed;
      record.change_p = ChangeP(old_table, record.old_row, new_table, row);
    }
    diff.records.push_back(record);
  }
  for (Row row = 0; row < old_table.size(); ++row) {
    // Both tests are needed: a repeat of a matched old rule is not marked in matched and would
    // otherwise be listed as lost.
    if (old_duplicate[row] || matched[row]) continue;
    diff.records.push_back({DiffStatus::Lost, row, kNoRow});
  }
  diff.records.shrink_to_fit();
  AdjustChangeP(diff.records, method);

  diff.summary.old_rules = old_table.size();
  diff.summary.new_rules = new_table.size();
  for (const auto& record : diff.records) {
    ++diff.summary.by_status[static_cast<std::size_t>(record.status)];
  }
  return diff;
}

const RuleTable& DiffTables::TableOf(const DiffRecord& record) const {
  // Lost records have just an old row; the others are shown from the new run. RowOf makes the same
  // choice, and its row is valid in this table alone.
  return record.new_row == kNoRow ? old_table : new_table;
}

Row DiffTables::RowOf(const DiffRecord& record) const {
  return record.new_row == kNoRow ? record.old_row : record.new_row;
}

std::optional<double> DiffValue(const DiffTables& tables, const DiffRecord& record,
                                DiffField field) {
  switch (field) {
    case DiffField::OldRule:
      if (record.old_row == kNoRow) return std::nullopt;
      return static_cast<double>(tables.old_table.rule_number[record.old_row]);
    case DiffField::NewRule:
      if (record.new_row == kNoRow) return std::nullopt;
      return static_cast<double>(tables.new_table.rule_number[record.new_row]);
    case DiffField::ChangeP:
      return Present(record.change_p);
    case DiffField::ChangePAdjusted:
      return Present(record.change_p_adjusted);
    case DiffField::PremiseSize:
      return static_cast<double>(tables.TableOf(record).Premise(tables.RowOf(record)).size());
    case DiffField::ConsequenceSize:
      return static_cast<double>(tables.TableOf(record).Consequence(tables.RowOf(record)).size());
    default:
      break;
  }
  // The remaining fields are found by arithmetic. NewConf is 10 places after OldCount: 10 / 3 is
  // 3, Conf, and 10 % 3 is 1, the new part. This needs DiffPart to number old, new and delta 0, 1
  // and 2.
  const std::size_t at =
      static_cast<std::size_t>(field) - static_cast<std::size_t>(DiffField::OldCount);
  const QuantityValues values = ValuesOf(tables, record, static_cast<Quantity>(at / 3));
  switch (static_cast<DiffPart>(at % 3)) {
    case DiffPart::Old:
      return values.old_value;
    case DiffPart::New:
      return values.new_value;
    case DiffPart::Delta:
      return values.delta;
  }
  return std::nullopt;
}

QuantityValues ValuesOf(const DiffTables& tables, const DiffRecord& record, Quantity quantity) {
  QuantityValues values;
  values.old_value = OfRow(tables.old_table, record.old_row, quantity);
  values.new_value = OfRow(tables.new_table, record.new_row, quantity);
  // A delta needs both sides, so gained and lost rules have none, nor has a quantity that one run
  // lacks.
  if (values.old_value && values.new_value) {
    const double delta = Difference(*values.old_value, *values.new_value);
    if (!std::isnan(delta)) values.delta = delta;  // inf - inf has no difference
  }
  return values;
}

std::array<QuantityValues, kQuantityCount> AllValuesOf(const DiffTables& tables,
                                                       const DiffRecord& record) {
  // Gives what ValuesOf gives for each quantity, in one pass over the record's rows. The member
  // pointer lets one lambda fill either side.
  std::array<QuantityValues, kQuantityCount> values;
  const auto read = [&](const RuleTable& table, Row row,
                        std::optional<double> QuantityValues::*side) {
    if (row == kNoRow) return;
    values[0].*side = Count(table.count[row]);
    values[1].*side = Count(table.premise_count[row]);
    values[2].*side = table.Support(row, table.dataset_size);
    for (std::size_t m = 0; m < kMeasureCount; ++m) {
      values[3 + m].*side = table.MeasureOf(row, static_cast<Measure>(m));
    }
  };
  read(tables.old_table, record.old_row, &QuantityValues::old_value);
  read(tables.new_table, record.new_row, &QuantityValues::new_value);
  if (record.old_row == kNoRow || record.new_row == kNoRow) return values;
  for (auto& value : values) {
    if (!value.old_value || !value.new_value) continue;
    const double delta = Difference(*value.old_value, *value.new_value);
    if (!std::isnan(delta)) value.delta = delta;
  }
  return values;
}

std::vector<std::size_t> SelectRecords(const DiffTables& tables, const RuleDiff& diff,
                                       const DiffFilter& filter) {
  // The item tests of one run's rules, on each run's own table: a record shows the items of
  // its new rule, or of its lost one.
  const bool test_items = !filter.items.has.empty() || !filter.items.exclude.empty();
  std::vector<bool> old_passes, new_passes;
  if (test_items) {
    RuleFilter items;
    items.has = filter.items.has;
    items.exclude = filter.items.exclude;
    items.side = filter.items.side;
    items.match = filter.items.match;
    const auto flags = [&](const RuleTable& table) {
      std::vector<bool> passes(table.size(), false);
      // SelectRows runs once per table and its answer is kept as flags, so each record's test
      // below is a lookup.
      for (const Row row : SelectRows(table, items)) passes[row] = true;
      return passes;
    };
    old_passes = flags(tables.old_table);
    new_passes = flags(tables.new_table);
  }
  std::vector<std::size_t> selected;
  for (std::size_t i = 0; i < diff.records.size(); ++i) {
    const DiffRecord& record = diff.records[i];
    if (!filter.statuses[static_cast<std::size_t>(record.status)]) continue;
    if (!filter.changed_by.empty()) {
      // Bounds on deltas limit the result to changed rules, even when filter.statuses admits
      // others.
      if (record.status != DiffStatus::Changed) continue;
      // Every bound must hold. The size of the change counts, not its direction: a conf bound of
      // 0.05 passes both 0.07 and -0.07, and an absent delta fails.
      const bool enough = std::all_of(
          filter.changed_by.begin(), filter.changed_by.end(), [&](const DeltaBound& bound) {
            const auto delta =
                DiffValue(tables, record, QuantityField(bound.quantity, DiffPart::Delta));
            return delta && std::abs(*delta) >= bound.at_least;
          });
      if (!enough) continue;
    }
    if (test_items) {
      const bool passes =
          record.new_row == kNoRow ? old_passes[record.old_row] : new_passes[record.new_row];
      if (!passes) continue;
    }
    selected.push_back(i);
  }
  return selected;
}

bool AscendingByDefault(const DiffSortKey& key) {
  // Statuses and rule numbers read naturally from the first up; the other fields start with the
  // largest value.
  if (std::holds_alternative<ByStatus>(key)) return true;
  const DiffField field = std::get<DiffField>(key);
  return field == DiffField::OldRule || field == DiffField::NewRule;
}

namespace {

/// The value key sorts record by: the field's value (NaN when absent), or the status's place in
/// DiffStatus.
double SortValue(const DiffTables& tables, const DiffRecord& record, const DiffSortKey& key) {
  if (std::holds_alternative<ByStatus>(key)) return static_cast<double>(record.status);
  return DiffValue(tables, record, std::get<DiffField>(key)).value_or(std::nan(""));
}

}  // namespace

void SortRecords(const DiffTables& tables, const RuleDiff& diff, std::vector<std::size_t>& records,
                 const DiffSortKey& key, SortDirection direction, std::size_t keep) {
  const bool ascending = direction == SortDirection::KeyDefault
                             ? AscendingByDefault(key)
                             : direction == SortDirection::Ascending;
  // Here i is a place in records, not in diff.records; ApplyOrder then rearranges records by those
  // places.
  const auto value_of = [&](std::size_t i) {
    return SortValue(tables, diff.records[records[i]], key);
  };
  ApplyOrder(records, StableValueOrder(records.size(), value_of, ascending, keep));
}

std::vector<std::size_t> RunDiffQuery(const DiffTables& tables, const RuleDiff& diff,
                                      const DiffRecordQuery& query) {
  std::vector<std::size_t> records = SelectRecords(tables, diff, query.filter);
  if (query.sort) {
    // The cut comes with the sort, so top keeps the first records of the sorted order; without
    // top, SIZE_MAX keeps them all. Unsorted, the cut below keeps the first in the order of
    // DiffRules.
    SortRecords(tables, diff, records, *query.sort, query.direction, query.top.value_or(SIZE_MAX));
  } else if (query.top && *query.top < records.size()) {
    records.resize(*query.top);
  }
  return records;
}

}  // namespace quorvel::rules
