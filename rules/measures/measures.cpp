/*
 * Turns a rule's integer counts into interest measures through one registry of function pointers.
 * ComputeMeasure finds a measure's row with InfoOf and calls its function, which mostly gets
 * doubles from CellsOf and divides with Div. Counts that are absent or inconsistent become NaN
 * there and stay NaN through the arithmetic, so the formulas, MaxConf apart, need no checks of
 * their own; the chi-squared and Fisher functions work on the integers instead and ask FormsTable
 * first. The rows have to stand in enum order, because InfoOf indexes by enum value.
 */
#include "measures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "significance.h"

namespace quorvel::rules {

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

/// The cells and margins as doubles, converted before any product (products of counts pass
/// 2^53 long before the counts do). Every field is NaN when the counts do not form a table.
struct Cells {
  double n11, n10, n01, n00, n1x, n0x, nx1, nx0, n;
  bool full;  ///< nx1 and N known: every cell is set
};

// With n11 = 30, n1x = 40, nx1 = 50 and N = 100 the cells are n10 = 10, n01 = 20 and n00 = 100 -
// 40 - 50 + 30 = 40, and the other margins are n0x = 60 and nx0 = 50.
Cells CellsOf(const CellCounts& c) {
  Cells cells{kNan, kNan, kNan, kNan, kNan, kNan, kNan, kNan, kNan, false};
  if (c.n11 < 0 || c.n1x < c.n11) return cells;
  cells.n11 = static_cast<double>(c.n11);
  cells.n1x = static_cast<double>(c.n1x);
  cells.n10 = static_cast<double>(c.n1x - c.n11);
  // n11, n1x and n10 are already set here, so conf, laplace and counterexample still have a value
  // when nx1 or N is missing; a formula that reads another field becomes NaN.
  if (!FormsTable(c)) return cells;
  const std::int64_t nx1 = *c.nx1;
  const std::int64_t n = *c.n;
  cells.nx1 = static_cast<double>(nx1);
  cells.n = static_cast<double>(n);
  cells.n01 = static_cast<double>(nx1 - c.n11);
  cells.n00 = static_cast<double>(n - c.n1x - nx1 + c.n11);
  cells.n0x = static_cast<double>(n - c.n1x);
  cells.nx0 = static_cast<double>(n - nx1);
  cells.full = true;
  return cells;
}

/// a / b, with a non-zero number over zero infinite and 0/0 (or NaN) no value.
double Div(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return kNan;
  // copysign keeps the sign of the numerator, so a negative difference over zero is minus
  // infinity; the sign of a zero divisor plays no part.
  if (b == 0) return a == 0 ? kNan : std::copysign(std::numeric_limits<double>::infinity(), a);
  return a / b;
}

double Conf(const CellCounts& c) {
  const Cells x = CellsOf(c);
  return Div(x.n11, x.n1x);
}
double Lift(const CellCounts& c) {
  const Cells x = CellsOf(c);
  return Div(x.n11 * x.n, x.n1x * x.nx1);
}
double Lev(const CellCounts& c) {
  const Cells x = CellsOf(c);
  return Div(x.n11, x.n) - Div(x.n1x * x.nx1, x.n * x.n);
}
// A rule without exceptions has n10 = 0 and gets +infinity, unless n1x or nx0 is 0 as well, which
// gives NaN.
double Conv(const CellCounts& c) {
  const Cells x = CellsOf(c);
  return Div(x.n1x * x.nx0, x.n * x.n10);
}
double ConsequenceCount(const CellCounts& c) {
  return CellsOf(c).nx1;
}
double AddedValue(const CellCounts& c) {
  const Cells x = CellsOf(c);
  return Div(x.n11, x.n1x) - Div(x.nx1, x.n);
}
// With conf 0.75 and nx1/N 0.5 this is 0.25 / 0.5 = 0.5. When every row holds C, both parts are 0
// and there is no value.
double Certainty(const CellCounts& c) {
  const Cells x = CellsOf(c);
  return Div(Div(x.n11, x.n1x) - Div(x.nx1, x.n), 1 - Div(x.nx1, x.n));
}
double ChiSquaredOf(const CellCounts& c) {
  // FormsTable also proves that nx1 and n are present, so it has to run before they are
  // dereferenced.
  if (!FormsTable(c)) return kNan;
  return ChiSquared(c.n11, c.n1x, *c.nx1, *c.n);
}
double ChiSquaredPOf(const CellCounts& c) {
  return ChiSquaredP(ChiSquaredOf(c));
}
// For n11 = 30, n1x = 40, nx1 = 50, N = 100, expected_agree is 40*50 + 60*50 = 5000 and the result
// is 70/5000 * 5000/30, about 2.33.
double CollectiveStrength(const CellCounts& c) {
  const Cells x = CellsOf(c);
  const double expected_agree = x.n1x * x.nx1 + x.n0x * x.nx0;
  return Div(x.n11 + x.n00, expected_agree) * Div(x.n * x.n - expected_agree, x.n - x.n11 - x.n00);
}
double Cosine(const CellCounts& c) {
  const Cells x = CellsOf(c);
  return Div(x.n11, std::sqrt(x.n1x * x.nx1));
}
// Falls below 0 once the exceptions outnumber n11: n11 = 10 of n1x = 40 gives (10 - 30) / 10 = -2.
double Counterexample(const CellCounts& c) {
  const Cells x = CellsOf(c);
  return Div(x.n11 - x.n10, x.n11);
}
double Doc(const CellCounts& c) {
  const Cells x = CellsOf(c);
  return Div(x.n11, x.n1x) - Div(x.n01, x.n0x);
}
double FisherPOf(const CellCounts& c) {
  if (!FormsTable(c)) return kNan;
  return FisherUpperP(c.n11, c.n1x, *c.nx1, *c.n);
}
double Imbalance(const CellCounts& c) {
  const Cells x = CellsOf(c);
  return Div(std::abs(x.n1x - x.nx1), x.n1x + x.nx1 - x.n11);
}
double Jaccard(const CellCounts& c) {
  const Cells x = CellsOf(c);
  return Div(x.n11, x.n1x + x.nx1 - x.n11);
}
double Kappa(const CellCounts& c) {
  const Cells x = CellsOf(c);
  const double expected_agree = x.n1x * x.nx1 + x.n0x * x.nx0;
  return Div(x.n * x.n11 + x.n * x.n00 - expected_agree, x.n * x.n - expected_agree);
}
double Kulczynski(const CellCounts& c) {
  const Cells x = CellsOf(c);
  return (Div(x.n11, x.n1x) + Div(x.n11, x.nx1)) / 2;
}
double Laplace(const CellCounts& c) {
  const Cells x = CellsOf(c);
  return Div(x.n11 + 1, x.n1x + 2);
}
double MaxConf(const CellCounts& c) {
  const Cells x = CellsOf(c);
  const double forward = Div(x.n11, x.n1x);
  const double backward = Div(x.n11, x.nx1);
  // std::max(forward, NaN) would return forward, so without this test a rule lacking nx1 would
  // report its plain confidence.
  if (std::isnan(forward) || std::isnan(backward)) return kNan;
  return std::max(forward, backward);
}
double OddsRatio(const CellCounts& c) {
  const Cells x = CellsOf(c);
  return Div(x.n11 * x.n00, x.n10 * x.n01);
}
// A margin of 0 makes the numerator 0 too, so such a table gives NaN and not infinity.
double Phi(const CellCounts& c) {
  const Cells x = CellsOf(c);
  return Div(x.n * x.n11 - x.n1x * x.nx1, std::sqrt(x.n1x * x.nx1 * x.n0x * x.nx0));
}
double RelativeRisk(const CellCounts& c) {
  const Cells x = CellsOf(c);
  return Div(Div(x.n11, x.n1x), Div(x.n01, x.n0x));
}
double YuleQ(const CellCounts& c) {
  const Cells x = CellsOf(c);
  return Div(x.n11 * x.n00 - x.n10 * x.n01, x.n11 * x.n00 + x.n10 * x.n01);
}
double YuleY(const CellCounts& c) {
  const Cells x = CellsOf(c);
  const double agree = std::sqrt(x.n11 * x.n00);
  const double disagree = std::sqrt(x.n10 * x.n01);
  return Div(agree - disagree, agree + disagree);
}

// A new measure needs its row at the same position as its enumerator. The last field makes
// ComputeMeasure clamp the result to [0, 1], so it has to stay false for a measure that can be
// negative or exceed 1.
const std::vector<MeasureInfo> kMeasures{
    {CountMeasure::Conf, "conf", "n11/n1x", Conf, true},
    {CountMeasure::Lift, "lift", "n11*N/(n1x*nx1)", Lift, false},
    {CountMeasure::Lev, "lev", "n11/N - n1x*nx1/N^2", Lev, false},
    {CountMeasure::Conv, "conv", "n1x*nx0/(N*n10)", Conv, false},
    {CountMeasure::ConsequenceCount, "consequence_count", "nx1", ConsequenceCount, false},
    {CountMeasure::ConsequenceCountFrom, "consequence_count_from", "log, measures, file or data",
     nullptr, false},
    {CountMeasure::AddedValue, "added_value", "n11/n1x - nx1/N", AddedValue, false},
    {CountMeasure::Certainty, "certainty", "(n11/n1x - nx1/N)/(1 - nx1/N)", Certainty, false},
    {CountMeasure::ChiSquared, "chi_squared", "sum of (O-E)^2/E over the four cells", ChiSquaredOf,
     false},
    {CountMeasure::ChiSquaredP, "chi_squared_p", "erfc(sqrt(chi_squared/2))", ChiSquaredPOf, true},
    {CountMeasure::CollectiveStrength, "collective_strength",
     "(n11+n00)/(n1x*nx1+n0x*nx0) * (N^2-n1x*nx1-n0x*nx0)/(N-n11-n00)", CollectiveStrength, false},
    {CountMeasure::Cosine, "cosine", "n11/sqrt(n1x*nx1)", Cosine, true},
    {CountMeasure::Counterexample, "counterexample", "(n11-n10)/n11", Counterexample, false},
    {CountMeasure::Doc, "doc", "n11/n1x - n01/n0x", Doc, false},
    {CountMeasure::FisherP, "fisher_p", "P(X >= n11), X hypergeometric", FisherPOf, true},
    {CountMeasure::FisherPAdjusted, "fisher_p_adjusted", "fisher_p adjusted over every rule",
     nullptr, true},
    {CountMeasure::Imbalance, "imbalance", "|n1x-nx1|/(n1x+nx1-n11)", Imbalance, true},
    {CountMeasure::Jaccard, "jaccard", "n11/(n1x+nx1-n11)", Jaccard, true},
    {CountMeasure::Kappa, "kappa", "(N*n11+N*n00-n1x*nx1-n0x*nx0)/(N^2-n1x*nx1-n0x*nx0)", Kappa,
     false},
    {CountMeasure::Kulczynski, "kulczynski", "(n11/n1x + n11/nx1)/2", Kulczynski, true},
    {CountMeasure::Laplace, "laplace", "(n11+1)/(n1x+2)", Laplace, true},
    {CountMeasure::MaxConf, "max_conf", "max(n11/n1x, n11/nx1)", MaxConf, true},
    {CountMeasure::OddsRatio, "odds_ratio", "n11*n00/(n10*n01)", OddsRatio, false},
    {CountMeasure::Phi, "phi", "(N*n11-n1x*nx1)/sqrt(n1x*nx1*n0x*nx0)", Phi, false},
    {CountMeasure::RelativeRisk, "relative_risk", "(n11/n1x)/(n01/n0x)", RelativeRisk, false},
    {CountMeasure::YuleQ, "yule_q", "(n11*n00-n10*n01)/(n11*n00+n10*n01)", YuleQ, false},
    {CountMeasure::YuleY, "yule_y", "(sqrt(n11*n00)-sqrt(n10*n01))/(sqrt(n11*n00)+sqrt(n10*n01))",
     YuleY, false},
};

}  // namespace

bool FormsTable(const CellCounts& c) {
  if (!c.nx1 || !c.n) return false;
  const std::int64_t n = *c.n;
  const std::int64_t nx1 = *c.nx1;
  // The n00 test is not implied by the others: n11 = 5, n1x = nx1 = 60, n = 100 passes them all
  // but leaves n00 = -15. By then n1x and nx1 are known to lie in [0, n], so the subtraction
  // cannot overflow.
  return c.n11 >= 0 && c.n11 <= c.n1x && c.n11 <= nx1 && c.n1x <= n && nx1 <= n &&
         n - c.n1x - nx1 + c.n11 >= 0;
}

const std::vector<MeasureInfo>& CountMeasures() {
  return kMeasures;
}

const MeasureInfo& InfoOf(CountMeasure measure) {
  return kMeasures[static_cast<std::size_t>(measure)];
}

std::optional<CountMeasure> CountMeasureFromName(std::string_view name) {
  for (const MeasureInfo& info : kMeasures) {
    if (info.name == name) return info.measure;
  }
  return std::nullopt;
}

std::vector<CountMeasure> AddedMeasures() {
  std::vector<CountMeasure> added;
  for (const MeasureInfo& info : kMeasures) {
    // Rests on the miner's four measures preceding ConsequenceCount in the enum. The list includes
    // the two measures without a compute function, for which ComputeMeasure gives NaN.
    if (info.measure >= CountMeasure::ConsequenceCount) added.push_back(info.measure);
  }
  return added;
}

double ComputeMeasure(CountMeasure measure, const CellCounts& counts) {
  const MeasureInfo& info = InfoOf(measure);
  if (!info.compute) return kNan;
  const double value = info.compute(counts);
  // A share computed in floating point may land an ulp outside [0, 1].
  if (info.probability && !std::isnan(value)) return std::clamp(value, 0.0, 1.0);
  return value;
}

}  // namespace quorvel::rules
