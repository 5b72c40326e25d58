// The grouped matrix: columns of consequences, rows of premise groups, a cell per rule.

#include "premise_groups.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "rule_query.h"
#include "rule_table.h"
#include "test_support.h"

namespace quorvel::rules {
namespace {

// Premises p1..p3 lead strongly to x=1 and weakly to y=1; q1..q3 the other way round; z=1 is
// the rarest consequence.
const char* const kLog =
    "1. p1=1 10 ==> x=1 8    conf:(0.8) < lift:(4)>\n"
    "2. p1=1 10 ==> y=1 2    conf:(0.2) < lift:(0.5)>\n"
    "3. p2=1 10 ==> x=1 9    conf:(0.9) < lift:(4.5)>\n"
    "4. p2=1 10 ==> y=1 1    conf:(0.1) < lift:(0.4)>\n"
    "5. p3=1 p1=1 10 ==> x=1 7    conf:(0.7) < lift:(3.5)>\n"
    "6. q1=1 10 ==> y=1 8    conf:(0.8) < lift:(4)>\n"
    "7. q1=1 10 ==> x=1 1    conf:(0.1) < lift:(0.5)>\n"
    "8. q2=1 10 ==> y=1 9    conf:(0.9) < lift:(4.5)>\n"
    "9. q3=1 q1=1 10 ==> y=1 7    conf:(0.7) < lift:(3.5)>\n"
    "10. q2=1 10 ==> z=1 1    conf:(0.1) < lift:(0.6)>\n";

std::int64_t CellRules(const PremiseGroups& groups) {
  return std::accumulate(groups.cells.begin(), groups.cells.end(), std::int64_t{0},
                         [](std::int64_t sum, const MatrixCell& cell) { return sum + cell.rules; });
}

TEST(PremiseGroups, PremisesWithTheSameStrongConsequenceFallTogether) {
  const RuleTable table = ParseRuleLog(kLog).table;
  const PremiseGroups groups = GroupPremises(table, AllRows(table), {.groups = 2, .columns = 2});
  ASSERT_EQ(groups.columns.size(), 3u);  // y=1 (5 rules), x=1 (4), then "other" (z=1)
  EXPECT_EQ(table.ItemName(groups.columns[0].consequence.at(0)), "y=1");
  EXPECT_EQ(table.ItemName(groups.columns[1].consequence.at(0)), "x=1");
  EXPECT_TRUE(groups.columns[2].other);
  EXPECT_TRUE(groups.by_lift);
  ASSERT_EQ(groups.groups.size(), 2u);
  // The q group has 5 rules as the p group does; p's first premise comes first.
  EXPECT_EQ(groups.groups[0].premises, 3);
  EXPECT_EQ(groups.groups[0].rules, 5);
  EXPECT_EQ(table.ItemName(groups.groups[0].label_items.at(0)), "p1=1");
  EXPECT_EQ(groups.groups[1].premises, 3);
  EXPECT_EQ(table.ItemName(groups.groups[1].label_items.at(0)), "q1=1");
  // Group p: column y holds rules 2 and 4; column x rules 1, 3 and 5, mean lift 4.
  EXPECT_EQ(groups.cells.at(0).rules, 2);
  const MatrixCell& strong = groups.cells.at(1);
  EXPECT_EQ(strong.group, 0u);
  EXPECT_EQ(strong.column, 1u);
  EXPECT_EQ(strong.rules, 3);
  EXPECT_DOUBLE_EQ(strong.mean_lift, 4);
  EXPECT_DOUBLE_EQ(strong.mean_conf, 0.8);
}

TEST(PremiseGroups, EveryRuleIsInExactlyOneCellAndTheSameRulesGiveTheSameGroups) {
  const RuleTable table =
      ParseRuleLog(test_support::ReadFixture("credit_g_disc3_lift_slice300.rules")).table;
  for (const GroupingOptions options :
       {GroupingOptions{}, GroupingOptions{.groups = 1, .columns = 1},
        GroupingOptions{.groups = 200, .columns = 1000}}) {
    const PremiseGroups groups = GroupPremises(table, AllRows(table), options);
    EXPECT_EQ(CellRules(groups), static_cast<std::int64_t>(table.size()));
    EXPECT_LE(groups.groups.size(), options.groups);
    EXPECT_LE(groups.columns.size(), options.columns + 1);
    const PremiseGroups again = GroupPremises(table, AllRows(table), options);
    ASSERT_EQ(again.cells.size(), groups.cells.size());
    for (std::size_t i = 0; i < groups.cells.size(); ++i) {
      EXPECT_EQ(again.cells[i].group, groups.cells[i].group);
      EXPECT_EQ(again.cells[i].rules, groups.cells[i].rules);
    }
  }
  EXPECT_TRUE(GroupPremises(table, {}, {}).cells.empty());
}

}  // namespace
}  // namespace quorvel::rules
