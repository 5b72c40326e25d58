/*
 * Settles a table's dataset size and consequence counts once, in the constructor, then answers
 * per-row questions from them. Value chooses between the printed figure, one computed from
 * CountsOf, and the columns that ComputeAdjusted fills. The object keeps a reference to the table,
 * which must outlive it, and ComputeAdjusted has to run before fisher_p_adjusted has a value.
 */
#include "rule_measures.h"

#include <algorithm>
#include <cmath>
#include <future>

namespace quorvel::rules {

namespace {

/// nx1 counted in the data where the table was counted again, else what the log states.
ConsequenceCounts KnownConsequenceCounts(const RuleTable& table) {
  if (table.data_consequence_count.empty()) return StatedConsequenceCounts(table);
  ConsequenceCounts counts;
  counts.count = table.data_consequence_count;
  counts.from.assign(table.size(), CountFrom::Data);
  return counts;
}

}  // namespace

RuleMeasures::RuleMeasures(const RuleTable& table, std::optional<std::int64_t> dataset_size,
                           SizeFrom from, Adjust adjust)
    : table_(table), adjust_(adjust), counts_(KnownConsequenceCounts(table)) {
  // A size of 0 or less counts as absent, and the size the log implies is tried instead.
  if (dataset_size && *dataset_size > 0) {
    dataset_size_ = dataset_size;
    dataset_size_from_ = from;
  } else {
    const ImpliedSize implied = ImpliedDatasetSize(table, counts_);
    if (implied.size) {
      dataset_size_ = implied.size;
      dataset_size_from_ = SizeFrom::Implied;
      implied_by_ = implied.rules;
    }
  }
  // Both calls take N, so they wait until a given or implied size is settled; without one they are
  // skipped.
  if (dataset_size_) {
    AddCountsFromFile(table, *dataset_size_, counts_);
    AddCountsFromMeasures(table, *dataset_size_, counts_);
  }
}

RuleMeasures::RuleMeasures(const RuleTable& table, Adjust adjust)
    : RuleMeasures(table, table.dataset_size, table.dataset_size_from, adjust) {}

CellCounts RuleMeasures::CountsOf(Row row) const {
  CellCounts counts{table_.count[row], table_.premise_count[row], std::nullopt, dataset_size_};
  // nx1 stays absent for a row with no source, so its entry in counts_.count is not taken for a
  // real count.
  if (counts_.from[row] != CountFrom::None) counts.nx1 = counts_.count[row];
  return counts;
}

double RuleMeasures::Value(Row row, CountMeasure measure) const {
  const auto printed = [&](Measure m) { return table_.MeasureOf(row, m).value_or(std::nan("")); };
  switch (measure) {
    case CountMeasure::Conf:
    case CountMeasure::Lift:
    case CountMeasure::Lev: {
      const double computed = ComputeMeasure(measure, CountsOf(row));
      // The cast needs Conf, Lift and Lev to have the same values in both enums.
      const double stated = printed(static_cast<Measure>(measure));
      if (std::isnan(computed)) return stated;
      // A printed value that agrees with the counts to 12 digits is the same value: the file's
      // text stands, so that it reads back as written.
      if (std::abs(computed - stated) <= 1e-12 * std::max(1.0, std::abs(stated))) return stated;
      // Also reached when nothing is printed: stated is then NaN and the comparison above is
      // false.
      return computed;
    }
    case CountMeasure::Conv: {
      const double value = printed(Measure::Conv);
      return std::isnan(value) ? ComputeMeasure(measure, CountsOf(row)) : value;
    }
    case CountMeasure::FisherP:
      if (!fisher_.empty()) return fisher_[row];
      break;
    case CountMeasure::FisherPAdjusted:
      return adjusted_.empty() ? std::nan("") : adjusted_[row];
    default:
      break;
  }
  return ComputeMeasure(measure, CountsOf(row));
}

void RuleMeasures::ComputeAdjusted() {
  if (HasAdjusted()) return;
  // Rows that form no table keep this NaN, which AdjustPValues leaves out of its m.
  fisher_.assign(table_.size(), std::nan(""));
  if (dataset_size_) {
    const FisherTest test(*dataset_size_);
    // Each call writes only its own range of fisher_, so two can run at once without a lock.
    const auto test_rows = [&](Row begin, Row end) {
      for (Row row = begin; row < end; ++row) {
        const CellCounts counts = CountsOf(row);
        if (FormsTable(counts)) fisher_[row] = test.UpperP(counts.n11, counts.n1x, *counts.nx1);
      }
    };
    // The tests of a million rules take a while: half of them run on a second thread.
    const Row half = static_cast<Row>(table_.size() / 2);
    std::future<void> second_half;
    if (half >= 4096)
      second_half =
          std::async(std::launch::async, test_rows, half, static_cast<Row>(table_.size()));
    test_rows(0, second_half.valid() ? half : static_cast<Row>(table_.size()));
    // Waits for the other half, and passes on any exception from it, before the adjustment reads
    // the whole column.
    if (second_half.valid()) second_half.get();
  }
  adjusted_ = AdjustPValues(fisher_, adjust_);
}

}  // namespace quorvel::rules
