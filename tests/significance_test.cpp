// The Fisher test, chi-squared and the p-value adjustments, against sums written the plain way.

#include "significance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace quorvel::rules {
namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();

/// log k! for k <= n, summed one logarithm at a time (no lgamma, no recursion on the terms).
std::vector<long double> LogFactorials(std::int64_t n) {
  std::vector<long double> table(static_cast<std::size_t>(n) + 1, 0);
  for (std::int64_t k = 1; k <= n; ++k) {
    table[k] = table[k - 1] + std::log(static_cast<long double>(k));
  }
  return table;
}

/// P(X >= n11): every term of the tail from its factorials, summed in long double.
long double PlainUpperTail(std::int64_t n11, std::int64_t n1x, std::int64_t nx1, std::int64_t n) {
  const auto f = LogFactorials(n);
  long double sum = 0;
  for (std::int64_t k = n11; k <= std::min(n1x, nx1); ++k) {
    if (n1x - k > n - nx1) continue;
    const long double log_term = f[nx1] - f[k] - f[nx1 - k] + f[n - nx1] - f[n1x - k] -
                                 f[n - nx1 - n1x + k] - f[n] + f[n1x] + f[n - n1x];
    sum += std::exp(log_term);
  }
  return sum;
}

struct Table {
  std::int64_t n11, n1x, nx1, n;
};

TEST(FisherTest, SmallTablesByHand) {
  // Fisher's tea tasting: 8 cups, 4 with milk first, 4 guessed.
  EXPECT_NEAR(FisherUpperP(4, 4, 4, 8), 1.0 / 70, 1e-15);
  EXPECT_NEAR(FisherUpperP(3, 4, 4, 8), 17.0 / 70, 1e-15);
  EXPECT_NEAR(FisherUpperP(2, 2, 2, 4), 1.0 / 6, 1e-15);
  EXPECT_EQ(FisherUpperP(0, 4, 4, 8), 1);              // the whole distribution
  EXPECT_EQ(FisherUpperP(2, 5, 5, 8), 1);              // n11 at its lowest possible value
  EXPECT_EQ(FisherUpperP(5, 5, 8, 8), 1);              // C everywhere: nothing to test
  EXPECT_EQ(FisherUpperP(3, 8, 3, 8), 1);              // an empty premise
  EXPECT_TRUE(std::isnan(FisherUpperP(5, 4, 8, 8)));   // n11 above the premise count
  EXPECT_TRUE(std::isnan(FisherUpperP(1, 6, 6, 10)));  // n00 < 0
  EXPECT_TRUE(std::isnan(FisherUpperP(1, 2, 12, 10)));
}

TEST(FisherTest, ExactToARelativeBillionthDownToTheDoubleRange) {
  const std::vector<Table> tables{
      {30, 40, 50, 100},     {9, 10, 500, 1000},    {300, 310, 400, 1000}, {150, 300, 500, 1000},
      {140, 300, 500, 1000}, {160, 300, 500, 1000}, {1, 1, 1, 2000},       {5, 80, 60, 2000},
      {120, 130, 150, 2000}, {260, 300, 300, 2000}, {280, 300, 300, 2000}, {70, 700, 100, 2000},
      {2, 2000, 2, 2000},    {0, 0, 0, 0},
  };
  for (const Table& t : tables) {
    const long double expected = PlainUpperTail(t.n11, t.n1x, t.nx1, t.n);
    const double p = FisherUpperP(t.n11, t.n1x, t.nx1, t.n);
    const std::string name = std::to_string(t.n11) + "/" + std::to_string(t.n1x) + "/" +
                             std::to_string(t.nx1) + "/" + std::to_string(t.n);
    ASSERT_GE(p, 0) << name;
    ASSERT_LE(p, 1) << name;
    if (expected >= 1e-300L) {
      EXPECT_NEAR(p / static_cast<double>(expected), 1, 1e-9) << name << " " << p;
    } else {
      EXPECT_LT(p, 1e-299) << name;
    }
  }
  // Exact rational sums: 3.1018294149051704e-289 is still in range, 4.4e-305 no longer.
  EXPECT_NEAR(FisherUpperP(280, 300, 300, 2000) / 3.1018294149051704e-289, 1, 1e-9);
  EXPECT_LT(FisherUpperP(285, 300, 300, 2000), 1e-300);
  EXPECT_EQ(FisherUpperP(300, 300, 300, 2000), 0);  // 1e-367: below the double range
}

TEST(FisherTest, LongTailsOfAMillionRows) {
  // The tails hold up to half a million terms; the sum stops once they no longer count. The
  // expected values are sums of every term in 40-digit arithmetic.
  struct Case {
    Table table;
    double expected;
  };
  const std::vector<Case> cases{
      {{251000, 500000, 500000, 1000000}, 3.193930214256953680e-05},
      {{252000, 500000, 500000, 1000000}, 6.320664391841360720e-16},
      {{400, 1000, 300000, 1000000}, 1.077865450801025297e-11},
  };
  for (const Case& c : cases) {
    const Table& t = c.table;
    EXPECT_NEAR(FisherUpperP(t.n11, t.n1x, t.nx1, t.n) / c.expected, 1, 1e-9) << t.n11;
  }
  const double half = FisherUpperP(250000, 500000, 500000, 1000000);
  EXPECT_GT(half, 0.5);
  EXPECT_LT(half, 0.51);
  EXPECT_EQ(FisherUpperP(1000, 1000, 300000, 1000000), 0);  // 4e-524
  // The margins leave n00 at 0 for k = 100 million and above.
  EXPECT_NEAR(FisherUpperP(310000000, 500000000, 600000000, 1000000000), 0, 1e-300);
  EXPECT_EQ(FisherUpperP(100000000, 500000000, 600000000, 1000000000), 1);
}

TEST(ChiSquared, SumOfTheFourCells) {
  for (const Table& t :
       std::vector<Table>{{30, 40, 50, 100}, {0, 10, 20, 50}, {7, 7, 8, 9}, {1, 999, 2, 1000}}) {
    const double n = static_cast<double>(t.n);
    const double observed[4] = {double(t.n11), double(t.n1x - t.n11), double(t.nx1 - t.n11),
                                double(t.n - t.n1x - t.nx1 + t.n11)};
    const double rows[2] = {double(t.n1x), double(t.n - t.n1x)};
    const double cols[2] = {double(t.nx1), double(t.n - t.nx1)};
    double sum = 0;
    for (int cell = 0; cell < 4; ++cell) {
      const double e = rows[cell / 2] * cols[cell % 2] / n;
      sum += (observed[cell] - e) * (observed[cell] - e) / e;
    }
    EXPECT_NEAR(ChiSquared(t.n11, t.n1x, t.nx1, t.n), sum, 1e-9 * sum);
  }
  EXPECT_TRUE(std::isnan(ChiSquared(3, 3, 5, 3)));  // a zero margin
  EXPECT_NEAR(ChiSquaredP(3.841458820694124), 0.05, 1e-12);
  EXPECT_EQ(ChiSquaredP(0), 1);
  EXPECT_EQ(ChiSquaredP(INFINITY), 0);
  EXPECT_TRUE(std::isnan(ChiSquaredP(kNan)));
}

TEST(AdjustPValues, EveryMethodSkipsAbsentValues) {
  const std::vector<double> p{0.01, 0.04, kNan, 0.03, 0.005};
  struct Case {
    Adjust method;
    std::vector<double> expected;
  };
  const std::vector<Case> cases{
      {Adjust::None, {0.01, 0.04, kNan, 0.03, 0.005}},
      {Adjust::Bonferroni, {0.04, 0.16, kNan, 0.12, 0.02}},
      {Adjust::Holm, {0.03, 0.06, kNan, 0.06, 0.02}},
      {Adjust::Bh, {0.02, 0.04, kNan, 0.04, 0.02}},
  };
  for (const Case& c : cases) {
    const auto adjusted = AdjustPValues(p, c.method);
    ASSERT_EQ(adjusted.size(), p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (std::isnan(c.expected[i])) {
        EXPECT_TRUE(std::isnan(adjusted[i]));
      } else {
        EXPECT_NEAR(adjusted[i], c.expected[i], 1e-15) << AdjustName(c.method) << " " << i;
      }
    }
    EXPECT_EQ(AdjustFromName(AdjustName(c.method)), c.method);
  }
  // Ties share their value; nothing passes 1.
  EXPECT_EQ(AdjustPValues(std::vector<double>{0.5, 0.5, 0.5}, Adjust::Holm),
            (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(AdjustPValues(std::vector<double>{0.02, 0.02}, Adjust::Bh),
            (std::vector<double>{0.02, 0.02}));
  EXPECT_FALSE(AdjustFromName("BH"));
}

// A family as large as a big log's: many ties and absent values, against the adjustments written
// the plain way over one stable sort.
TEST(AdjustPValues, LargeFamilyMatchesThePlainAdjustment) {
  std::vector<double> p(200'003);
  std::uint32_t state = 12345;
  for (double& value : p) {
    state = state * 1664525u + 1013904223u;
    const std::uint32_t draw = state >> 8;
    value = draw % 17 == 0 ? kNan : static_cast<double>(draw % 5000) / 5000.0;
  }
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (!std::isnan(p[i])) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return p[a] < p[b]; });
  const auto m = static_cast<double>(order.size());
  std::vector<double> holm(p), bh(p);
  double running = 0;
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    running = std::max(running, std::min(1.0, p[order[rank]] * (m - static_cast<double>(rank))));
    holm[order[rank]] = running;
  }
  running = 1;
  for (std::size_t rank = order.size(); rank-- > 0;) {
    running = std::min(running, p[order[rank]] * (m / static_cast<double>(rank + 1)));
    bh[order[rank]] = running;
  }
  for (const auto& [method, expected] :
       {std::pair{Adjust::Holm, holm}, std::pair{Adjust::Bh, bh}}) {
    const auto adjusted = AdjustPValues(p, method);
    ASSERT_EQ(adjusted.size(), p.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const bool same =
          std::isnan(expected[i]) ? std::isnan(adjusted[i]) : adjusted[i] == expected[i];
      differing += same ? 0 : 1;
    }
    EXPECT_EQ(differing, 0u) << AdjustName(method);
  }
}

}  // namespace
}  // namespace quorvel::rules
