#pragma once

// Interest measures of a rule P ==> C from the four counts of its 2x2 table:
//
//   n11 = count(P and C)   n1x = count(P)   nx1 = count(C)   n = N, the dataset size
//   n10 = n1x - n11   n01 = nx1 - n11   n00 = N - n1x - nx1 + n11   n0x = N - n1x   nx0 = N - nx1
//
// The registry (CountMeasures) names every measure and computes it from the counts, so the
// command line, the writers and the explorer list and compute the same set. Values are doubles
// computed from the integer counts; a division of a non-zero number by zero is +-infinity, 0/0
// and a measure whose counts are absent are NaN ("no value").

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvel::rules {

/// A rule's counts; nx1 and n are absent when neither the log nor its measures give them.
struct CellCounts {
  std::int64_t n11 = 0;
  std::int64_t n1x = 0;
  std::optional<std::int64_t> nx1;
  std::optional<std::int64_t> n;
};

/// Every measure the registry knows, in output order: the miner's four, computed from the
/// counts, then the measures of the 2x2 table.
enum class CountMeasure : std::uint8_t {
  Conf,                  ///< n11 / n1x
  Lift,                  ///< n11 N / (n1x nx1)
  Lev,                   ///< n11 / N - n1x nx1 / N^2
  Conv,                  ///< n1x nx0 / (N n10), without the miner's smoothing
  ConsequenceCount,      ///< nx1
  ConsequenceCountFrom,  ///< where nx1 came from (a text; see ConsequenceCountFrom)
  AddedValue,
  Certainty,
  ChiSquared,
  ChiSquaredP,
  CollectiveStrength,
  Cosine,
  Counterexample,
  Doc,
  FisherP,
  FisherPAdjusted,  ///< over every rule of the table: not a function of one rule's counts
  Imbalance,
  Jaccard,
  Kappa,
  Kulczynski,
  Laplace,
  MaxConf,
  OddsRatio,
  Phi,
  RelativeRisk,
  YuleQ,
  YuleY,
};
inline constexpr std::size_t kCountMeasureCount = 27;

struct MeasureInfo {
  CountMeasure measure;
  std::string_view name;     ///< the field name: "added_value", "fisher_p", ...
  std::string_view formula;  ///< for help texts and tooltips
  /// The value from one rule's counts; null for the two that are not numbers of one rule
  /// (consequence_count_from, fisher_p_adjusted).
  double (*compute)(const CellCounts&);
  bool probability;  ///< always within [0, 1]
};

/// Every measure, in the order of CountMeasure.
const std::vector<MeasureInfo>& CountMeasures();
const MeasureInfo& InfoOf(CountMeasure measure);
std::optional<CountMeasure> CountMeasureFromName(std::string_view name);
/// The measures the writers add after the miner's fields: consequence_count to yule_y.
std::vector<CountMeasure> AddedMeasures();

/// The value of measure from counts (NaN for the two without a compute function).
double ComputeMeasure(CountMeasure measure, const CellCounts& counts);

/// True when the counts form a 2x2 table (every cell within [0, N]); measures of other counts
/// are NaN.
bool FormsTable(const CellCounts& counts);

}  // namespace quorvel::rules
