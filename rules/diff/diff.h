#pragma once

// Comparing two mining runs. The rules of an old and a new RuleTable match by their item sets
// (the same premise items and the same consequence items, in any order); every rule gives one
// record: gained (only in the new run), lost (only in the old one), changed or the same.
//
//   DiffRules(old, new) -> RuleDiff: the records, duplicates and a summary
//   SelectRecords / SortRecords -> record indices (RunDiffQuery: both, then the top N)
//   WriteDiff (diff_writers.h) -> text, CSV, TSV or JSON
//
// Both tables intern their items separately, so rules are matched through their item names.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rule_query.h"
#include "rule_table.h"
#include "significance.h"

namespace quorvel::rules {

enum class DiffStatus : std::uint8_t { Gained, Lost, Changed, Same };
inline constexpr std::size_t kDiffStatusCount = 4;
std::string_view DiffStatusName(DiffStatus status);  ///< "gained", "lost", "changed", "same"
std::optional<DiffStatus> DiffStatusFromName(std::string_view name);

inline constexpr Row kNoRow = UINT32_MAX;

/// One rule of either run.
struct DiffRecord {
  DiffStatus status = DiffStatus::Same;
  Row old_row = kNoRow;            ///< kNoRow for a gained rule
  Row new_row = kNoRow;            ///< kNoRow for a lost rule
  double change_p = std::nan("");  ///< NaN without both runs' counts
  double change_p_adjusted = std::nan("");
};

/// A rule whose item sets an earlier line of the same file already had; it is left out.
struct DuplicateRule {
  std::int64_t line = 0;
  std::int64_t first_line = 0;  ///< the line of the rule that counts
};

struct DiffSummary {
  std::size_t old_rules = 0;  ///< rules read from each file, duplicates included
  std::size_t new_rules = 0;
  std::array<std::size_t, kDiffStatusCount> by_status{};  ///< indexed by DiffStatus
};

/// "rules in OLD: 5000, in NEW: 300; gained: 300, lost: 5000, changed: 0, same: 0"
std::string DiffSummaryText(const DiffSummary& summary);

struct RuleDiff {
  /// The new run's rules in its order (gained, changed, same), then the lost rules in the
  /// old run's order.
  std::vector<DiffRecord> records;
  std::vector<DuplicateRule> old_duplicates;  ///< in line order
  std::vector<DuplicateRule> new_duplicates;
  DiffSummary summary;
};

/// Matches the rules of the two runs; linear in their items. change_p_adjusted adjusts the
/// change_p of every record that has one, with method.
RuleDiff DiffRules(const RuleTable& old_table, const RuleTable& new_table,
                   Adjust method = Adjust::Bh);

/// What the records are compared by: a value of the old run, of the new run, and their
/// difference (new - old).
enum class Quantity : std::uint8_t { Count, PremiseCount, Support, Conf, Lift, Lev, Conv };
inline constexpr std::size_t kQuantityCount = 7;
std::string_view QuantityName(Quantity quantity);  ///< "count", "premise_count", ...
std::optional<Quantity> QuantityFromName(std::string_view name);

/// The numeric fields of a record, in output order, and what it can be sorted by.
enum class DiffField : std::uint8_t {
  OldRule,
  NewRule,
  // old_, new_ and delta_ of each Quantity, in the order of Quantity: OldCount + 3 * q + side
  OldCount,
  ChangeP = OldCount + 3 * kQuantityCount,
  ChangePAdjusted,
  PremiseSize,  ///< sort keys only
  ConsequenceSize,
};
inline constexpr std::size_t kDiffFieldCount =
    static_cast<std::size_t>(DiffField::ConsequenceSize) + 1;
std::string_view DiffFieldName(DiffField field);  ///< "old_rule", "delta_conf", ...
std::optional<DiffField> DiffFieldFromName(std::string_view name);
const std::vector<std::string_view>& DiffFieldNames();

enum class DiffPart : std::uint8_t { Old, New, Delta };
constexpr DiffField QuantityField(Quantity quantity, DiffPart side) {
  return static_cast<DiffField>(static_cast<std::size_t>(DiffField::OldCount) +
                                3 * static_cast<std::size_t>(quantity) +
                                static_cast<std::size_t>(side));
}

/// The two runs a RuleDiff was made from.
struct DiffTables {
  const RuleTable& old_table;
  const RuleTable& new_table;
  /// The table and row whose items the record shows: the new rule, or the lost one.
  const RuleTable& TableOf(const DiffRecord& record) const;
  Row RowOf(const DiffRecord& record) const;
};

/// A quantity of a record: the old run's value, the new run's, and their difference.
struct QuantityValues {
  std::optional<double> old_value;
  std::optional<double> new_value;
  std::optional<double> delta;  ///< new - old to 15 significant digits; absent with a side
};
QuantityValues ValuesOf(const DiffTables& tables, const DiffRecord& record, Quantity quantity);
/// Every quantity of a record, in the order of Quantity (for writers: each side read once).
std::array<QuantityValues, kQuantityCount> AllValuesOf(const DiffTables& tables,
                                                       const DiffRecord& record);

/// The value of field for record, or nullopt when a side lacks it.
std::optional<double> DiffValue(const DiffTables& tables, const DiffRecord& record,
                                DiffField field);

/// A changed rule whose |delta| of quantity is at least `at_least`.
struct DeltaBound {
  Quantity quantity = Quantity::Conf;
  double at_least = 0;
};

/// Which records to keep; every part that is set must hold.
struct DiffFilter {
  std::array<bool, kDiffStatusCount> statuses{true, true, true, true};
  std::vector<DeltaBound> changed_by;  ///< keeps only changed rules that meet every bound
  RuleFilter items;  ///< its item tests (has, exclude, side, match), as for one run's rules
};

/// Indices into diff.records that pass filter, in record order.
std::vector<std::size_t> SelectRecords(const DiffTables& tables, const RuleDiff& diff,
                                       const DiffFilter& filter);

/// Orders records by their status, in the order of DiffStatus (gained first).
struct ByStatus {
  bool operator==(const ByStatus&) const = default;
};
/// What records are sorted by: a numeric field, or the status (the explorer's status column;
/// the command line sorts by fields only).
using DiffSortKey = std::variant<DiffField, ByStatus>;

/// Which way a sort runs: the key's own way, or the one asked for.
enum class SortDirection : std::uint8_t {
  KeyDefault,  ///< descending, but ascending for the rule numbers and the status
  Ascending,
  Descending,
};

/// Whether key sorts ascending under SortDirection::KeyDefault.
bool AscendingByDefault(const DiffSortKey& key);

/// Orders records by key in direction; equal values keep their order and absent values go last
/// either way. Keeps only the first `keep`.
void SortRecords(const DiffTables& tables, const RuleDiff& diff, std::vector<std::size_t>& records,
                 const DiffSortKey& key, SortDirection direction = SortDirection::KeyDefault,
                 std::size_t keep = SIZE_MAX);

/// Everything that picks and orders the records to show: the filter, then the sort, then the
/// top N. The command line's diff and the explorer's comparison table both run one.
struct DiffRecordQuery {
  DiffFilter filter;
  std::optional<DiffSortKey> sort;  ///< absent: the record order
  SortDirection direction = SortDirection::KeyDefault;
  std::optional<std::size_t> top;  ///< absent: every record that passes
};

/// The records query picks, in its order. A top N sorts only the first N.
std::vector<std::size_t> RunDiffQuery(const DiffTables& tables, const RuleDiff& diff,
                                      const DiffRecordQuery& query);

}  // namespace quorvel::rules
