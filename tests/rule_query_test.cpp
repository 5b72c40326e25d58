// Filters, sorting, redundancy pruning and item counts over rule records.

#include "rule_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "rule_table.h"
#include "test_support.h"

namespace quorvel::rules {
namespace {

using Rows = std::vector<Row>;

// Rows 0..6; rule numbers 1..7.
const char* const kLog =
    "1. a=1 b=1 10 ==> c=1 8    conf:(0.8) < lift:(1.5)> lev:(0.1) [5] conv:(2)\n"
    "2. a=1 10 ==> c=1 9    conf:(0.9) < lift:(1.5)> lev:(0.2) [7] conv:(3)\n"
    "3. b=1 12 ==> d=1 6    conf:(0.5)\n"
    "4. a=1 b=1 d=1 5 ==> c=1 4    conf:(0.8) < lift:(1.2)> lev:(0.05) [2] conv:(1.5)\n"
    "5. c=1 9 ==> a=1 b=1 8    conf:(0.89)\n"
    "6. e=1 4 ==> a=1 a=1 2    conf:(0.5)\n"
    "7. b=1 d=1 6 ==> c=1 3    conf:(0.5) < lift:(0.9)> lev:(-0.02) [-1] conv:(0.8)\n";

// Holds seven small rules, parsed again for each test because gtest builds a new fixture every
// time, and checks the filter, sort, pruning and count functions against row lists worked out by
// hand. Later tests compare one computation with another: a reused cache with a single run, and
// grouped pruning with a comparison of every pair. Rows count from 0 and rule numbers from 1, so
// row 3 is rule 4.
class RuleQueryTest : public ::testing::Test {
 protected:
  // With a dataset size of 20 the counts become supports: rule 1 has 8/20 = 0.4.
  RuleQueryTest() : table_(ParseRuleLog(kLog, {.dataset_size = 20}).table) {}

  // No dataset size is passed on, so support bounds use the table's own 20. Rows come back in log
  // order.
  Rows Select(const RuleFilter& filter) const { return SelectRows(table_, filter); }

  RuleTable table_;
};

TEST_F(RuleQueryTest, HasMatchesOnTheChosenSides) {
  struct Case {
    std::vector<std::string> has;
    Side side;
    Match match;
    Rows rows;
  };
  const std::vector<Case> cases{
      {{"a=1"}, Side::Both, Match::Any, {0, 1, 3, 4, 5}},
      {{"a=1"}, Side::Premise, Match::Any, {0, 1, 3}},
      {{"a=1"}, Side::Consequence, Match::Any, {4, 5}},
      {{"a=1", "d=1"}, Side::Premise, Match::Any, {0, 1, 3, 6}},
      {{"a=1", "b=1"}, Side::Premise, Match::All, {0, 3}},
      {{"a=1", "b=1"}, Side::Both, Match::All, {0, 3, 4}},
      {{"a=1", "nowhere"}, Side::Both, Match::All, {}},
      {{"a=1", "b=1"}, Side::Premise, Match::Only, {0, 1, 2}},
      {{"a=1", "c=1"}, Side::Both, Match::Only, {1}},
      {{"a=1"}, Side::Consequence, Match::Only, {5}},  // a repeated item is still only a=1
      {{"d="}, Side::Both, Match::Partial, {2, 3, 6}},
      {{"e", "d=1"}, Side::Premise, Match::Partial, {3, 5, 6}},
      {{"nowhere"}, Side::Both, Match::Any, {}},
  };
  for (const Case& c : cases) {
    RuleFilter filter;
    filter.has = c.has;
    filter.side = c.side;
    filter.match = c.match;
    EXPECT_EQ(Select(filter), c.rows)
        << c.has[0] << " side " << int(c.side) << " match " << int(c.match);
  }
}

TEST_F(RuleQueryTest, ExcludeBoundsAndPruningCombineWithAnd) {
  RuleFilter exclude;
  // A name the table does not hold excludes nothing. With both sides searched, d=1 drops rows 2, 3
  // and 6; on the consequence side it drops just row 2.
  exclude.exclude = {"d=1", "nowhere"};
  EXPECT_EQ(Select(exclude), (Rows{0, 1, 4, 5}));
  exclude.side = Side::Consequence;
  EXPECT_EQ(Select(exclude), (Rows{0, 1, 3, 4, 5, 6}));

  RuleFilter bounds;
  bounds.min = {{Key::Lift, 1.2}};  // rules without lift fail
  EXPECT_EQ(Select(bounds), (Rows{0, 1, 3}));
  // Bounds are inclusive and each one here removes a different row: lev 0.2 drops row 1, the
  // premise of three items drops row 3, and row 0 stays with exactly 0.1 and 2.
  bounds.max = {{Key::Lev, 0.1}, {Key::PremiseSize, 2}};
  EXPECT_EQ(Select(bounds), (Rows{0}));
  RuleFilter support;
  support.min = {{Key::Support, 0.4}};  // count >= 8 of 20
  EXPECT_EQ(Select(support), (Rows{0, 1, 4}));

  RuleFilter all;
  all.has = {"c=1"};
  all.side = Side::Consequence;
  // The side applies to exclude as well as to has: rows 0, 1 and 3 have a=1 in the premise and
  // still pass.
  all.exclude = {"a=1"};
  all.min = {{Key::Conf, 0.8}};
  EXPECT_EQ(Select(all), (Rows{0, 1, 3}));
  all.prune_redundant = true;  // rules 1 and 4 are explained by rule 2 (a=1 ==> c=1, 0.9)
  EXPECT_EQ(Select(all), (Rows{1}));
}

TEST_F(RuleQueryTest, PruningComparesWithEveryRuleOfTheLog) {
  // 1 and 4 are explained by 2; 7 (b=1 d=1 ==> c=1, 0.5) has no subset rule with c=1 alone.
  EXPECT_EQ(RedundantRows(table_),
            (std::vector<bool>{true, false, false, true, false, false, false}));
  // Filtered out or not, rule 2 still explains rule 1.
  RuleFilter filter;
  filter.exclude = {"nowhere"};
  // Rule 2 (0.9) and rule 5 (0.89) fall to this bound, leaving rows 0, 2, 3, 5 and 6. Pruning then
  // removes 0 and 3, although the rule that explains them is no longer among the selected rows.
  filter.max = {{Key::Conf, 0.85}};
  filter.prune_redundant = true;
  EXPECT_EQ(Select(filter), (Rows{2, 5, 6}));
}

TEST_F(RuleQueryTest, SortIsStableWithAbsentValuesLast) {
  struct Case {
    Key key;
    bool ascending;
    Rows rows;
  };
  // Equal values keep their log order in both directions: rows 0 and 1 share lift 1.5 and stay 0,
  // 1 either way. ConsequenceSize counts a repeated item twice, which puts row 5 (a=1 a=1) next to
  // row 4.
  const std::vector<Case> cases{
      {Key::Lift, false, {0, 1, 3, 6, 2, 4, 5}},
      {Key::Lift, true, {6, 3, 0, 1, 2, 4, 5}},
      {Key::Conf, false, {1, 4, 0, 3, 2, 5, 6}},
      {Key::Rule, false, {0, 1, 2, 3, 4, 5, 6}},
      {Key::Lev, false, {1, 0, 3, 6, 2, 4, 5}},
      {Key::PremiseSize, false, {3, 0, 6, 1, 2, 4, 5}},
      {Key::ConsequenceSize, false, {4, 5, 0, 1, 2, 3, 6}},
      {Key::Count, true, {5, 6, 3, 2, 0, 4, 1}},
  };
  for (const Case& c : cases) {
    Rows rows = AllRows(table_);
    SortRows(table_, rows, c.key, c.ascending);
    EXPECT_EQ(rows, c.rows) << KeyName(c.key) << " ascending " << c.ascending;
    // Sorting with a limit must give the exact prefix of the full order, ties included, from keep
    // 0 (no rows) up to the whole table.
    for (std::size_t keep = 0; keep <= rows.size(); ++keep) {
      Rows top = AllRows(table_);
      SortRows(table_, top, c.key, c.ascending, keep);
      EXPECT_EQ(top, Rows(c.rows.begin(), c.rows.begin() + keep)) << KeyName(c.key) << keep;
    }
  }
}

TEST_F(RuleQueryTest, ItemCountsCountARuleOncePerSide) {
  const auto counts = CountItems(table_, AllRows(table_));
  std::vector<std::string> names;
  for (const auto& c : counts) names.emplace_back(table_.ItemName(c.item));
  // b=1 and c=1 tie at 5 rules: b=1 appears first.
  EXPECT_EQ(names, (std::vector<std::string>{"a=1", "b=1", "c=1", "d=1", "e=1"}));
  EXPECT_EQ(counts[0].premise, 3);
  EXPECT_EQ(counts[0].consequence, 2);  // "a=1 a=1" in rule 6 counts once
  EXPECT_EQ(counts[0].rules, 5);

  // Items that never occur on the chosen side are left out: e=1 is only in a premise, so four of
  // the five items remain.
  const auto consequence = CountItems(table_, AllRows(table_), Side::Consequence);
  ASSERT_EQ(consequence.size(), 4u);
  EXPECT_EQ(table_.ItemName(consequence[0].item), "c=1");
  EXPECT_EQ(consequence[0].consequence, 4);
}

TEST_F(RuleQueryTest, TheQuerysDatasetSizeIsWhatSupportDividesBy) {
  RuleQuery query;
  query.filter.min = {{Key::Support, 0.4}};
  query.dataset_size = 20;  // count >= 8
  EXPECT_EQ(RunQuery(table_, query), (Rows{0, 1, 4}));
  // Row 3 has count 4, and 4/10 just meets the bound.
  query.dataset_size = 10;  // count >= 4
  EXPECT_EQ(RunQuery(table_, query), (Rows{0, 1, 2, 3, 4}));
  query.dataset_size.reset();  // the table's 20 does not count: no support at all
  EXPECT_EQ(RunQuery(table_, query), Rows{});
  EXPECT_EQ(table_.dataset_size, 20);
}

// A window's cache answers a run of queries with the rows a single run of each gives, whatever
// the queries before it left behind.
TEST_F(RuleQueryTest, ACachedRunGivesTheRowsOfASingleRun) {
  // The queries are built as copies that differ in a few fields, so neighbouring runs agree in
  // some of filter, dataset size, order and limit, and a cache that kept a stale part would show.
  RuleQuery by_lift;
  by_lift.sort = Key::Lift;
  RuleQuery top_support = by_lift;
  top_support.sort = Key::Support;
  top_support.dataset_size = 20;
  top_support.top = 3;
  RuleQuery filtered = top_support;
  filtered.filter.has = {"c=1"};
  filtered.ascending = true;
  RuleQuery other_size = filtered;
  other_size.dataset_size = 7;
  other_size.filter.min = {{Key::Coverage, 1}};  // premise count >= 7
  RuleQuery log_order = other_size;
  // Without a sort key the limit cuts in log order: of the passing rows 0, 1 and 4 it keeps 0 and
  // 1.
  log_order.sort.reset();
  log_order.top = 2;
  RuleQuery none = by_lift;
  none.top = 0;
  RuleQuery by_rule = filtered;
  by_rule.sort = Key::Rule;
  by_rule.top.reset();
  RuleQuery by_jaccard = top_support;  // a measure of the counts: the cache makes the measures
  // Jaccard is count / (premise count + consequence count - count), so row 0 gives 8 / (10 + 9 -
  // 8) = 8/11.
  by_jaccard.sort = Key::Jaccard;
  by_jaccard.top.reset();
  RuleQuery significant = by_jaccard;
  significant.filter.max = {{Key::FisherPAdjusted, 0.9}};
  significant.adjust = Adjust::Holm;
  RuleQuery bonferroni = significant;
  bonferroni.adjust = Adjust::Bonferroni;
  const std::vector<RuleQuery> queries{by_lift,    top_support, filtered,    other_size,
                                       log_order,  none,        by_rule,     by_lift,
                                       other_size, by_jaccard,  significant, bonferroni};
  QueryCache cache;
  // This is the order other_size asks for: support, ascending, dataset size 7. It is made before
  // other queries use the cache.
  cache.PrepareOrder(table_, Key::Support, true, 7);
  for (std::size_t i = 0; i < queries.size(); ++i) {
    const auto cached = RunQuery(table_, queries[i], cache, {});
    ASSERT_TRUE(cached);
    EXPECT_EQ(*cached, RunQuery(table_, queries[i])) << "query " << i;
    const RuleQuery& q = queries[i];
    // The reference measures are made afresh with the query's own size and adjustment. The
    // adjusted values are computed before selecting, since a filter can bound FisherPAdjusted, as
    // significant does.
    RuleMeasures measures(table_, q.dataset_size, SizeFrom::Given, q.adjust);
    measures.ComputeAdjusted();
    // Selected() holds the rows that pass the filter, before sorting and the limit: a query with
    // top 0 still has its whole selection here.
    EXPECT_EQ(cache.Selected(), SelectRows(table_, q.filter, q.dataset_size, &measures))
        << "query " << i;
  }
  EXPECT_EQ(RunQuery(table_, other_size), (Rows{0, 4, 1}));  // support 8, 8, 9
  // nx1 of c=1 is 9 (rule 5's premise), of a=1 10, of a=1 b=1 10; d=1 is stated nowhere.
  // Jaccard: 9/10, 8/11, 8/11, 4/10, 3/12, 2/12, none.
  EXPECT_EQ(RunQuery(table_, by_jaccard), (Rows{1, 0, 4, 3, 6, 5, 2}));
  // An empty result would make the comparison of cached and single runs for this query say
  // nothing.
  EXPECT_FALSE(RunQuery(table_, significant).empty());
  // A stopped run gives no value, which differs from an empty list of rows, even for a query the
  // cache has already answered.
  EXPECT_FALSE(RunQuery(table_, by_lift, cache, [] { return true; }));
}

TEST(RuleKeys, NamesRoundTrip) {
  for (const auto name : KeyNames()) EXPECT_EQ(KeyName(*KeyFromName(name)), name);
  EXPECT_FALSE(KeyFromName("confidence"));
}

// --- pruning against the plain comparison of every pair ------------------------------------

std::vector<bool> PairwiseRedundant(const RuleTable& t) {
  // Sets make the comparison independent of item order and repeats, and give std::includes the
  // sorted ranges it needs.
  const auto set_of = [](std::span<const ItemId> items) {
    return std::set<ItemId>(items.begin(), items.end());
  };
  std::vector<bool> redundant(t.size());
  for (Row r = 0; r < t.size(); ++r) {
    const auto conf = t.MeasureOf(r, Measure::Conf);
    // A rule without a confidence has nothing to compare and stays not redundant.
    if (!conf) continue;
    const auto premise = set_of(t.Premise(r));
    const auto consequence = set_of(t.Consequence(r));
    for (Row s = 0; s < t.size() && !redundant[r]; ++s) {
      const auto other = set_of(t.Premise(s));
      const auto other_conf = t.MeasureOf(s, Measure::Conf);
      // The strictly smaller premise keeps a rule from explaining itself, and keeps two rules with
      // equal premises from removing each other. Equal confidence is enough to explain.
      redundant[r] = other_conf && *other_conf >= *conf && other.size() < premise.size() &&
                     set_of(t.Consequence(s)) == consequence &&
                     std::includes(premise.begin(), premise.end(), other.begin(), other.end());
    }
  }
  return redundant;
}

TEST(RulePruning, SameAsComparingEveryPair) {
  for (const char* name : {"credit_g_disc3_lift_slice300.rules", "supermarket_conf_slice300.rules",
                           "vote_car_100.rules", "labor_n2n_conf_500.rules"}) {
    const RuleTable table = ParseRuleLog(quorvel::test_support::ReadFixture(name)).table;
    const auto redundant = RedundantRows(table);
    EXPECT_EQ(redundant, PairwiseRedundant(table)) << name;
    // Requires at least one redundant rule in each log, so that agreement cannot come from two
    // all-false results.
    EXPECT_GT(std::count(redundant.begin(), redundant.end(), true), 0) << name;
  }
}

TEST(RulePruning, LongPremisesCompareWithTheirGroup) {
  // A premise of 30 items has 2^30 subsets: the rule is compared with the few rules of its
  // consequence instead.
  std::string long_premise;
  for (int i = 0; i < 30; ++i) long_premise += "i" + std::to_string(i) + "=1 ";
  // Rule 2 explains rule 1 at equal confidence and rule 3 at a higher one. Rule 4's premise i7=1
  // is a subset of theirs too, but its consequence y=1 puts it in another group, so it explains
  // neither.
  const std::string log = "1. " + long_premise + "5 ==> z=1 5 conf:(1)\n" +
                          "2. i7=1 i20=1 9 ==> z=1 9 conf:(1)\n" + "3. " + long_premise +
                          "x=1 4 ==> z=1 2 conf:(0.5)\n" + "4. i7=1 5 ==> y=1 5 conf:(1)\n";
  const RuleTable table = ParseRuleLog(log).table;
  EXPECT_EQ(RedundantRows(table), (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(RedundantRows(table), PairwiseRedundant(table));
}

}  // namespace
}  // namespace quorvel::rules
