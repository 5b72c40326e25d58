// The consequence counts and the dataset size that a log implies, on real logs and against a
// plain search of every line.

#include "consequence_counts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "rule_formats.h"
#include "rule_measures.h"
#include "rule_table.h"
#include "test_support.h"

namespace quorvel::rules {
namespace {

using ItemSet = std::set<ItemId>;

ItemSet SetOf(std::span<const ItemId> a, std::span<const ItemId> b = {}) {
  ItemSet set(a.begin(), a.end());
  set.insert(b.begin(), b.end());
  return set;
}

/// nx1 by comparing every rule's consequence with every line's two stated sets; absent where
/// none states it or two statements disagree.
std::vector<std::int64_t> PlainStatedCounts(const RuleTable& t) {
  std::vector<std::int64_t> counts(t.size(), RuleTable::kAbsentCount);
  std::vector<ItemSet> premises, unions;
  for (Row s = 0; s < t.size(); ++s) {
    premises.push_back(SetOf(t.Premise(s)));
    unions.push_back(SetOf(t.Premise(s), t.Consequence(s)));
  }
  for (Row r = 0; r < t.size(); ++r) {
    const ItemSet wanted = SetOf(t.Consequence(r));
    std::set<std::int64_t> stated;
    for (Row s = 0; s < t.size(); ++s) {
      if (premises[s] == wanted) stated.insert(t.premise_count[s]);
      if (unions[s] == wanted) stated.insert(t.count[s]);
    }
    if (stated.size() == 1) counts[r] = *stated.begin();
  }
  return counts;
}

struct Fixture {
  const char* file;
  std::int64_t n;       ///< the dataset the miner read
  std::int64_t stated;  ///< rules whose consequence set the log states
  bool implies_size;    ///< the log alone gives N
};

class LogCounts : public ::testing::TestWithParam<Fixture> {};

TEST_P(LogCounts, StatedCountsAreExactAndPrintedMeasuresNeverContradictThem) {
  const Fixture& f = GetParam();
  const RuleTable table = ParseRuleLog(quorvel::test_support::ReadFixture(f.file)).table;
  const ConsequenceCounts stated = StatedConsequenceCounts(table);
  EXPECT_TRUE(stated.conflicts.empty());
  EXPECT_EQ(stated.count, PlainStatedCounts(table));
  EXPECT_EQ(std::count(stated.from.begin(), stated.from.end(), CountFrom::Log), f.stated);

  // With the statements left out, the printed measures give counts on their own: never one
  // that differs from the stated count.
  ConsequenceCounts derived;
  derived.count.assign(table.size(), RuleTable::kAbsentCount);
  derived.from.assign(table.size(), CountFrom::None);
  AddCountsFromMeasures(table, f.n, derived);
  std::int64_t checked = 0;
  for (Row r = 0; r < table.size(); ++r) {
    if (derived.from[r] != CountFrom::Measures || stated.from[r] != CountFrom::Log) continue;
    EXPECT_EQ(derived.count[r], stated.count[r]) << "line " << table.line[r];
    ++checked;
  }
  const bool has_lift = table.MeasureOf(0, Measure::Lift).has_value();
  if (has_lift) {
    EXPECT_GT(checked, 0);
  }

  const ImpliedSize implied = ImpliedDatasetSize(table, stated);
  if (f.implies_size) {
    EXPECT_EQ(implied.size, f.n);
    EXPECT_GT(implied.rules, 0);
  } else {
    EXPECT_FALSE(implied.size);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LogCounts,
    ::testing::Values(Fixture{"weather_nominal_conf_10.rules", 14, 0, false},
                      Fixture{"weather_relabelled_whole_output.txt", 14, 1, false},
                      Fixture{"credit_g_disc3_lift_slice300.rules", 1000, 300, true},
                      Fixture{"credit_g_disc3_conf_5000.rules", 1000, 5000, false},
                      Fixture{"supermarket_conf_slice300.rules", 4627, 0, false},
                      Fixture{"iris_disc3_conv_200.rules", 150, 199, true}),
    [](const auto& info) {
      std::string name = info.param.file;
      name = name.substr(0, name.find('.'));
      return name;
    });

TEST(ConsequenceCounts, TwoStatementsThatDisagreeAreReportedAndUsedNeither) {
  const RuleTable table = ParseRuleLog(
                              "1. a=1 10 ==> c=1 8 conf:(0.8)\n"
                              "2. c=1 20 ==> a=1 8 conf:(0.4)\n"
                              "3. b=1 12 ==> d=1 6 conf:(0.5)\n"
                              "4. d=1 9 ==> b=1 6 conf:(0.67)\n"
                              "5. e=1 d=1 9 ==> b=1 5 conf:(0.56)\n"
                              "6. b=1 d=1 7 ==> e=1 5 conf:(0.71)\n"
                              "7. f=1 5 ==> b=1 d=1 5 conf:(1)\n")
                              .table;
  const ConsequenceCounts counts = StatedConsequenceCounts(table);
  // a=1, c=1, d=1 and b=1 are stated; b=1 d=1 as 6 (lines 3 and 4) and as 7 (line 6).
  EXPECT_EQ(counts.count[0], 20);
  EXPECT_EQ(counts.count[1], 10);
  EXPECT_EQ(counts.count[2], 9);
  EXPECT_EQ(counts.count[3], 12);
  EXPECT_EQ(counts.from[5], CountFrom::None);  // e=1 is stated nowhere
  EXPECT_EQ(counts.from[6], CountFrom::None);
  ASSERT_EQ(counts.conflicts.size(), 1u);
  EXPECT_EQ(ConflictText(counts.conflicts[0]), "lines 3 and 6 state 6 and 7 rows for {b=1,d=1}");
}

TEST(ConsequenceCounts, PrintedMeasuresLeaveOneIntegerOrNone) {
  // N = 100, n11 = 30, n1x = 40, nx1 = 50: lift 1.5, lev 0.1, the miner's conv 50/(100*11/40).
  const RuleTable table = ParseRuleLog(
                              "1. a=1 40 ==> c=1 30 conf:(0.75) < lift:(1.5)> lev:(0.1) [10] "
                              "conv:(1.82)\n"
                              "2. a=1 40 ==> d=1 30 conf:(0.75) < lift:(1.5)>\n"
                              "3. a=1 40 ==> e=1 30 conf:(0.75) < lift:(1.5000)>\n")
                              .table;
  ConsequenceCounts counts = StatedConsequenceCounts(table);
  AddCountsFromMeasures(table, 100, counts);
  EXPECT_EQ(counts.count[0], 50);
  EXPECT_EQ(counts.from[0], CountFrom::Measures);
  EXPECT_EQ(counts.from[1], CountFrom::None);  // lift 1.5 alone allows 49, 50 and 51
  EXPECT_EQ(counts.count[2], 50);              // more digits, one integer
}

TEST(RuleMeasures, TheDatasetSizeIsGivenElseTheLogsElseImplied) {
  const std::string log = quorvel::test_support::ReadFixture("credit_g_disc3_lift_slice300.rules");
  const RuleTable implied = ParseRuleLog(log).table;
  const RuleMeasures from_log(implied, Adjust::Bh);
  EXPECT_EQ(from_log.dataset_size(), 1000);
  EXPECT_EQ(from_log.dataset_size_from(), SizeFrom::Implied);
  EXPECT_EQ(from_log.implied_by(), 300);

  const RuleTable given = ParseRuleLog(log, {.dataset_size = 2000}).table;
  const RuleMeasures from_caller(given, Adjust::Bh);
  EXPECT_EQ(from_caller.dataset_size(), 2000);
  EXPECT_EQ(from_caller.dataset_size_from(), SizeFrom::Given);

  const RuleTable instances = ParseRuleLog("Instances: 14\n1. a=1 4 ==> b=1 4 conf:(1)\n").table;
  EXPECT_EQ(RuleMeasures(instances, Adjust::Bh).dataset_size_from(), SizeFrom::Instances);
}

TEST(ConsequenceCounts, AConsequentSupportOfTheFileGivesTheCountWhereItIsWhole) {
  // N = 20: consequent support 0.25 is 5 rows; 0.3333 is no whole number of rows.
  const std::string csv =
      ",antecedents,consequents,antecedent support,consequent support,support,confidence,lift\n"
      "0,frozenset({'a'}),frozenset({'c'}),0.5,0.25,0.2,0.4,1.6\n"
      "1,frozenset({'b'}),frozenset({'d'}),0.5,0.3333,0.2,0.4,1.2\n";
  ReadOptions options;
  options.dataset_size = 20;
  auto read = ReadRuleFile(csv, options);
  ASSERT_TRUE(std::holds_alternative<RuleFile>(read));
  const RuleTable& table = std::get<RuleFile>(read).table;
  const RuleMeasures measures(table, Adjust::Bh);
  EXPECT_EQ(measures.CountsOf(0).nx1, 5);
  EXPECT_EQ(measures.ConsequenceCountFrom(0), CountFrom::File);
  EXPECT_EQ(measures.CountsOf(1).nx1, std::nullopt);
  EXPECT_EQ(measures.ConsequenceCountFrom(1), CountFrom::None);
}

// R prints 15 significant digits and no empty-premise rule states a consequence's count here:
// the printed lifts pin each count, and a tool's conviction has no smoothing.
TEST(ConsequenceCounts, AToolsPrintedMeasuresGiveTheCountUnderItsOwnPrecision) {
  const std::string csv =
      "\"rules\",\"support\",\"confidence\",\"coverage\",\"lift\",\"count\"\n"
      "\"12\",\"{StalkShape=tapering} => {RingNumber=one}\",0.567208271787297,1,"
      "0.567208271787297,1.0849358974359,4608\n"
      "\"16\",\"{Bruises=no} => {RingNumber=one}\",0.542589857213196,0.928390901432182,"
      "0.584441161989168,1.00724461581665,4408\n"
      "\"17\",\"{Bruises=no} => {GillSize=broad}\",0.5,0.8555,0.584441161989168,1.2,4062\n";
  auto read = ReadRuleFile(csv);
  ASSERT_TRUE(std::holds_alternative<RuleFile>(read));
  const RuleTable& table = std::get<RuleFile>(read).table;
  ASSERT_EQ(table.size(), 3u);
  ASSERT_EQ(table.dataset_size, 8124);
  const RuleMeasures measures(table, Adjust::Bh);
  for (const Row row : {0u, 1u}) {
    EXPECT_EQ(measures.CountsOf(row).nx1, 7488);
    EXPECT_EQ(measures.ConsequenceCountFrom(row), CountFrom::Measures);
    // The file's lift stands as written: the count gives it back to the last digit only.
    EXPECT_EQ(measures.Value(row, CountMeasure::Lift), *table.MeasureOf(row, Measure::Lift));
  }
  // A lift of 1.2 with one decimal allows many counts.
  EXPECT_EQ(measures.ConsequenceCountFrom(2), CountFrom::None);

  // mlxtend's conviction, n1x nx0 / (N n10): N = 100, n1x = 40, n11 = 30, nx1 = 47 give 2.12.
  const std::string mlxtend =
      ",antecedents,consequents,antecedent support,consequent support,support,confidence,lift,"
      "leverage,conviction\n"
      "0,frozenset({'a'}),frozenset({'c'}),0.4,,0.3,0.75,,,2.12\n";
  ReadOptions options;
  options.dataset_size = 100;
  auto conv_read = ReadRuleFile(mlxtend, options);
  ASSERT_TRUE(std::holds_alternative<RuleFile>(conv_read));
  ASSERT_EQ(std::get<RuleFile>(conv_read).table.size(), 1u);
  const RuleMeasures conv_measures(std::get<RuleFile>(conv_read).table, Adjust::Bh);
  EXPECT_EQ(conv_measures.CountsOf(0).nx1, 47);
}

// SPMF states no N; the counts its lifts were computed from imply it.
TEST(RuleMeasures, AToolsFileWithoutADatasetSizeImpliesOne) {
  auto read = ReadRuleFile(quorvel::test_support::ReadFixture("formats/spmf_income.txt"));
  ASSERT_TRUE(std::holds_alternative<RuleFile>(read));
  const RuleMeasures measures(std::get<RuleFile>(read).table, Adjust::Bh);
  EXPECT_EQ(measures.dataset_size(), 6876);
  EXPECT_EQ(measures.dataset_size_from(), SizeFrom::Implied);
}

}  // namespace
}  // namespace quorvel::rules
