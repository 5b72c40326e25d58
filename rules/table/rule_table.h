#pragma once

// A rule log as records. Each line of a miner's output that holds the token "==>" becomes one
// row of a RuleTable: its number, its line, its premise and consequence items (interned once,
// so an item is an integer id everywhere), its two support counts and the measures it prints.
// The table is a set of typed columns, not a list of strings per rule, so a million rules cost
// about as much memory as the text they came from.
//
//   ParseRuleLog(text) -> RuleTable + the lines that hold "==>" but are not rules
//   SelectRows / SortRows / CountItems (rule_query.h) -> row indices and item counts
//   WriteRules / WriteItems (rule_writers.h) -> text, CSV, TSV or JSON
//
// Nothing here knows Qt; the command line and the explorer window share it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "input_format.h"

namespace quorvel::rules {

using Row = std::uint32_t;     ///< index of a rule in its RuleTable
using ItemId = std::uint32_t;  ///< index of an item in its RuleTable

/// The measures a miner prints as "name:(value)", in the order of the output fields.
enum class Measure : std::uint8_t { Conf, Lift, Lev, Conv };
inline constexpr std::size_t kMeasureCount = 4;
std::string_view MeasureName(Measure measure);  ///< "conf", "lift", "lev", "conv"

/// Where a dataset size came from.
enum class SizeFrom : std::uint8_t {
  None,       ///< there is none
  Given,      ///< the caller's (--dataset-size, the explorer's field)
  Instances,  ///< the log's "Instances: N" line
  Implied,    ///< the only size that the log's counts and printed measures allow
  File,       ///< the dataset_size field of Quorvel's JSON
  Supports,   ///< count / support of a rule file that states both (R arules)
  Data,       ///< the transactions the rules were counted in again (recount.h)
};
/// "none", "given", "instances", "implied", "file", "supports", "data"
std::string_view SizeFromName(SizeFrom from);

/// A line that holds "==>" but breaks the rule grammar; it is left out of the table.
struct BadLine {
  std::int64_t line = 0;  ///< 1-based line number in the log
  std::string reason;     ///< e.g. "no rule count before the measures"
};

/// The counts of every rule in data the miner never saw (recount.h), with the one-sided Fisher
/// p-value of each rule on them and those p-values adjusted over the rules that have one.
struct HoldoutCounts {
  std::vector<std::int64_t> premise_count;      ///< by row
  std::vector<std::int64_t> count;              ///< by row
  std::vector<std::int64_t> consequence_count;  ///< by row
  std::int64_t dataset_size = 0;
  std::vector<double> fisher_p;           ///< by row; NaN where the counts form no table
  std::vector<double> fisher_p_adjusted;  ///< by row
};

/// Every rule of one log. Columns are indexed by Row; absent measures are NaN (use the
/// accessors, which turn them into std::nullopt).
class RuleTable {
 public:
  std::size_t size() const { return rule_number.size(); }
  bool empty() const { return rule_number.empty(); }

  // --- one rule -----------------------------------------------------------------------
  std::span<const ItemId> Premise(Row row) const;
  std::span<const ItemId> Consequence(Row row) const;
  std::optional<double> MeasureOf(Row row, Measure measure) const;
  std::optional<std::int64_t> LevCount(Row row) const;
  std::optional<Measure> RankedBy(Row row) const;
  /// count / N and premise count / N (see Share); conf / lift, absent without lift.
  std::optional<double> Support(Row row, std::optional<std::int64_t> dataset_size) const;
  std::optional<double> Coverage(Row row, std::optional<std::int64_t> dataset_size) const;
  std::optional<double> ConsequenceSupport(Row row) const;
  /// The two counts; absent in a rule file of a format that gives only supports.
  std::optional<std::int64_t> PremiseCount(Row row) const;
  std::optional<std::int64_t> Count(Row row) const;

  // --- items --------------------------------------------------------------------------
  std::size_t ItemCount() const { return item_names_.size(); }
  std::string_view ItemName(ItemId id) const;
  /// The id of the item with exactly this name, if any rule holds it.
  std::optional<ItemId> FindItem(std::string_view name) const;

  /// The dataset size the log was read with: given by the caller, else from an "Instances: N"
  /// line, else absent. A query may divide by another (RuleQuery::dataset_size).
  std::optional<std::int64_t> dataset_size;
  SizeFrom dataset_size_from = SizeFrom::None;  ///< where dataset_size came from, when set

  // --- columns (read-only for users of the table) ------------------------------------
  std::vector<std::int64_t> rule_number;  ///< "12." at the start, else the line number
  std::vector<std::int64_t> line;         ///< 1-based line of the log
  /// The line of the text read, only while it is read and only where it is not line (Quorvel's
  /// JSON carries the lines of the file its rules came from): what a reader reports.
  std::vector<std::int64_t> read_line;
  std::vector<std::int64_t> premise_count;  ///< the integer before "==>", or kAbsentCount
  std::vector<std::int64_t> count;  ///< the integer that ends the consequence, or kAbsentCount
  /// NaN when the line lacks the measure. lev and conv may be empty when no rule has them
  /// (a rule file of another tool), as may lev_count: read them through the accessors.
  std::vector<double> measures[kMeasureCount];
  /// Digits after the decimal point of each printed measure (kUnknownDecimals for a value in
  /// exponent notation or an absent one): the value stands for an interval of that width.
  std::vector<std::uint8_t> decimals[kMeasureCount];
  std::vector<std::int64_t> lev_count;  ///< kAbsentCount when the line lacks "[n]"
  std::vector<std::int8_t> ranked_by;   ///< a Measure, or -1
  /// Items of row r: premise in [item_offset[2r], item_offset[2r+1]), consequence in
  /// [item_offset[2r+1], item_offset[2r+2]), both in the order of the line.
  std::vector<std::uint32_t> item_offset{0};
  std::vector<ItemId> items;

  // --- what the rule files of other tools state ---------------------------------------
  /// The format the rules were read from; row_source holds one per row only when a file of
  /// Quorvel's own JSON mixes rules of several.
  InputFormat source = InputFormat::Miner;
  std::vector<std::uint8_t> row_source;
  InputFormat SourceOf(Row row) const;
  /// The supports a file states (NaN where a row lacks one; empty when no row has any). A
  /// stated value wins over the one computed from the counts, so it reads back as written.
  std::vector<double> stated_support;
  std::vector<double> stated_coverage;
  std::vector<double> stated_consequence_support;

  // --- counted in transactions (recount.h) --------------------------------------------
  /// nx1 of every row as counted in the data the rules came from; empty unless they were
  /// counted again (then premise_count, count and dataset_size are the data's too).
  std::vector<std::int64_t> data_consequence_count;
  /// The counts of held-out data, when given.
  std::optional<HoldoutCounts> holdout;

  static constexpr std::int64_t kAbsentCount = std::numeric_limits<std::int64_t>::min();
  static constexpr std::uint8_t kUnknownDecimals = 255;

  /// Interns name and returns its id (used while parsing).
  ItemId Intern(std::string_view name);
  /// Numbers the items again in the order of their first place in items, and forgets those
  /// that no rule holds (used once parsing regrouped some items).
  void NumberItemsByFirstUse();

  RuleTable() = default;
  RuleTable(RuleTable&&) = default;
  // "__i0" is the compiler's index over the column arrays in the defaulted move, not ours.
  // NOLINTNEXTLINE(bugprone-reserved-identifier)
  RuleTable& operator=(RuleTable&&) = default;
  RuleTable(const RuleTable&) = delete;  ///< the item map holds views into the names
  RuleTable& operator=(const RuleTable&) = delete;

 private:
  std::deque<std::string> item_names_;  ///< by ItemId; a deque keeps the map's views valid
  std::unordered_map<std::string_view, ItemId> item_ids_;
};

/// Appends items as "{a,b}": their names in order, joined by commas, as other rule tools
/// write an item set (with separator ", ", as a label reads: "{a, b}").
void AppendItemSet(std::string& out, const RuleTable& table, std::span<const ItemId> items,
                   std::string_view separator = ",");

/// count / N: the one place where a count becomes a share of the dataset. Absent without a
/// positive dataset size.
std::optional<double> Share(std::int64_t count, std::optional<std::int64_t> dataset_size);

/// A rule whose count (or premise count) is above a dataset size: with that size its support
/// (or coverage) would pass 1.
struct CountAboveSize {
  Row row = 0;
  std::int64_t count = 0;
  bool premise = false;  ///< the count is the rule's premise count
};
/// The rule with the largest count, when that count is above dataset_size (the first such
/// rule among equal counts); else the one with the largest premise count above it.
std::optional<CountAboveSize> FindCountAboveSize(const RuleTable& table, std::int64_t dataset_size);

struct ParseOptions {
  /// Overrides an "Instances: N" line of the log.
  std::optional<std::int64_t> dataset_size;
  /// A log of at least this many bytes is read in two pieces at once (the result is the same).
  std::size_t two_pieces_from = std::size_t{8} << 20;
};

struct ParsedLog {
  RuleTable table;
  std::vector<BadLine> bad_lines;  ///< in line order, one per line
};

/// Reads every rule line of text (lines end at LF, CR LF or CR).
ParsedLog ParseRuleLog(std::string_view text, const ParseOptions& options = {});

}  // namespace quorvel::rules
