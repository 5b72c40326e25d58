// The item graph's edges: pairs of a premise item and a consequence item over selected rules.

#include "item_pairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rule_query.h"
#include "rule_table.h"

namespace quorvel::rules {
namespace {

// Rule 3 turns rule 2's pair around; rule 4 repeats an item in its premise.
const char* const kLog =
    "1. a=1 b=1 10 ==> c=1 8    conf:(0.8) < lift:(1.2)> lev:(0.1) [5] conv:(2)\n"
    "2. a=1 10 ==> c=1 d=1 5    conf:(0.5) < lift:(2)> lev:(0.1) [5] conv:(2)\n"
    "3. c=1 10 ==> a=1 5    conf:(0.5)\n"
    "4. b=1 b=1 10 ==> c=1 9    conf:(0.9)\n";

struct Expected {
  std::string premise, consequence;
  std::int64_t rules;
  double max_conf, max_lift;  // NaN: none
};

void ExpectPairs(const RuleTable& table, const std::vector<ItemPair>& pairs,
                 const std::vector<Expected>& expected) {
  ASSERT_EQ(pairs.size(), expected.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table.ItemName(pairs[i].premise), expected[i].premise);
    EXPECT_EQ(table.ItemName(pairs[i].consequence), expected[i].consequence);
    EXPECT_EQ(pairs[i].rules, expected[i].rules);
    for (const auto& [got, want] : {std::pair{pairs[i].max_conf, expected[i].max_conf},
                                    std::pair{pairs[i].max_lift, expected[i].max_lift}}) {
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << got;
      } else {
        EXPECT_DOUBLE_EQ(got, want);
      }
    }
  }
}

TEST(ItemPairs, CountRulesPerDirectedPairMostFirstTiesByFirstOccurrence) {
  const RuleTable table = ParseRuleLog(kLog).table;
  ExpectPairs(table, CountItemPairs(table, AllRows(table)),
              {{"a=1", "c=1", 2, 0.8, 2},    // rules 1 and 2
               {"b=1", "c=1", 2, 0.9, 1.2},  // rules 1 and 4; rule 4's repeated b=1 counts once
               {"a=1", "d=1", 1, 0.5, 2},
               {"c=1", "a=1", 1, 0.5, NAN}});  // the other direction is a pair of its own
}

TEST(ItemPairs, OnlyTheSelectedRulesCount) {
  const RuleTable table = ParseRuleLog(kLog).table;
  ExpectPairs(table, CountItemPairs(table, {2, 3}),
              {{"c=1", "a=1", 1, 0.5, NAN}, {"b=1", "c=1", 1, 0.9, NAN}});
  EXPECT_TRUE(CountItemPairs(table, {}).empty());
}

}  // namespace
}  // namespace quorvel::rules
