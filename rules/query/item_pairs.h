#pragma once

// The edges of the item graph: which premise items lead to which consequence items over a set
// of rules, and how strongly.

#include <cmath>
#include <cstdint>
#include <vector>

#include "rule_measures.h"
#include "rule_table.h"

namespace quorvel::rules {

/// A premise item and a consequence item that some of the rules hold, on those sides.
struct ItemPair {
  ItemId premise = 0;
  ItemId consequence = 0;
  std::int64_t rules =
      0;  ///< the rules holding premise in the premise and consequence in the consequence
  double max_conf = NAN;  ///< the largest conf among them; NaN when none has one
  double max_lift = NAN;  ///< the same for lift
};

/// Every pair of rows' rules, most rules first, ties in the order in which the pair first
/// occurs (rows in order, premise items in order, then consequence items in order). A rule
/// counts once for a pair, however often it repeats an item. conf and lift are the table's,
/// or measures' where given (the values `rules` shows under the same query). Linear in the
/// rules' premise size times consequence size.
std::vector<ItemPair> CountItemPairs(const RuleTable& table, const std::vector<Row>& rows,
                                     const RuleMeasures* measures = nullptr);

}  // namespace quorvel::rules
