// Comparing two rule tables: matching by item sets, statuses and record order, duplicates,
// the change test and its adjustment, and two real logs of one data set in both orders.

#include "diff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fisher_two_sided.h"
#include "rule_table.h"
#include "significance.h"

namespace quorvel::rules {
namespace {

// Reads in binary mode so that the bytes reach the parser as stored. A file that can't be opened
// leaves the stream empty, and the EXPECT reports it by name but doesn't stop the test, which goes
// on with an empty text. An empty fixture fails in the same way.
std::string ReadData(const std::string& name) {
  std::ifstream file(std::string(QUORVEL_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_FALSE(content.str().empty()) << "no fixture " << name;
  return content.str();
}

/// "changed 2 1" for a record: its status, old and new rule numbers ("-" when absent).
std::string Describe(const RuleTable& old_table, const RuleTable& new_table,
                     const DiffRecord& record) {
  // kNoRow has to be caught before the lookup, because it is no index into rule_number.
  const auto number = [](const RuleTable& table, Row row) {
    return row == kNoRow ? std::string("-") : std::to_string(table.rule_number[row]);
  };
  return std::string(DiffStatusName(record.status)) + " " + number(old_table, record.old_row) +
         " " + number(new_table, record.new_row);
}

// One pair of logs and what comparing them must give. The duplicate lists default to empty, so a
// case without repeated rules can leave them out.
struct DiffCase {
  // Becomes part of the gtest test name, so it must be unique in the suite and made of letters and
  // digits only.
  std::string name;
  std::string old_log;
  std::string new_log;
  std::vector<std::string> records;  ///< Describe() of each record, in order
  std::vector<std::int64_t> old_duplicate_lines = {};
  std::vector<std::int64_t> new_duplicate_lines = {};
};

class DiffCases : public ::testing::TestWithParam<DiffCase> {};

TEST_P(DiffCases, MatchByItemSets) {
  const DiffCase& c = GetParam();
  const ParsedLog old_log = ParseRuleLog(c.old_log);
  const ParsedLog new_log = ParseRuleLog(c.new_log);
  // A typing mistake in a case's rule text should end the test here and not surface as a puzzling
  // status. Text that is no rule at all, such as "noise", does not count as a bad line.
  ASSERT_TRUE(old_log.bad_lines.empty() && new_log.bad_lines.empty());
  const RuleDiff diff = DiffRules(old_log.table, new_log.table);
  std::vector<std::string> got;
  for (const auto& record : diff.records) {
    got.push_back(Describe(old_log.table, new_log.table, record));
  }
  EXPECT_EQ(got, c.records);
  const auto lines = [](const std::vector<DuplicateRule>& duplicates) {
    std::vector<std::int64_t> result;
    for (const auto& d : duplicates) result.push_back(d.line);
    return result;
  };
  EXPECT_EQ(lines(diff.old_duplicates), c.old_duplicate_lines);
  EXPECT_EQ(lines(diff.new_duplicates), c.new_duplicate_lines);
  // Every record is counted once in the summary.
  std::size_t total = 0;
  for (const auto count : diff.summary.by_status) total += count;
  EXPECT_EQ(total, diff.records.size());
}

const std::string kAB = " 1. a=1 b=1 10 ==> c=1 8    conf:(0.8)\n";

// Rule numbers only identify the rows and never make a rule changed: ReorderedItems pairs 1 with 7
// and is still "same". In DuplicatesOnBothSides the old rule 1 (count 4) is compared with the new
// rule 2 (count 3), the first of its kind there, and so is "changed", although the later
// duplicate, new rule 4, has the old count.
INSTANTIATE_TEST_SUITE_P(
    Diff, DiffCases,
    ::testing::Values(
        DiffCase{"ReorderedItems", kAB, " 7. b=1 a=1 10 ==> c=1 8    conf:(0.8)\n", {"same 1 7"}},
        DiffCase{"ChangedCount", kAB, " 1. a=1 b=1 10 ==> c=1 9    conf:(0.9)\n", {"changed 1 1"}},
        DiffCase{"EqualCountsButAMeasureOnOneSideOnly",
                 kAB,
                 " 1. a=1 b=1 10 ==> c=1 8    conf:(0.8) < lift:(1.2)> lev:(0.01) [1] conv:(1.1)\n",
                 {"changed 1 1"}},
        DiffCase{"ChangedLevCountOnly",
                 " 1. a=1 10 ==> c=1 8    conf:(0.8) lift:(1.2) lev:(0.01) [1] conv:(1.1)\n",
                 " 1. a=1 10 ==> c=1 8    conf:(0.8) lift:(1.2) lev:(0.01) [2] conv:(1.1)\n",
                 {"changed 1 1"}},
        // New rules in the new order, then the lost ones in the old order.
        DiffCase{"GainedAndLostInOrder",
                 " 1. x=1 5 ==> y=1 5    conf:(1)\n 2. a=1 b=1 10 ==> c=1 8    conf:(0.8)\n"
                 " 3. z=1 5 ==> y=1 4    conf:(0.8)\n",
                 " 1. q=1 5 ==> y=1 5    conf:(1)\n 2. b=1 a=1 10 ==> c=1 8    conf:(0.8)\n"
                 " 3. r=1 5 ==> y=1 4    conf:(0.8)\n",
                 {"gained - 1", "same 2 2", "gained - 3", "lost 1 -", "lost 3 -"}},
        // The sides matter: a premise set equal to another rule's consequence set is no match,
        // nor is the same union of items split differently.
        DiffCase{"SidesAreNotInterchangeable",
                 " 1. a=1 5 ==> b=1 4    conf:(0.8)\n 2. a=1 5 ==> b=1 c=1 4    conf:(0.8)\n",
                 " 1. b=1 5 ==> a=1 4    conf:(0.8)\n 2. a=1 b=1 5 ==> c=1 4    conf:(0.8)\n",
                 {"gained - 1", "gained - 2", "lost 1 -", "lost 2 -"}},
        DiffCase{"AnItemTwiceOnASideIsOneItem",
                 " 1. a=1 a=1 5 ==> b=1 4    conf:(0.8)\n",
                 " 1. a=1 5 ==> b=1 4    conf:(0.8)\n",
                 {"same 1 1"}},
        // The first of a repeated rule counts; the others are reported by line.
        DiffCase{"DuplicatesOnBothSides",
                 " 1. a=1 5 ==> b=1 4    conf:(0.8)\nnoise\n 2. a=1 5 ==> b=1 3    conf:(0.6)\n",
                 " 1. c=1 5 ==> b=1 4    conf:(0.8)\n 2. a=1 5 ==> b=1 3    conf:(0.6)\n"
                 " 3. c=1 5 ==> b=1 4    conf:(0.8)\n 4. a=1 5 ==> b=1 4    conf:(0.8)\n",
                 {"gained - 1", "changed 1 2"},
                 {3},
                 {3, 4}},
        DiffCase{"EmptyFiles", "", "", {}},
        DiffCase{"EverythingLost", kAB, "no rules here\n", {"lost 1 -"}}),
    [](const ::testing::TestParamInfo<DiffCase>& info) { return info.param.name; });

// Follows one matched rule through each kind of field. The counts are 8 of 10 in 100 instances and
// 10 of 20 in 200, so the supports are 8/100 = 0.08 and 10/200 = 0.05. Every delta is new minus
// old, which makes the support's -0.03.
TEST(Diff, FieldsOfAChangedRule) {
  const ParsedLog old_log = ParseRuleLog(
      "Instances: 100\n 4. a=1 b=1 10 ==> c=1 8    conf:(0.8) lift:(1.5) lev:(0.02) [2]\n");
  const ParsedLog new_log = ParseRuleLog(
      "Instances: 200\n 9. b=1 a=1 20 ==> c=1 10    conf:(0.5) lift:(1.25) lev:(0.01) [1] "
      "conv:(1.1)\n");
  const RuleDiff diff = DiffRules(old_log.table, new_log.table);
  ASSERT_EQ(diff.records.size(), 1u);
  const DiffTables tables{old_log.table, new_log.table};
  // The name must be one that DiffFieldFromName knows, because its result is dereferenced without
  // a check. The value itself stays optional, so an absent one compares unequal to every number.
  const auto value = [&](std::string_view name) {
    return DiffValue(tables, diff.records[0], *DiffFieldFromName(name));
  };
  EXPECT_EQ(value("old_rule"), 4);
  EXPECT_EQ(value("new_rule"), 9);
  EXPECT_EQ(value("delta_count"), 2);
  EXPECT_EQ(value("delta_premise_count"), 10);
  EXPECT_EQ(value("old_support"), 0.08);
  EXPECT_EQ(value("new_support"), 0.05);
  // The deltas are differences of rounded doubles, so they are compared with gtest's small
  // tolerance, unlike the whole counts above.
  EXPECT_DOUBLE_EQ(*value("delta_support"), -0.03);
  EXPECT_DOUBLE_EQ(*value("delta_conf"), -0.3);
  EXPECT_DOUBLE_EQ(*value("delta_lift"), -0.25);
  EXPECT_EQ(value("old_conv"), std::nullopt);
  EXPECT_EQ(value("new_conv"), 1.1);
  EXPECT_EQ(value("delta_conv"), std::nullopt);  // absent where a side lacks it
  // Each run gives one row of the 2x2 table: the premise's transactions with the consequence and
  // those without it. That is 8 and 10 - 8 = 2 for the old run, 10 and 20 - 10 = 10 for the new
  // one.
  EXPECT_DOUBLE_EQ(*value("change_p"), *FisherTwoSidedP(8, 2, 10, 10));
  EXPECT_EQ(value("change_p"), value("change_p_adjusted"));  // a family of one
  EXPECT_EQ(value("premise_size"), 2);
  // The writers read every quantity at once; the same values.
  const auto all = AllValuesOf(tables, diff.records[0]);
  // The cast and the index into all both rely on the quantities being numbered from 0 to
  // kQuantityCount - 1 without gaps.
  for (std::size_t q = 0; q < kQuantityCount; ++q) {
    const auto one = ValuesOf(tables, diff.records[0], static_cast<Quantity>(q));
    EXPECT_EQ(all[q].old_value, one.old_value) << q;
    EXPECT_EQ(all[q].new_value, one.new_value) << q;
    EXPECT_EQ(all[q].delta, one.delta) << q;
  }
}

// Only a=1 and b=1 are in both runs, so the family has two p-values. For a=1 the table [[9, 1],
// [1, 9]] gives 202/184756, about 0.0011, which Bonferroni doubles to about 0.0022. Counting the
// gained and the lost rule as well would multiply by 4 and fail the comparison.
TEST(Diff, ChangePIsAdjustedOverTheRulesInBothRuns) {
  const ParsedLog old_log = ParseRuleLog(
      " 1. a=1 10 ==> c=1 9    conf:(0.9)\n 2. b=1 10 ==> c=1 5    conf:(0.5)\n"
      " 3. d=1 10 ==> c=1 5    conf:(0.5)\n");
  const ParsedLog new_log = ParseRuleLog(
      " 1. a=1 10 ==> c=1 1    conf:(0.1)\n 2. b=1 10 ==> c=1 5    conf:(0.5)\n"
      " 3. e=1 10 ==> c=1 5    conf:(0.5)\n");
  for (const Adjust method : {Adjust::None, Adjust::Bonferroni, Adjust::Holm, Adjust::Bh}) {
    const RuleDiff diff = DiffRules(old_log.table, new_log.table, method);
    // Stops the test before the fixed indices 0 to 3 are used. The order comes from the new log's
    // rules first and the lost rule last.
    ASSERT_EQ(diff.records.size(), 4u);  // changed, same, gained, lost
    std::vector<double> family{diff.records[0].change_p, diff.records[1].change_p};
    EXPECT_EQ(diff.records[1].change_p, 1);  // the same counts
    const auto adjusted = AdjustPValues(family, method);
    EXPECT_EQ(diff.records[0].change_p_adjusted, adjusted[0]);
    EXPECT_EQ(diff.records[1].change_p_adjusted, adjusted[1]);
    for (const std::size_t unmatched : {2, 3}) {
      // NaN equals nothing, itself included, so the missing test of a gained or lost rule has to
      // be checked with isnan.
      EXPECT_TRUE(std::isnan(diff.records[unmatched].change_p));
      EXPECT_TRUE(std::isnan(diff.records[unmatched].change_p_adjusted));
    }
  }
}

// The records come out as changed 1 1, changed 2 2, gained - 3, same 4 4, lost 3 -. Every
// expectation below is a selection from this order or a sort that falls back on it for ties.
TEST(Diff, FiltersAndStableSort) {
  const ParsedLog old_log = ParseRuleLog(
      " 1. a=1 10 ==> c=1 9    conf:(0.9)\n 2. b=1 10 ==> c=1 5    conf:(0.5)\n"
      " 3. d=1 10 ==> c=1 5    conf:(0.5)\n 4. f=1 10 ==> g=1 5    conf:(0.5)\n");
  const ParsedLog new_log = ParseRuleLog(
      " 1. a=1 10 ==> c=1 1    conf:(0.1)\n 2. b=1 10 ==> c=1 6    conf:(0.6)\n"
      " 3. e=1 10 ==> c=1 5    conf:(0.5)\n 4. f=1 10 ==> g=1 5    conf:(0.5)\n");
  const DiffTables tables{old_log.table, new_log.table};
  const RuleDiff diff = DiffRules(old_log.table, new_log.table);
  // The selections are indices into diff.records, not copies of records, so they mean something
  // only together with this diff.
  const auto described = [&](const std::vector<std::size_t>& indices) {
    std::vector<std::string> result;
    for (const auto i : indices) {
      result.push_back(Describe(old_log.table, new_log.table, diff.records[i]));
    }
    return result;
  };
  using Lines = std::vector<std::string>;
  DiffFilter by_status;
  // The flags stand in the order gained, lost, changed, same.
  by_status.statuses = {true, true, false, false};
  EXPECT_EQ(described(SelectRecords(tables, diff, by_status)), (Lines{"gained - 3", "lost 3 -"}));

  DiffFilter changed_by;
  // The size of the change counts, not its sign: a=1 falls from 0.9 to 0.1 and passes the limit of
  // 0.5, while b=1 moves by only 0.1. A gained or lost rule has no change to measure and drops
  // out.
  changed_by.changed_by = {{Quantity::Conf, 0.5}};
  EXPECT_EQ(described(SelectRecords(tables, diff, changed_by)), (Lines{"changed 1 1"}));
  // The rule of b=1 sits right at both limits, with confidence from 0.5 to 0.6 and count from 5 to
  // 6, and must be kept. In doubles 0.6 - 0.5 comes out slightly below 0.1, so a bare comparison
  // of the confidences would not reach that limit.
  changed_by.changed_by = {{Quantity::Conf, 0.1}, {Quantity::Count, 1}};
  EXPECT_EQ(described(SelectRecords(tables, diff, changed_by)),
            (Lines{"changed 1 1", "changed 2 2"}));

  // The item filter of one run's rules: d=1 only in the old run's lost rule.
  DiffFilter items;
  // One of the names is enough, since no rule holds both: d=1 finds the lost rule and g=1 the
  // unchanged one.
  items.items.has = {"d=1", "g=1"};
  EXPECT_EQ(described(SelectRecords(tables, diff, items)), (Lines{"same 4 4", "lost 3 -"}));
  // g=1 stands in the consequence of rule 4, so limiting the search to premises leaves only the
  // rule with d=1.
  items.items.side = Side::Premise;
  EXPECT_EQ(described(SelectRecords(tables, diff, items)), (Lines{"lost 3 -"}));

  std::vector<std::size_t> all = SelectRecords(tables, diff, {});
  // Rules 2 and 4 both have a p-value of 1 and keep their record order. The gained and the lost
  // rule have none and go last, also in record order.
  SortRecords(tables, diff, all, DiffField::ChangeP, SortDirection::Ascending);
  EXPECT_EQ(described(all),
            (Lines{"changed 1 1", "changed 2 2", "same 4 4", "gained - 3", "lost 3 -"}));
  all = SelectRecords(tables, diff, {});
  // The default for a delta is the largest first, with its sign: +0.1 for rule 2, 0 for rule 4,
  // -0.8 for rule 1. The limit of 2 then cuts the list itself, so rule 1 is gone from it.
  SortRecords(tables, diff, all, QuantityField(Quantity::Conf, DiffPart::Delta),
              SortDirection::KeyDefault, 2);
  EXPECT_EQ(described(all), (Lines{"changed 2 2", "same 4 4"}));

  // Rule numbers and the status sort ascending by default, and descending when asked; the
  // absent rule number of a gained or lost rule goes last either way.
  const struct {
    DiffSortKey key;
    SortDirection direction;
    // In the descending status order the two changed rules still read 1 1 before 2 2: the
    // direction turns the comparison round, not the finished list, so ties keep their record
    // order.
    Lines order;
  } cases[] = {
      {DiffField::OldRule,
       SortDirection::KeyDefault,
       {"changed 1 1", "changed 2 2", "lost 3 -", "same 4 4", "gained - 3"}},
      {DiffField::OldRule,
       SortDirection::Descending,
       {"same 4 4", "lost 3 -", "changed 2 2", "changed 1 1", "gained - 3"}},
      {ByStatus{},
       SortDirection::KeyDefault,
       {"gained - 3", "lost 3 -", "changed 1 1", "changed 2 2", "same 4 4"}},
      {ByStatus{},
       SortDirection::Descending,
       {"same 4 4", "changed 1 1", "changed 2 2", "lost 3 -", "gained - 3"}},
  };
  for (const auto& c : cases) {
    // SortRecords works in place and ties keep the order they arrive in, so each case needs a
    // fresh selection; reusing the last result would let one case's order leak into the next.
    all = SelectRecords(tables, diff, {});
    SortRecords(tables, diff, all, c.key, c.direction);
    EXPECT_EQ(described(all), c.order) << c.key.index() << " " << static_cast<int>(c.direction);
  }
}

/// Two logs of one data set, ranked by confidence and by lift: gained and lost swap when they
/// change places, changed and same stay.
TEST(Diff, RealLogsInBothOrders) {
  const ParsedLog conf = ParseRuleLog(ReadData("credit_g_disc3_conf_5000.rules"));
  const ParsedLog lift = ParseRuleLog(ReadData("credit_g_disc3_lift_slice300.rules"));
  // The sums of the summary below are checked against these two sizes.
  ASSERT_EQ(conf.table.size(), 5000u);
  ASSERT_EQ(lift.table.size(), 300u);
  const RuleDiff forward = DiffRules(conf.table, lift.table);
  const RuleDiff backward = DiffRules(lift.table, conf.table);
  const auto lines_of = [](const RuleDiff& diff, const RuleTable& old_table,
                           const RuleTable& new_table, DiffStatus status) {
    // Using 0 for the absent side can't clash with a real line, as lines count from 1. A set drops
    // the record order, which differs between the two directions and is not what is compared here.
    std::set<std::pair<std::int64_t, std::int64_t>> lines;  // (old line, new line)
    for (const auto& r : diff.records) {
      if (r.status != status) continue;
      lines.emplace(r.old_row == kNoRow ? 0 : old_table.line[r.old_row],
                    r.new_row == kNoRow ? 0 : new_table.line[r.new_row]);
    }
    return lines;
  };
  const auto swapped = [](std::set<std::pair<std::int64_t, std::int64_t>> lines) {
    std::set<std::pair<std::int64_t, std::int64_t>> result;
    for (const auto& [a, b] : lines) result.emplace(b, a);
    return result;
  };
  // Each rule of the new log is gained, changed or same, and each rule of the old one is lost,
  // changed or same, so the sums give back the log sizes. This holds only without duplicates,
  // which get no record of their own; the check of both duplicate lists further down covers that.
  const auto& by = forward.summary.by_status;
  EXPECT_EQ(by[static_cast<std::size_t>(DiffStatus::Gained)] +
                by[static_cast<std::size_t>(DiffStatus::Changed)] +
                by[static_cast<std::size_t>(DiffStatus::Same)],
            300u);
  EXPECT_EQ(by[static_cast<std::size_t>(DiffStatus::Lost)] +
                by[static_cast<std::size_t>(DiffStatus::Changed)] +
                by[static_cast<std::size_t>(DiffStatus::Same)],
            5000u);
  // A rule only in the lift log at line n is (0, n) going forward and (n, 0) going backward, hence
  // the swap before comparing.
  EXPECT_EQ(lines_of(forward, conf.table, lift.table, DiffStatus::Gained),
            swapped(lines_of(backward, lift.table, conf.table, DiffStatus::Lost)));
  EXPECT_EQ(lines_of(forward, conf.table, lift.table, DiffStatus::Lost),
            swapped(lines_of(backward, lift.table, conf.table, DiffStatus::Gained)));
  for (const DiffStatus stays : {DiffStatus::Changed, DiffStatus::Same}) {
    EXPECT_EQ(lines_of(forward, conf.table, lift.table, stays),
              swapped(lines_of(backward, lift.table, conf.table, stays)));
  }
  EXPECT_TRUE(forward.old_duplicates.empty() && forward.new_duplicates.empty());

  // A log against itself: every rule the same, nothing to test.
  const RuleDiff itself = DiffRules(conf.table, conf.table);
  EXPECT_EQ(itself.summary.by_status[static_cast<std::size_t>(DiffStatus::Same)], 5000u);
  // With the same counts in both rows the observed table is the most probable one, so every table
  // counts and the p-value is 1, compared here without a tolerance.
  for (const auto& record : itself.records) ASSERT_EQ(record.change_p, 1);
}

// --- the change test --------------------------------------------------------------------------

/// Every table with the margins of [[a, b], [c, d]], summed where its probability is at most
/// the observed one's × (1 + 1e-7), in long double.
long double ReferenceP(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
  // The row totals n1 and n2 and the first column's total k stay fixed, so the top left cell x
  // alone determines a table.
  const long double n1 = a + b, n2 = c + d, k = a + c;
  // The logarithm of C(n1, x) * C(n2, k - x) / C(n1 + n2, k), with lgamma(n + 1) as log n!.
  // Logarithms are needed because the factorials of the large cases would overflow.
  const auto log_p = [&](long double x) {
    return std::lgamma(n1 + 1) - std::lgamma(x + 1) - std::lgamma(n1 - x + 1) +
           std::lgamma(n2 + 1) - std::lgamma(k - x + 1) - std::lgamma(n2 - k + x + 1) -
           std::lgamma(n1 + n2 + 1) + std::lgamma(k + 1) + std::lgamma(n1 + n2 - k + 1);
  };
  // Adding log1p(1e-7) multiplies the observed probability by 1 + 1e-7. Without this margin,
  // rounding could leave out a table exactly as probable as the observed one, such as its mirror
  // image.
  const long double limit = log_p(a) + std::log1p(1e-7L);
  long double sum = 0;
  // x can't go below k - n2, or the second row would have to hold more than its total. For [[3,
  // 1], [1, 3]] x runs from 0 to 4 with weights 1, 16, 36, 16, 1 of 70; those up to the observed
  // 16 add up to 34/70 = 17/35.
  for (long double x = std::max(0.0L, k - n2); x <= std::min(n1, k); ++x) {
    if (log_p(x) <= limit) sum += std::exp(log_p(x));
  }
  // Rounding can carry a sum over all the tables slightly past 1.
  return std::min(sum, 1.0L);
}

// Covers the edges too: an empty table, an empty row and an empty column each allow only one
// table, so their p-value is 1.
TEST(FisherTwoSided, ExactValues) {
  struct Case {
    std::int64_t a, b, c, d;
    double p;
  };
  // Exact fractions, summed by hand over every table of the margins.
  for (const Case& t :
       {Case{3, 1, 1, 3, 17.0 / 35}, Case{1, 9, 11, 3, 41.0 / 14858}, Case{0, 5, 5, 0, 1.0 / 126},
        Case{1, 4, 4, 1, 13.0 / 63}, Case{2, 3, 3, 2, 1}, Case{7, 0, 2, 5, 3.0 / 143},
        Case{5, 5, 5, 5, 1}, Case{0, 0, 0, 0, 1}, Case{0, 0, 3, 4, 1}, Case{4, 0, 4, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << t.a << " " << t.b << " " << t.c << " " << t.d);
    const auto p = FisherTwoSidedP(t.a, t.b, t.c, t.d);
    ASSERT_TRUE(p);
    // The tolerance is a share of the expected value, so small p-values are held to as many digits
    // as large ones.
    EXPECT_NEAR(*p, t.p, 1e-12 * t.p);
    // The rows' order does not matter, nor the columns'.
    EXPECT_NEAR(*FisherTwoSidedP(t.c, t.d, t.a, t.b), t.p, 1e-12 * t.p);
    EXPECT_NEAR(*FisherTwoSidedP(t.b, t.a, t.d, t.c), t.p, 1e-12 * t.p);
  }
  // A negative cell gives no value at all, not a p-value of 0 or 1.
  EXPECT_EQ(FisherTwoSidedP(-1, 3, 2, 2), std::nullopt);
  EXPECT_EQ(FisherTwoSidedP(5, 3, 2, -2), std::nullopt);  // a rule count above the premise count
}

// Counts too large for fractions by hand, held against the plain sum of ReferenceP. They include
// near-equal rows, a zero cell and a column that is almost empty.
TEST(FisherTwoSided, LargeCountsAgainstEveryTable) {
  struct Case {
    std::int64_t a, b, c, d;
  };
  for (const Case& t :
       {Case{800, 200, 900, 100}, Case{5000, 3000, 5200, 2700}, Case{30, 970, 60, 940},
        Case{1, 20000, 50, 20000}, Case{331, 171, 279, 434}, Case{250, 250, 250, 251},
        Case{100000, 20, 99990, 35}, Case{12, 3000, 0, 4000}}) {
    SCOPED_TRACE(testing::Message() << t.a << " " << t.b << " " << t.c << " " << t.d);
    const double expected = static_cast<double>(ReferenceP(t.a, t.b, t.c, t.d));
    const double p = *FisherTwoSidedP(t.a, t.b, t.c, t.d);
    // The reference subtracts logarithms of up to about 2.2 million, which costs digits, so the
    // tolerance is wider than for the exact fractions.
    EXPECT_NEAR(p, expected, 1e-9 * expected);
    // If the expected value came out as 0, its tolerance would be 0 as well and a p of 0 would
    // pass the line above; this check catches that.
    EXPECT_GT(p, 0);
    EXPECT_LE(p, 1);
  }
}

}  // namespace
}  // namespace quorvel::rules
