#include "fisher_two_sided.h"

#include <algorithm>
#include <cmath>

namespace quorvel::rules {

namespace {

/// The hypergeometric law of the top-left cell of a 2×2 table with fixed margins: row totals
/// n1 and n2, first column total k. Probabilities are computed in log space, so the counts of
/// a large dataset neither overflow nor underflow.
class Hypergeometric {
 public:
  Hypergeometric(double n1, double n2, double k) : n1_(n1), n2_(n2), k_(k) {
    lo_ = std::max(0.0, k - n2);
    hi_ = std::min(n1, k);
    log_norm_ = std::lgamma(n1 + 1) + std::lgamma(n2 + 1) + std::lgamma(k + 1) +
                std::lgamma(n1 + n2 - k + 1) - std::lgamma(n1 + n2 + 1);
    // P(x + 1) >= P(x) exactly while x + 1 <= (n1 + 1)(k + 1) / (n1 + n2 + 2).
    const long double mode =
        std::floor((static_cast<long double>(n1) + 1) * (static_cast<long double>(k) + 1) /
                   (static_cast<long double>(n1) + n2 + 2));
    mode_ = std::clamp(static_cast<double>(mode), lo_, hi_);
  }

  double lo() const { return lo_; }
  double hi() const { return hi_; }
  double mode() const { return mode_; }

  /// log P(x) without the constant that every x shares.
  double LogShape(double x) const {
    return -(std::lgamma(x + 1) + std::lgamma(n1_ - x + 1) + std::lgamma(k_ - x + 1) +
             std::lgamma(n2_ - k_ + x + 1));
  }
  double LogProbability(double x) const { return LogShape(x) + log_norm_; }

  /// P(x - 1) / P(x) and P(x + 1) / P(x).
  double RatioDown(double x) const { return x * (n2_ - k_ + x) / ((n1_ - x + 1) * (k_ - x + 1)); }
  double RatioUp(double x) const { return (n1_ - x) * (k_ - x) / ((x + 1) * (n2_ - k_ + x + 1)); }

 private:
  double n1_, n2_, k_;
  double lo_ = 0, hi_ = 0, mode_ = 0, log_norm_ = 0;
};

/// Terms below this share of a tail's sum no longer change it in double precision.
constexpr double kNegligible = 1e-17;

/// P(from) + P(from - 1) + ... down to the support's low end, or the terms are negligible.
double LowerTail(const Hypergeometric& law, double from) {
  double term = 1;
  double sum = 0;
  for (double x = from; x >= law.lo(); --x) {
    sum += term;
    term *= law.RatioDown(x);
    if (term < kNegligible * sum) break;
  }
  return sum * std::exp(law.LogProbability(from));
}

double UpperTail(const Hypergeometric& law, double from) {
  double term = 1;
  double sum = 0;
  for (double x = from; x <= law.hi(); ++x) {
    sum += term;
    term *= law.RatioUp(x);
    if (term < kNegligible * sum) break;
  }
  return sum * std::exp(law.LogProbability(from));
}

/// The first x in [first, last] for which in(x) holds, where in is false then true over the
/// range; last + 1 when it never holds.
template <typename Predicate>
double FirstWhere(double first, double last, Predicate in) {
  double lo = first;
  double hi = last + 1;
  while (lo < hi) {
    const double mid = std::floor(lo + (hi - lo) / 2);
    if (in(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

}  // namespace

std::optional<double> FisherTwoSidedP(std::int64_t a, std::int64_t b, std::int64_t c,
                                      std::int64_t d) {
  if (a < 0 || b < 0 || c < 0 || d < 0) return std::nullopt;
  const auto n1 = static_cast<double>(a) + static_cast<double>(b);
  const auto n2 = static_cast<double>(c) + static_cast<double>(d);
  const auto k = static_cast<double>(a) + static_cast<double>(c);
  const Hypergeometric law(n1, n2, k);
  const auto observed = static_cast<double>(a);
  // A table counts when P(x) <= P(observed) * (1 + 1e-7). The law rises up to its mode and
  // falls after it, so the tables that count form a lower and an upper tail.
  const double limit = law.LogShape(observed) + std::log1p(1e-7);
  const auto counts = [&](double x) { return law.LogShape(x) <= limit; };
  if (counts(law.mode())) return 1.0;
  const double mode = law.mode();
  // The last x up to the mode that counts, and the first x after it.
  const double lower_end = FirstWhere(law.lo(), mode, [&](double x) { return !counts(x); }) - 1;
  const double upper_start = FirstWhere(mode + 1, law.hi(), counts);
  double p = 0;
  if (lower_end >= law.lo()) p += LowerTail(law, lower_end);
  if (upper_start <= law.hi()) p += UpperTail(law, upper_start);
  return std::min(p, 1.0);
}

}  // namespace quorvel::rules
