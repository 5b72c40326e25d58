#pragma once

// Significance of a rule P ==> C from the 2x2 table of its counts:
//
//   n11 = count(P and C)   n1x = count(P)   nx1 = count(C)   n = the dataset size N
//
// X, the number of rows holding C among the n1x rows holding P, is hypergeometric when P and C
// are independent: N rows, nx1 of them marked, n1x drawn. The tests below ask how surprising the
// rule's n11 is under that model. Every function takes the integer counts and returns NaN when
// they cannot form a table (a negative cell, a margin above N); NaN is also what the p-value
// adjustment reads as "no p-value".

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quorvel::rules {

/// log P(X = k) for X hypergeometric (n rows, nx1 marked, n1x drawn); -inf when k is outside
/// the support. In long double so that sums of terms keep a relative 1e-9 for N in the
/// millions.
long double LogHypergeometric(std::int64_t k, std::int64_t n1x, std::int64_t nx1, std::int64_t n);

/// One-sided Fisher exact test for a positive association: P(X >= n11). The tail is summed
/// from its largest term outwards, in units of that term, and stops once a term falls below
/// 1e-17 of the sum; exact to a relative 1e-9 down to 1e-300, 0 only below the double range.
double FisherUpperP(std::int64_t n11, std::int64_t n1x, std::int64_t nx1, std::int64_t n);

/// FisherUpperP for many tables of one dataset size n: the same values, with log k! for every
/// k <= n looked up in a table made once (up to kMaxTable; above, computed as FisherUpperP does).
class FisherTest {
 public:
  static constexpr std::int64_t kMaxTable = std::int64_t{1} << 21;

  explicit FisherTest(std::int64_t n);
  double UpperP(std::int64_t n11, std::int64_t n1x, std::int64_t nx1) const;

 private:
  std::int64_t n_;
  std::vector<long double> log_factorial_;
};

/// Pearson's chi-squared of the 2x2 table without continuity correction:
/// N (n11 n00 - n10 n01)^2 / (n1x n0x nx1 nx0). NaN when a margin is zero (0/0).
double ChiSquared(std::int64_t n11, std::int64_t n1x, std::int64_t nx1, std::int64_t n);

/// The upper tail of chi-squared with one degree of freedom: erfc(sqrt(chi_squared / 2)).
double ChiSquaredP(double chi_squared);

/// How a family of p-values is corrected for being tested together.
enum class Adjust : std::uint8_t {
  None,        ///< the p-values as they are
  Bonferroni,  ///< min(1, m p)
  Holm,        ///< step-down: the i-th smallest times (m - i + 1), kept non-decreasing
  Bh,          ///< Benjamini-Hochberg: the i-th smallest times m / i, kept non-increasing from
               ///< the top (controls the false discovery rate)
};
std::string_view AdjustName(Adjust method);  ///< "none", "bonferroni", "holm", "bh"
std::optional<Adjust> AdjustFromName(std::string_view name);

/// p adjusted by method over its m present (non-NaN) values, in p's order; NaN stays NaN and is
/// not counted in m. Ties get equal adjusted values.
std::vector<double> AdjustPValues(std::span<const double> p, Adjust method);

}  // namespace quorvel::rules
