// Counting rules again in transactions: the two ways of counting item sets against a plain
// count, the real rule files against the data they were mined from, and a holdout half.

#include "recount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "data_readers.h"
#include "item_set_counts.h"
#include "rule_formats.h"
#include "rule_measures.h"
#include "rule_query.h"
#include "significance.h"
#include "test_support.h"

namespace quorvel::rules {
namespace {

using test_support::ReadFixture;

Transactions MakeTransactions(const std::vector<std::string>& names,
                              const std::vector<std::vector<std::uint32_t>>& rows) {
  Transactions data;
  data.item_names = names;
  for (const auto& row : rows) {
    data.items.insert(data.items.end(), row.begin(), row.end());
    data.offsets.push_back(static_cast<std::uint32_t>(data.items.size()));
  }
  return data;
}

/// The transactions that hold every item of set, one by one.
std::int64_t PlainCount(const Transactions& data, std::span<const std::uint32_t> set) {
  std::int64_t count = 0;
  for (std::size_t t = 0; t < data.size(); ++t) {
    const auto begin = data.items.begin() + data.offsets[t];
    const auto end = data.items.begin() + data.offsets[t + 1];
    count += std::includes(begin, end, set.begin(), set.end());
  }
  return count;
}

// Random data and random sets, many sharing prefixes, some repeated, one empty: both ways give
// the plain count of every set, whichever order the sets come in.
TEST(CountItemSets, BothWaysGiveThePlainCount) {
  std::mt19937 random(7);
  constexpr std::uint32_t kItems = 40;
  std::vector<std::vector<std::uint32_t>> rows;
  for (int t = 0; t < 3000; ++t) {
    std::vector<std::uint32_t> row;
    for (std::uint32_t id = 0; id < kItems; ++id) {
      // Low ids are frequent, so that long sets still occur.
      if (random() % 100 < 70 - id) row.push_back(id);
    }
    rows.push_back(row);
  }
  const Transactions data = MakeTransactions(std::vector<std::string>(kItems, "i"), rows);
  ItemSets sets;
  sets.Add({});
  for (int s = 0; s < 6000; ++s) {
    std::vector<std::uint32_t> set;
    for (std::uint32_t id = 0; id < kItems; ++id) {
      if (random() % 100 < 12) set.push_back(id);
    }
    sets.Add(set);
  }
  sets.Add(sets[5]);
  sets.Add(std::vector<std::uint32_t>{kItems + 3});  // an id the data never uses
  for (const CountingMethod method : {CountingMethod::Bitmaps, CountingMethod::PrefixTree}) {
    const std::vector<std::int64_t> counts = CountItemSets(sets, data, method);
    ASSERT_EQ(counts.size(), sets.size());
    for (std::size_t s = 0; s < sets.size(); ++s) {
      ASSERT_EQ(counts[s], PlainCount(data, sets[s])) << "set " << s;
    }
  }
}

// n1x, n11 and nx1 per rule; an item the data lacks counts 0 and is named with its rules; the
// miner's quoted value meets the data's item through the name function.
TEST(CountRules, CountsEachRuleAndNamesMissingItems) {
  const auto parsed = ParseRuleLog(
      "1. a=1 2 ==> b=2 1    <conf:(0.5)>\n"
      "2. b=2 3 ==> a=1 1    <conf:(0.33)>\n"
      "3. c='(x y]' 2 ==> a=1 2    <conf:(1)>\n"
      "4. a=1 z=9 1 ==> b=2 1    <conf:(1)>\n");
  const Transactions data =
      MakeTransactions({"a=1", "b=2", "c=(x y]"}, {{0, 1}, {0, 2}, {1}, {1, 2}, {0, 2}, {0}});
  const auto unquote = [](std::string_view name) { return DataItemName(name); };
  const RuleCounts counts = CountRules(parsed.table, data, unquote);
  EXPECT_EQ(counts.dataset_size, 6);
  EXPECT_EQ(counts.premise_count, (std::vector<std::int64_t>{4, 3, 3, 0}));
  EXPECT_EQ(counts.count, (std::vector<std::int64_t>{1, 1, 2, 0}));
  EXPECT_EQ(counts.consequence_count, (std::vector<std::int64_t>{3, 4, 4, 3}));
  ASSERT_EQ(counts.missing.size(), 1U);
  EXPECT_EQ(counts.missing[0].name, "z=9");
  EXPECT_EQ(counts.missing[0].rules, 1);
  EXPECT_EQ(counts.items_found, 3U);
  // Rules 1 (2 not 4), 3 (2 not 3) and 4 (1 not 0) state other counts.
  EXPECT_EQ(RulesDifferingFrom(parsed.table, counts), 3U);
  EXPECT_EQ(CountRules(parsed.table, data).items_found, 2U);  // without unquoting: c is missing
}

// The rules' item sets, found once, counted in two files that number the items otherwise; two
// rule items that are one data item make one set, and an item only the first file holds counts
// 0 in the second.
TEST(CountRules, SetsFoundOnceCountInEachFile) {
  const auto parsed = ParseRuleLog(
      "1. a=1 b=2 2 ==> c=3 1    <conf:(0.5)>\n"
      "2. b=2 a='1' 2 ==> c=3 1    <conf:(0.5)>\n"
      "3. d=4 1 ==> b=2 1    <conf:(1)>\n");
  const RuleItemSets sets = FindRuleItemSets(parsed.table);
  const Transactions first =
      MakeTransactions({"a=1", "b=2", "c=3", "d=4"}, {{0, 1}, {0, 1, 2}, {1, 3}, {0}});
  const Transactions second = MakeTransactions({"c=3", "b=2", "a=1"}, {{2, 1, 0}, {1, 0}, {2}});
  const auto unquote = [](std::string_view name) { return DataItemName(name); };
  const RuleCounts in_first = CountRules(parsed.table, sets, first, unquote);
  EXPECT_EQ(in_first.premise_count, (std::vector<std::int64_t>{2, 2, 1}));
  EXPECT_EQ(in_first.count, (std::vector<std::int64_t>{1, 1, 1}));
  EXPECT_EQ(in_first.consequence_count, (std::vector<std::int64_t>{1, 1, 3}));
  EXPECT_TRUE(in_first.missing.empty());
  const RuleCounts in_second = CountRules(parsed.table, sets, second, unquote);
  EXPECT_EQ(in_second.premise_count, (std::vector<std::int64_t>{1, 1, 0}));
  EXPECT_EQ(in_second.count, (std::vector<std::int64_t>{1, 1, 0}));
  EXPECT_EQ(in_second.consequence_count, (std::vector<std::int64_t>{2, 2, 2}));
  ASSERT_EQ(in_second.missing.size(), 1U);
  EXPECT_EQ(in_second.missing[0].name, "d=4");
}

// Counted again, every measure follows from the data's counts: conv without the miner's
// smoothing (inf without counterexamples), nx1 from the data.
TEST(CountRules, ReplacedCountsDriveEveryMeasure) {
  auto parsed = ParseRuleLog(
      "1. a 2 ==> b 1    <conf:(0.9)> lift:(9) lev:(0.1) [1] conv:(9)\n"
      "2. c 3 ==> a 3    <conf:(0.9)> lift:(9) lev:(0.1) [1] conv:(9)\n");
  const Transactions data = MakeTransactions({"a", "b", "c"}, {{0, 1}, {0, 2}, {1}, {0, 1}, {}});
  ReplaceCounts(parsed.table, CountRules(parsed.table, data));
  const RuleTable& table = parsed.table;
  EXPECT_EQ(table.dataset_size, 5);
  EXPECT_EQ(table.dataset_size_from, SizeFrom::Data);
  const RuleMeasures measures(table, Adjust::Bh);
  EXPECT_EQ(measures.ConsequenceCountFrom(0), CountFrom::Data);
  EXPECT_DOUBLE_EQ(measures.Value(0, CountMeasure::Conf), 2.0 / 3);
  EXPECT_DOUBLE_EQ(measures.Value(0, CountMeasure::Lift), 2.0 * 5 / (3 * 3));
  EXPECT_DOUBLE_EQ(measures.Value(0, CountMeasure::Lev), 2.0 / 5 - 9.0 / 25);
  EXPECT_DOUBLE_EQ(measures.Value(0, CountMeasure::Conv), 3.0 * 2 / (5 * 1));
  EXPECT_EQ(measures.Value(1, CountMeasure::Conv), 3 * 2 / 0.0);  // n10 = 0
  EXPECT_FALSE(table.LevCount(0));
  EXPECT_DOUBLE_EQ(*table.Support(0, table.dataset_size), 2.0 / 5);
  EXPECT_DOUBLE_EQ(*KeyValue(table, 1, Key::Conf, table.dataset_size, &measures), 1.0);
}

struct MinedFile {
  const char* rules;
  const char* data;
  std::optional<std::int64_t> given_size;  ///< for a file that does not state N
  double support_precision;                ///< how the file rounds its supports
  /// False where the table's counts are worked back from supports rounded to a few digits.
  bool exact_counts = true;
};

class RecountMinedFiles : public testing::TestWithParam<MinedFile> {};

// Each rule file counted in the data it was mined from gives back every count and support it
// states, and no rule differs.
TEST_P(RecountMinedFiles, GiveBackWhatTheFileStates) {
  const MinedFile& mined = GetParam();
  ReadOptions options;
  options.dataset_size = mined.given_size;
  auto read = ReadRuleFile(ReadFixture(mined.rules), options);
  ASSERT_TRUE(std::holds_alternative<RuleFile>(read));
  const RuleTable& table = std::get<RuleFile>(read).table;
  ASSERT_FALSE(table.empty());
  const DataFile data = ReadDataFile(ReadFixture(mined.data), {});
  const RuleCounts counts = CountRules(table, data.transactions, DataItemName);
  EXPECT_TRUE(counts.missing.empty()) << counts.missing[0].name;
  const auto n = static_cast<double>(counts.dataset_size);
  if (table.dataset_size) {
    EXPECT_EQ(counts.dataset_size, *table.dataset_size);
  }
  const RuleMeasures stated(table, Adjust::None);
  for (Row row = 0; row < table.size(); ++row) {
    SCOPED_TRACE("rule " + std::to_string(table.rule_number[row]));
    if (const auto premise = table.PremiseCount(row); premise && mined.exact_counts) {
      EXPECT_EQ(counts.premise_count[row], *premise);
    }
    if (const auto count = table.Count(row); count && mined.exact_counts) {
      EXPECT_EQ(counts.count[row], *count);
    }
    if (const auto nx1 = stated.CountsOf(row).nx1; nx1 && mined.exact_counts) {
      EXPECT_EQ(counts.consequence_count[row], *nx1);
    }
    const double tolerance = mined.support_precision;
    if (const auto support = table.Support(row, table.dataset_size)) {
      EXPECT_NEAR(static_cast<double>(counts.count[row]) / n, *support, tolerance);
    }
    if (const auto coverage = table.Coverage(row, table.dataset_size)) {
      EXPECT_NEAR(static_cast<double>(counts.premise_count[row]) / n, *coverage, tolerance);
    }
    if (!table.stated_consequence_support.empty()) {
      EXPECT_NEAR(static_cast<double>(counts.consequence_count[row]) / n,
                  table.stated_consequence_support[row], tolerance);
    }
  }
  EXPECT_EQ(RulesDifferingFrom(table, counts), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    RealFiles, RecountMinedFiles,
    testing::Values(
        MinedFile{"weather_nominal_conf_10.rules", "data/weather_nominal.table.csv", std::nullopt,
                  1e-12},
        MinedFile{"iris_disc3_conv_200.rules", "data/iris_disc3.table.csv", std::nullopt, 1e-12},
        MinedFile{"formats/arules_income_space.txt", "transactions/income.spmf.txt", std::nullopt,
                  1e-12},
        MinedFile{"formats/arules_mushroom.csv", "transactions/mushroom_rule_items.spmf.txt",
                  std::nullopt, 1e-12},
        MinedFile{"formats/mlxtend_income.csv", "transactions/income.spmf.txt", 6876, 1e-12},
        MinedFile{"formats/mlxtend_income.json", "transactions/income.spmf.txt", 6876, 1e-9},
        MinedFile{"formats/spmf_income.txt", "transactions/income.spmf.txt", 6876, 1e-12},
        MinedFile{"formats/spark_income.jsonl", "transactions/income.spmf.txt", 6876, 1e-12},
        MinedFile{"formats/efficient_apriori_income.txt", "transactions/income.spmf.txt", 6876,
                  0.5e-3 + 1e-12, false}),
    [](const testing::TestParamInfo<MinedFile>& info) {
      return test_support::CaseName(info.index, info.param.rules);
    });

/// The transactions [begin, end) of data.
Transactions Slice(const Transactions& data, std::size_t begin, std::size_t end) {
  Transactions part;
  part.item_names = data.item_names;
  for (std::size_t t = begin; t < end; ++t) {
    part.items.insert(part.items.end(), data.items.begin() + data.offsets[t],
                      data.items.begin() + data.offsets[t + 1]);
    part.offsets.push_back(static_cast<std::uint32_t>(part.items.size()));
  }
  return part;
}

// Income in two halves: the rules counted in the second are its Fisher tests, adjusted over
// every rule; the two halves' counts add up to the whole's.
TEST(Holdout, IncomeHalvesAddUpAndTestOnTheSecond) {
  auto read = ReadRuleFile(ReadFixture("formats/arules_income_space.txt"));
  RuleTable& table = std::get<RuleFile>(read).table;
  const DataFile data = ReadDataFile(ReadFixture("transactions/income.spmf.txt"), {});
  const std::size_t half = data.transactions.size() / 2;
  const Transactions first = Slice(data.transactions, 0, half);
  const Transactions second = Slice(data.transactions, half, data.transactions.size());
  const RuleCounts mined = CountRules(table, first, DataItemName);
  const RuleCounts held_out = CountRules(table, second, DataItemName);
  for (Row row = 0; row < table.size(); ++row) {
    ASSERT_EQ(mined.count[row] + held_out.count[row], *table.Count(row));
  }
  ReplaceCounts(table, mined);
  SetHoldout(table, held_out, Adjust::Holm);
  ASSERT_TRUE(table.holdout);
  const HoldoutCounts& holdout = *table.holdout;
  EXPECT_EQ(holdout.dataset_size, static_cast<std::int64_t>(second.size()));
  std::vector<double> p(table.size());
  for (Row row = 0; row < table.size(); ++row) {
    p[row] = FisherUpperP(holdout.count[row], holdout.premise_count[row],
                          holdout.consequence_count[row], holdout.dataset_size);
    EXPECT_NEAR(holdout.fisher_p[row], p[row], 1e-9 * p[row] + 1e-300);
    EXPECT_DOUBLE_EQ(*KeyValue(table, row, Key::HoldoutConf),
                     static_cast<double>(holdout.count[row]) / holdout.premise_count[row]);
  }
  const std::vector<double> adjusted = AdjustPValues(holdout.fisher_p, Adjust::Holm);
  EXPECT_EQ(holdout.fisher_p_adjusted, adjusted);
  // Rules with an empty premise or consequence have a p-value of 1: some, not all, pass.
  RuleQuery query;
  query.filter.max.push_back({Key::HoldoutFisherPAdjusted, 0.01});
  const auto kept = RunQuery(table, query);
  EXPECT_GT(kept.size(), 0U);
  EXPECT_LT(kept.size(), table.size());
}

}  // namespace
}  // namespace quorvel::rules
