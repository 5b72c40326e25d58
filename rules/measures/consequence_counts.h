#pragma once

// The count of each rule's consequence item set (nx1) and the dataset size N, as far as a log
// gives them. A rule line states two item-set counts: count(P) (its premise count) and
// count(P u C) (its rule count). So:
//
//   - nx1 from the log: C's item set is stated somewhere as some rule's premise or premise u
//     consequence; two statements that disagree make the log inconsistent for that set;
//   - nx1 from printed measures: with N known, a printed lift, leverage or conviction with d
//     decimals stands for the values that round to it, each an interval of nx1; one integer
//     left in their intersection is nx1;
//   - N implied: each rule whose nx1 the log states gives intervals for N from its printed lift
//     and conviction; one integer left in the intersection over every such rule is N.
//
// Every pass is linear: item sets are found through hashes of their sorted items.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rule_table.h"

namespace quorvel::rules {

/// Where a rule's consequence count came from.
enum class CountFrom : std::uint8_t { None, Log, Measures, File, Data };
/// "", "log", "measures", "file", "data"
std::string_view CountFromName(CountFrom from);

/// Two statements of one item set's count that disagree.
struct CountConflict {
  std::int64_t first_line = 0;
  std::int64_t second_line = 0;
  std::int64_t first_count = 0;
  std::int64_t second_count = 0;
  std::string items;  ///< "{a=1,b=2}"
};

struct ConsequenceCounts {
  std::vector<std::int64_t> count;  ///< by row; RuleTable::kAbsentCount when unknown
  std::vector<CountFrom> from;      ///< by row
  std::vector<CountConflict> conflicts;
};

/// nx1 of every rule whose consequence set the log states without contradiction.
ConsequenceCounts StatedConsequenceCounts(const RuleTable& table);

/// Fills the absent counts of counts from the consequent supports that a rule file states
/// (mlxtend's), where support × n is within 1e-6 of an integer.
void AddCountsFromFile(const RuleTable& table, std::int64_t n, ConsequenceCounts& counts);

/// Fills the absent counts of counts from the printed lift, leverage and conviction under the
/// dataset size n.
void AddCountsFromMeasures(const RuleTable& table, std::int64_t n, ConsequenceCounts& counts);

struct ImpliedSize {
  std::optional<std::int64_t> size;  ///< absent unless exactly one integer is left
  std::int64_t rules = 0;            ///< the rules whose printed measures bounded it
};

/// N from the rules whose nx1 the log states (counts from StatedConsequenceCounts).
ImpliedSize ImpliedDatasetSize(const RuleTable& table, const ConsequenceCounts& counts);

/// The message for a conflict: "lines 3 and 9 state 12 and 13 rows for {a=1}".
std::string ConflictText(const CountConflict& conflict);

}  // namespace quorvel::rules
