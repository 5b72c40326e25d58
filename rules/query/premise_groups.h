#pragma once

// The grouped matrix: the rules of a view as a table whose columns are their most frequent
// consequences and whose rows are groups of premises that lead to similar consequences with
// similar strength (k-means over each premise's profile of mean lift, or mean conf where no
// rule has a lift, across the columns).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rule_measures.h"
#include "rule_table.h"

namespace quorvel::rules {

struct GroupingOptions {
  std::size_t groups = 20;   ///< k; at most as many as there are premises
  std::size_t columns = 20;  ///< the most frequent consequences; the rest share one column
  /// Also tell where each rule went (PremiseGroups::rule_group and the others).
  bool keep_places = false;
};

/// A consequence item set, or the column of every other one.
struct MatrixColumn {
  std::vector<ItemId> consequence;  ///< as the column's first rule states it; empty for "other"
  bool other = false;
  std::int64_t rules = 0;
};

/// Premises that fall together.
struct PremiseGroup {
  std::vector<ItemId> label_items;  ///< its most frequent items (up to 2), or its one premise
  std::int64_t premises = 0;
  std::int64_t rules = 0;
};

/// The rules of one group that have one column's consequence.
struct MatrixCell {
  std::size_t group = 0;   ///< index into PremiseGroups::groups
  std::size_t column = 0;  ///< index into PremiseGroups::columns
  std::int64_t rules = 0;
  double mean_conf = NAN;  ///< over the rules that have one; NaN when none has
  double mean_lift = NAN;
};

struct PremiseGroups {
  std::vector<MatrixColumn> columns;
  std::vector<PremiseGroup> groups;  ///< most rules first, ties by first premise
  std::vector<MatrixCell> cells;     ///< group by group, columns in order; only cells with rules
  bool by_lift = true;               ///< what the profiles hold: mean lift, else mean conf
  /// With GroupingOptions::keep_places, by position in rows: each rule's group, column and
  /// premise (premises numbered in order of first appearance in rows); else empty.
  std::vector<std::uint32_t> rule_group, rule_column, rule_premise;
};

/// Groups rows' rules. Every rule is in exactly one cell. Deterministic for given rows: the
/// first centre is the premise with the most rules, the others come from k-means++ with a
/// generator of fixed seed. conf and lift are the table's, or measures' where given.
PremiseGroups GroupPremises(const RuleTable& table, const std::vector<Row>& rows,
                            const GroupingOptions& options, const RuleMeasures* measures = nullptr);

}  // namespace quorvel::rules
