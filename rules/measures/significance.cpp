#include "significance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <limits>
#include <numeric>
#include <utility>

#include "enum_names.h"

namespace quorvel::rules {

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
/// A tail stops once a term adds less than this part of the sum.
constexpr long double kNegligible = 1e-17L;

constexpr std::array<std::string_view, 4> kAdjustNames{"none", "bonferroni", "holm", "bh"};

/// True when the counts form a 2x2 table: every cell and margin in [0, n].
bool IsTable(std::int64_t n11, std::int64_t n1x, std::int64_t nx1, std::int64_t n) {
  return n >= 0 && n1x >= 0 && nx1 >= 0 && n11 >= 0 && n1x <= n && nx1 <= n && n11 <= n1x &&
         n11 <= nx1 && n - n1x - nx1 + n11 >= 0;
}

/// log k!, from lgamma.
long double LogFactorial(std::int64_t k) {
  return std::lgamma(static_cast<long double>(k) + 1);
}

/// log P(X = k) with log_factorial(k) = log k!.
template <typename LogFactorialOf>
long double LogTerm(std::int64_t k, std::int64_t n1x, std::int64_t nx1, std::int64_t n,
                    const LogFactorialOf& log_factorial) {
  const auto log_choose = [&](std::int64_t a, std::int64_t b) {
    return log_factorial(a) - log_factorial(b) - log_factorial(a - b);
  };
  return log_choose(nx1, k) + log_choose(n - nx1, n1x - k) - log_choose(n, n1x);
}

/// Sum of the terms of X's distribution from k = first on, stepping by +1 (up) or -1 (down)
/// while the terms shrink, as multiples of the first term (which is 1).
long double TailInUnits(std::int64_t first, std::int64_t last, bool up, std::int64_t n1x,
                        std::int64_t nx1, std::int64_t n) {
  long double term = 1;
  long double sum = 1;
  const auto mark = static_cast<long double>(nx1);
  const auto drawn = static_cast<long double>(n1x);
  const auto rest = static_cast<long double>(n - nx1 - n1x);
  for (std::int64_t k = first; up ? k < last : k > last; up ? ++k : --k) {
    const auto x = static_cast<long double>(k);
    // P(X = k + 1) / P(X = k) = (nx1 - k)(n1x - k) / ((k + 1)(n - nx1 - n1x + k + 1)).
    const long double ratio = up ? (mark - x) * (drawn - x) / ((x + 1) * (rest + x + 1))
                                 : x * (rest + x) / ((mark - x + 1) * (drawn - x + 1));
    term *= ratio;
    sum += term;
    if (term < kNegligible * sum) break;
  }
  return sum;
}

}  // namespace

long double LogHypergeometric(std::int64_t k, std::int64_t n1x, std::int64_t nx1, std::int64_t n) {
  if (n1x < 0 || nx1 < 0 || n1x > n || nx1 > n) return kNan;
  const std::int64_t lowest = std::max<std::int64_t>(0, n1x + nx1 - n);
  const std::int64_t highest = std::min(n1x, nx1);
  if (k < lowest || k > highest) return -std::numeric_limits<long double>::infinity();
  return LogTerm(k, n1x, nx1, n, LogFactorial);
}

namespace {

template <typename LogFactorialOf>
double UpperTail(std::int64_t n11, std::int64_t n1x, std::int64_t nx1, std::int64_t n,
                 const LogFactorialOf& log_factorial) {
  if (!IsTable(n11, n1x, nx1, n)) return kNan;
  const std::int64_t lowest = std::max<std::int64_t>(0, n1x + nx1 - n);
  const std::int64_t highest = std::min(n1x, nx1);
  if (n11 <= lowest) return 1;
  // The mode of X; from it outwards the terms only shrink.
  const auto mode = static_cast<std::int64_t>(
      std::floor((static_cast<long double>(n1x) + 1) * (static_cast<long double>(nx1) + 1) /
                 (static_cast<long double>(n) + 2)));
  if (n11 > mode) {
    const long double log_first = LogTerm(n11, n1x, nx1, n, log_factorial);
    const long double units = TailInUnits(n11, highest, true, n1x, nx1, n);
    return static_cast<double>(std::exp(log_first + std::log(units)));
  }
  // The upper tail holds the mode and so is at least about a half: 1 - the lower tail loses
  // nothing that matters to a relative 1e-9.
  const long double log_first = LogTerm(n11 - 1, n1x, nx1, n, log_factorial);
  const long double units = TailInUnits(n11 - 1, lowest, false, n1x, nx1, n);
  const long double lower = std::exp(log_first + std::log(units));
  return static_cast<double>(std::clamp(1 - lower, 0.0L, 1.0L));
}

}  // namespace

double FisherUpperP(std::int64_t n11, std::int64_t n1x, std::int64_t nx1, std::int64_t n) {
  return UpperTail(n11, n1x, nx1, n, LogFactorial);
}

FisherTest::FisherTest(std::int64_t n) : n_(n) {
  if (n < 0 || n > kMaxTable) return;
  log_factorial_.resize(static_cast<std::size_t>(n) + 1);
  for (std::int64_t k = 0; k <= n; ++k) log_factorial_[k] = LogFactorial(k);
}

double FisherTest::UpperP(std::int64_t n11, std::int64_t n1x, std::int64_t nx1) const {
  if (log_factorial_.empty()) return FisherUpperP(n11, n1x, nx1, n_);
  return UpperTail(n11, n1x, nx1, n_,
                   [this](std::int64_t k) { return log_factorial_[static_cast<std::size_t>(k)]; });
}

double ChiSquared(std::int64_t n11, std::int64_t n1x, std::int64_t nx1, std::int64_t n) {
  if (!IsTable(n11, n1x, nx1, n)) return kNan;
  const auto a = static_cast<long double>(n11);
  const auto b = static_cast<long double>(n1x - n11);
  const auto c = static_cast<long double>(nx1 - n11);
  const auto d = static_cast<long double>(n - n1x - nx1 + n11);
  const long double margins = static_cast<long double>(n1x) * static_cast<long double>(n - n1x) *
                              static_cast<long double>(nx1) * static_cast<long double>(n - nx1);
  if (margins == 0) return kNan;  // a zero margin: every term of the sum is 0/0
  const long double determinant = a * d - b * c;
  return static_cast<double>(static_cast<long double>(n) * determinant * determinant / margins);
}

double ChiSquaredP(double chi_squared) {
  if (std::isnan(chi_squared)) return kNan;
  return std::erfc(std::sqrt(chi_squared / 2));
}

std::string_view AdjustName(Adjust method) {
  return kAdjustNames[static_cast<std::size_t>(method)];
}

std::optional<Adjust> AdjustFromName(std::string_view name) {
  return EnumFromName<Adjust>(kAdjustNames, name);
}

namespace {

/// Sorts a large vector as two halves at once and merges them. Every (p, index) pair is
/// distinct, so the order is the one a single sort gives.
void SortInTwoHalves(std::vector<std::pair<double, std::uint32_t>>& order) {
  constexpr std::size_t kTwoHalvesFrom = std::size_t{1} << 16;
  if (order.size() < kTwoHalvesFrom) {
    std::sort(order.begin(), order.end());
    return;
  }
  const auto middle = order.begin() + static_cast<std::ptrdiff_t>(order.size() / 2);
  std::future<void> first =
      std::async(std::launch::async, [&] { std::sort(order.begin(), middle); });
  std::sort(middle, order.end());
  first.get();
  std::inplace_merge(order.begin(), middle, order.end());
}

}  // namespace

std::vector<double> AdjustPValues(std::span<const double> p, Adjust method) {
  std::vector<double> adjusted(p.begin(), p.end());
  if (method == Adjust::None) return adjusted;
  // (p, index) pairs sort without reading p through the index, and ties keep index order.
  std::vector<std::pair<double, std::uint32_t>> order;
  order.reserve(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (!std::isnan(p[i])) order.emplace_back(p[i], static_cast<std::uint32_t>(i));
  }
  const auto m = static_cast<double>(order.size());
  if (method == Adjust::Bonferroni) {
    for (const auto& [value, i] : order) adjusted[i] = std::min(1.0, value * m);
    return adjusted;
  }
  SortInTwoHalves(order);
  if (method == Adjust::Holm) {
    double running = 0;
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
      const auto& [value, i] = order[rank];
      running = std::max(running, std::min(1.0, value * (m - static_cast<double>(rank))));
      adjusted[i] = running;
    }
    return adjusted;
  }
  double running = 1;
  for (std::size_t rank = order.size(); rank-- > 0;) {
    const auto& [value, i] = order[rank];
    // m / rank is at least 1 once rounded, so the product never rounds below the p-value.
    running = std::min(running, value * (m / static_cast<double>(rank + 1)));
    adjusted[i] = running;
  }
  return adjusted;
}

}  // namespace quorvel::rules
