#pragma once

// Choosing and ordering rules of a RuleTable: filters and redundancy pruning give a vector of
// rows, a stable sort orders it by one key, and the item counts tell which items the rules
// hold on each side. Every operation works on row indices; the table itself never changes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rule_table.h"

namespace quorvel::rules {

/// What a rule can be sorted or bounded by.
enum class Key : std::uint8_t {
  Rule,
  Conf,
  Lift,
  Lev,
  Conv,
  Count,
  PremiseCount,
  Support,
  Coverage,
  PremiseSize,
  ConsequenceSize,
};
std::string_view KeyName(Key key);
std::optional<Key> KeyFromName(std::string_view name);
/// The key names in the order above, for help texts and menus.
const std::vector<std::string_view>& KeyNames();

/// The value of key for row, or nullopt when the rule lacks it.
std::optional<double> KeyValue(const RuleTable& table, Row row, Key key);

enum class Side : std::uint8_t { Premise, Consequence, Both };
enum class Match : std::uint8_t {
  Any,      ///< holds at least one of the items
  All,      ///< holds every one of the items
  Only,     ///< holds at least one of the items and no other item
  Partial,  ///< holds an item whose name contains one of the texts
};

struct Bound {
  Key key = Key::Conf;
  double value = 0;
};

/// Which rules to keep. Every part that is set must hold (AND).
struct RuleFilter {
  std::vector<std::string> has;      ///< items (or texts, for Match::Partial)
  std::vector<std::string> exclude;  ///< drop rules holding any of these items
  Side side = Side::Both;            ///< where has and exclude look
  Match match = Match::Any;
  std::vector<Bound> min;  ///< value >= bound; an absent value fails
  std::vector<Bound> max;  ///< value <= bound; an absent value fails
  /// Drop a rule when another rule of the table has the same consequence, a proper subset of
  /// its premise and a confidence at least as high.
  bool prune_redundant = false;
};

/// The rows that pass filter, in table order.
std::vector<Row> SelectRows(const RuleTable& table, const RuleFilter& filter);

/// One flag per row: true when a more general rule of the table explains it (see
/// RuleFilter::prune_redundant). Linear in rules times premise subsets.
std::vector<bool> RedundantRows(const RuleTable& table);

/// Orders rows by key, descending (ascending for Key::Rule, or when ascending is set); equal
/// values keep their order in rows and absent values go last. Keeps only the first `keep`.
void SortRows(const RuleTable& table, std::vector<Row>& rows, Key key, bool ascending = false,
              std::size_t keep = SIZE_MAX);

/// How many rules hold one item; an item repeated on one side of a rule counts once.
struct ItemCount {
  ItemId item = 0;
  std::int64_t premise = 0;      ///< rules holding it on the premise side
  std::int64_t consequence = 0;  ///< rules holding it on the consequence side
  std::int64_t rules = 0;        ///< rules holding it on either side
};

/// The items that the chosen side(s) of rows hold, by descending count on that side
/// (`rules` for Side::Both), ties in order of first appearance in the table.
std::vector<ItemCount> CountItems(const RuleTable& table, const std::vector<Row>& rows,
                                  Side side = Side::Both);

/// Every row of table, in order.
std::vector<Row> AllRows(const RuleTable& table);

}  // namespace quorvel::rules
