#pragma once

// Counting a table's rules again in the transactions they were mined from (or in others held
// out): for every rule the transactions that hold its premise (n1x), its premise and consequence
// (n11) and its consequence (nx1), and N. Items meet by name: a rule item is the data's item of
// the same name, or of the name without the miner's quotes (item_name_in_data). Each distinct
// item set is counted once (item_set_counts.h).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "item_set_counts.h"
#include "rule_table.h"
#include "significance.h"
#include "transactions.h"

namespace quorvel::rules {

/// A rule item that no transaction holds, and the rules that hold it.
struct MissingItem {
  std::string name;
  std::int64_t rules = 0;
};

struct RuleCounts {
  std::vector<std::int64_t> premise_count;      ///< n1x, by row
  std::vector<std::int64_t> count;              ///< n11
  std::vector<std::int64_t> consequence_count;  ///< nx1
  std::int64_t dataset_size = 0;                ///< N
  /// Rule items the data lacks, in the order of their first rule; each counts in no
  /// transaction.
  std::vector<MissingItem> missing;
  std::size_t items_found = 0;  ///< distinct rule items the data holds
};

/// The data's name of a rule item (identity when empty).
using ItemNameInData = std::function<std::string(std::string_view)>;

/// The distinct item sets of a table's rules (premises, consequences and the two together), each
/// once in the table's item ids, ascending: found once, counted in any number of data files.
struct RuleItemSets {
  std::vector<std::uint32_t> premise, consequence, whole;  ///< by row: indices into distinct
  ItemSets distinct;
};

RuleItemSets FindRuleItemSets(const RuleTable& table);

RuleCounts CountRules(const RuleTable& table, const RuleItemSets& sets, const Transactions& data,
                      const ItemNameInData& item_name_in_data = {},
                      CountingMethod method = CountingMethod::Bitmaps);
/// As above, finding the sets first.
RuleCounts CountRules(const RuleTable& table, const Transactions& data,
                      const ItemNameInData& item_name_in_data = {},
                      CountingMethod method = CountingMethod::Bitmaps);

/// The rules whose stated counts differ from counts: their printed support or coverage, to
/// the precision the file prints them with, or else their premise count or count.
std::size_t RulesDifferingFrom(const RuleTable& table, const RuleCounts& counts);

/// Puts counts in place of what table states: its two counts, nx1 (RuleTable::data_counts),
/// N (SizeFrom::Data); the printed measures and stated supports go, so that every measure and
/// support follows from the new counts.
void ReplaceCounts(RuleTable& table, RuleCounts counts);

/// Gives table the counts of held-out data, with the one-sided Fisher p-value of each rule on
/// them and those p-values adjusted over every rule that has one.
void SetHoldout(RuleTable& table, const RuleCounts& counts, Adjust adjust);

}  // namespace quorvel::rules
