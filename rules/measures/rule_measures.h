#pragma once

// The measures of every rule of a table under one dataset size: the counts each rule's 2x2
// table has (consequence_counts.h), the dataset size with where it came from, and every measure
// of the registry (measures.h) per row. fisher_p_adjusted is over every rule of the table, so
// it is a column made once (ComputeAdjusted); the rest is computed when asked.

#include <cstdint>
#include <optional>
#include <vector>

#include "consequence_counts.h"
#include "measures.h"
#include "rule_table.h"
#include "significance.h"

namespace quorvel::rules {

class RuleMeasures {
 public:
  /// dataset_size (with where it came from) is the caller's or the log's; absent, the size the
  /// log implies, if any.
  RuleMeasures(const RuleTable& table, std::optional<std::int64_t> dataset_size, SizeFrom from,
               Adjust adjust);
  /// Under the dataset size the table was read with.
  RuleMeasures(const RuleTable& table, Adjust adjust);

  std::optional<std::int64_t> dataset_size() const { return dataset_size_; }
  SizeFrom dataset_size_from() const { return dataset_size_from_; }
  /// For an implied size: the rules whose measures bounded it.
  std::int64_t implied_by() const { return implied_by_; }
  Adjust adjust() const { return adjust_; }
  const std::vector<CountConflict>& conflicts() const { return counts_.conflicts; }

  CellCounts CountsOf(Row row) const;
  CountFrom ConsequenceCountFrom(Row row) const { return counts_.from[row]; }

  /// The value of measure for row; NaN when absent. conf, lift and lev come from the counts
  /// where they allow, else the printed value stands; conv is the printed value, else computed.
  /// fisher_p_adjusted is NaN until ComputeAdjusted.
  double Value(Row row, CountMeasure measure) const;

  /// Makes the fisher_p and fisher_p_adjusted columns (a Fisher test per rule, then the
  /// adjustment over every rule that has a p-value); fisher_p is computed per row until then.
  void ComputeAdjusted();
  bool HasAdjusted() const { return !adjusted_.empty() || table_.empty(); }

 private:
  const RuleTable& table_;
  std::optional<std::int64_t> dataset_size_;
  SizeFrom dataset_size_from_ = SizeFrom::None;
  std::int64_t implied_by_ = 0;
  Adjust adjust_;
  ConsequenceCounts counts_;
  std::vector<double> fisher_;    ///< by row, once ComputeAdjusted ran
  std::vector<double> adjusted_;  ///< by row, once ComputeAdjusted ran
};

}  // namespace quorvel::rules
