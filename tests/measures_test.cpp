// Every measure of the registry against its textbook form over the four cells, on tables with
// zero cells and full margins; inf and "no value" where a division by zero gives them.

#include "measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "significance.h"

namespace quorvel::rules {
namespace {

constexpr long double kInf = std::numeric_limits<long double>::infinity();
// NaN is unequal to itself, so expectations of no value are tested with isnan, not with ==.
const long double kNone = std::numeric_limits<long double>::quiet_NaN();

/// x / y in long double: a non-zero number over zero is infinite, 0/0 no value.
long double Over(long double x, long double y) {
  // NaN has to be caught first: over zero it would fail both tests on the next line and come out
  // as minus infinity.
  if (std::isnan(x) || std::isnan(y)) return kNone;
  if (y == 0) return x == 0 ? kNone : (x > 0 ? kInf : -kInf);
  return x / y;
}

/// The textbook forms, over the cells a = n11, b = n10, c = n01, d = n00.
std::map<std::string, long double> Textbook(long double a, long double b, long double c,
                                            long double d) {
  const long double n = a + b + c + d;
  const long double p_c = Over(a + c, n);  // P(C)
  const long double conf = Over(a, a + b);
  const long double observed_agree = Over(a + d, n);
  const long double expected_agree = Over((a + b) * (a + c) + (c + d) * (b + d), n * n);
  std::map<std::string, long double> m;
  m["conf"] = conf;
  m["lift"] = Over(conf, p_c);
  m["lev"] = Over(a, n) - Over(a + b, n) * p_c;
  m["conv"] = Over(1 - p_c, 1 - conf);
  m["consequence_count"] = a + c;
  m["added_value"] = conf - p_c;
  m["certainty"] = Over(conf - p_c, 1 - p_c);
  long double chi = 0;
  const long double cells[2][2] = {{a, b}, {c, d}};
  const long double rows[2] = {a + b, c + d};
  const long double cols[2] = {a + c, b + d};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      const long double e = rows[i] * cols[j] / n;
      chi += Over((cells[i][j] - e) * (cells[i][j] - e), e);
    }
  }
  m["chi_squared"] = chi;
  m["chi_squared_p"] = std::isnan(chi) ? kNone : std::erfc(std::sqrt(chi / 2));
  // 1 - agreement over 1 - expected agreement, times agreement over expected agreement.
  m["collective_strength"] =
      Over(observed_agree, expected_agree) * Over(1 - expected_agree, 1 - observed_agree);
  m["cosine"] = Over(a, std::sqrt((a + b) * (a + c)));
  m["counterexample"] = Over(a - b, a);
  m["doc"] = conf - Over(c, c + d);
  m["imbalance"] = Over(std::abs(b - c), a + b + c);
  m["jaccard"] = Over(a, a + b + c);
  m["kappa"] = Over(observed_agree - expected_agree, 1 - expected_agree);
  m["kulczynski"] = (conf + Over(a, a + c)) / 2;
  m["laplace"] = (a + 1) / (a + b + 2);
  m["max_conf"] =
      std::isnan(Over(a, a + c)) || std::isnan(conf) ? kNone : std::max(conf, Over(a, a + c));
  m["odds_ratio"] = Over(a * d, b * c);
  m["phi"] = Over(a * d - b * c, std::sqrt((a + b) * (c + d) * (a + c) * (b + d)));
  m["relative_risk"] = Over(conf, Over(c, c + d));
  m["yule_q"] = Over(a * d - b * c, a * d + b * c);
  m["yule_y"] = Over(std::sqrt(a * d) - std::sqrt(b * c), std::sqrt(a * d) + std::sqrt(b * c));
  return m;
}

struct Table {
  const char* name;
  std::int64_t n11, n1x, nx1, n;
};

void ExpectMeasure(const std::string& where, double value, long double expected) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(value)) << where << " = " << value;
  } else if (std::isinf(expected)) {
    EXPECT_EQ(value, static_cast<double>(expected)) << where;
  } else {
    EXPECT_NEAR(value, static_cast<double>(expected),
                1e-12 * std::max<double>(1, std::abs(static_cast<double>(expected))))
        << where;
  }
}

TEST(Measures, EveryMeasureEqualsItsTextbookForm) {
  const std::vector<Table> tables{
      {"plain", 30, 40, 50, 100},
      {"no_rule_rows", 0, 10, 20, 50},               // n11 = 0
      {"no_counterexample", 10, 10, 30, 100},        // n11 = n1x: n10 = 0
      {"consequence_everywhere", 50, 50, 100, 100},  // nx1 = N
      {"empty_premise", 40, 100, 40, 100},           // N = n1x
      {"all_equal", 5, 5, 5, 5},
      {"no_premise_rows", 0, 0, 7, 10},
      {"big", 400000000, 500000000, 600000000, 1000000000},  // products beyond 2^53
  };
  for (const Table& t : tables) {
    const CellCounts counts{t.n11, t.n1x, t.nx1, t.n};
    const auto expected =
        Textbook(t.n11, t.n1x - t.n11, t.nx1 - t.n11, t.n - t.n1x - t.nx1 + t.n11);
    for (const MeasureInfo& info : CountMeasures()) {
      const std::string where = std::string(t.name) + " " + std::string(info.name);
      const double value = ComputeMeasure(info.measure, counts);
      if (info.measure == CountMeasure::FisherP) {
        EXPECT_EQ(value, FisherUpperP(t.n11, t.n1x, t.nx1, t.n)) << where;
      } else if (!info.compute) {
        EXPECT_TRUE(std::isnan(value)) << where;
      } else {
        ASSERT_TRUE(expected.count(std::string(info.name))) << where;
        ExpectMeasure(where, value, expected.at(std::string(info.name)));
      }
    }
  }
}

TEST(Measures, ByHand) {
  const CellCounts c{30, 40, 50, 100};  // cells 30, 10, 20, 40
  const auto value = [&](CountMeasure m) { return ComputeMeasure(m, c); };
  EXPECT_DOUBLE_EQ(value(CountMeasure::Lift), 1.5);
  EXPECT_DOUBLE_EQ(value(CountMeasure::Lev), 0.1);
  EXPECT_DOUBLE_EQ(value(CountMeasure::OddsRatio), 6);
  EXPECT_DOUBLE_EQ(value(CountMeasure::Kappa), 0.4);
  EXPECT_DOUBLE_EQ(value(CountMeasure::ChiSquared), 50.0 / 3);
  EXPECT_DOUBLE_EQ(value(CountMeasure::CollectiveStrength), 7.0 / 3);
  EXPECT_DOUBLE_EQ(value(CountMeasure::Certainty), 0.5);
  EXPECT_DOUBLE_EQ(value(CountMeasure::RelativeRisk), 2.25);
  // n10 = 0: conviction and the odds ratio are infinite; with n01 = 0 as well, 0/0.
  EXPECT_EQ(ComputeMeasure(CountMeasure::Conv, {10, 10, 30, 100}), INFINITY);
  EXPECT_EQ(ComputeMeasure(CountMeasure::OddsRatio, {10, 10, 30, 100}), INFINITY);
  EXPECT_EQ(ComputeMeasure(CountMeasure::OddsRatio, {10, 10, 10, 100}), INFINITY);
  EXPECT_TRUE(std::isnan(ComputeMeasure(CountMeasure::OddsRatio, {10, 10, 10, 10})));
  EXPECT_EQ(ComputeMeasure(CountMeasure::Counterexample, {0, 5, 7, 10}), -INFINITY);
}

TEST(Measures, AbsentCountsGiveNoValueButWhatTheyDoNotNeed) {
  const CellCounts counts{8, 10, std::nullopt, 100};
  EXPECT_DOUBLE_EQ(ComputeMeasure(CountMeasure::Conf, counts), 0.8);
  EXPECT_DOUBLE_EQ(ComputeMeasure(CountMeasure::Laplace, counts), 0.75);
  EXPECT_DOUBLE_EQ(ComputeMeasure(CountMeasure::Counterexample, counts), 0.75);
  for (const CountMeasure m : {CountMeasure::Lift, CountMeasure::Jaccard, CountMeasure::FisherP,
                               CountMeasure::ChiSquaredP, CountMeasure::ConsequenceCount}) {
    EXPECT_TRUE(std::isnan(ComputeMeasure(m, counts))) << InfoOf(m).name;
  }
  // Counts that form no table (N below a margin) have no measure of the table.
  EXPECT_TRUE(std::isnan(ComputeMeasure(CountMeasure::Phi, {8, 10, 20, 15})));
}

TEST(Measures, NamesRoundTripInOutputOrder) {
  const auto added = AddedMeasures();
  ASSERT_EQ(added.size(), 23u);
  EXPECT_EQ(InfoOf(added.front()).name, "consequence_count");
  EXPECT_EQ(InfoOf(added.back()).name, "yule_y");
  for (const MeasureInfo& info : CountMeasures()) {
    EXPECT_EQ(CountMeasureFromName(info.name), info.measure);
  }
  EXPECT_FALSE(CountMeasureFromName("support"));
}

}  // namespace
}  // namespace quorvel::rules
