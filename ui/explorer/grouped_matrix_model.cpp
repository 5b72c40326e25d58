/*
 * Groups a view's rules into a matrix and indexes the result for lookup. Build puts the rows in
 * table order, has them grouped, sorts the rules' positions once by cell and once by premise, and
 * then sums up each premise's own cells. Table order is internal: the positions stored and handed
 * out are indices into the caller's rows. The lookups after Build only read, mostly as slices
 * between two neighbouring start entries. stop is asked between the stages, and a stopped Build
 * returns nothing.
 */
#include "grouped_matrix_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "rule_writers.h"

namespace quorvel::ui {

using rules::Row;

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

/// The positions of rows in table order: each view holds a row once, so one pass over a mark
/// per table row puts them in order, in linear time.
std::vector<std::uint32_t> TableOrder(const rules::RuleTable& table, const std::vector<Row>& rows) {
  std::vector<std::uint32_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  // Rows already ascending, repeats included, need no pass over the whole table.
  if (std::is_sorted(rows.begin(), rows.end())) return order;
  // Rows {7, 2, 5} put positions 0, 1, 2 at marks 7, 2, 5; read upwards, the marks give the order
  // 1, 2, 0. Each row must be below table.size().
  std::vector<std::uint32_t> position_of(table.size(), kNone);
  bool repeated = false;
  for (std::uint32_t i = 0; i < rows.size(); ++i) {
    // A second mark overwrites the first and would lose a position, so repeated rows go to the
    // sort, which keeps them in view order.
    repeated = repeated || position_of[rows[i]] != kNone;
    position_of[rows[i]] = i;
  }
  if (repeated) {
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return rows[a] < rows[b]; });
    return order;
  }
  order.clear();
  for (const std::uint32_t position : position_of) {
    if (position != kNone) order.push_back(position);
  }
  return order;
}

/// Sorts the positions 0..n-1 by key (a counting sort: ascending within each key); start gets
/// where each key's positions begin, and one more entry for the end.
std::vector<std::uint32_t> SortByKey(const std::vector<std::uint32_t>& key, std::size_t keys,
                                     std::vector<std::uint32_t>& start) {
  // Counts go one slot up so that their running sum gives the starts: keys {1, 0, 1} with two keys
  // give start {0, 1, 3} and the sorted positions 1, 0, 2. Each key must be below keys.
  start.assign(keys + 1, 0);
  for (const std::uint32_t k : key) ++start[k + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<std::uint32_t> sorted(key.size());
  // A copy that advances as slots fill; start must still hold the beginnings for the caller.
  std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
  for (std::uint32_t i = 0; i < key.size(); ++i) sorted[next[key[i]]++] = i;
  return sorted;
}

/// Sums of conf and lift over the rules of a cell.
struct Sums {
  std::int64_t rules = 0;
  double conf = 0, lift = 0;
  std::int64_t confs = 0, lifts = 0;

  // A rule with a missing (NaN) measure counts as a rule but stays out of that mean: lifts 2, NaN
  // and 4 make three rules with mean lift 3.
  void Add(double conf_value, double lift_value) {
    ++rules;
    if (!std::isnan(conf_value)) {
      conf += conf_value;
      ++confs;
    }
    if (!std::isnan(lift_value)) {
      lift += lift_value;
      ++lifts;
    }
  }
  rules::MatrixCell Cell(std::size_t group, std::size_t column) const {
    // A mean without any value stays NaN, which keeps it apart from a true zero.
    rules::MatrixCell cell{group, column, rules, NAN, NAN};
    if (confs > 0) cell.mean_conf = conf / static_cast<double>(confs);
    if (lifts > 0) cell.mean_lift = lift / static_cast<double>(lifts);
    return cell;
  }
};

}  // namespace

std::optional<GroupedMatrix> GroupedMatrix::Build(const rules::RuleTable& table,
                                                  const std::vector<Row>& rows,
                                                  const rules::GroupingOptions& options,
                                                  const rules::RuleMeasures* measures,
                                                  const std::function<bool()>& stop) {
  // Calling an empty std::function throws, so it is tested first.
  const auto stopped = [&stop] { return stop && stop(); };
  const std::vector<std::uint32_t> order = TableOrder(table, rows);
  std::vector<Row> in_table_order(rows.size());
  // From here j counts in table order and order[j] leads back to the position in rows. The
  // per-rule arrays of the grouping are read by the same j.
  for (std::size_t j = 0; j < order.size(); ++j) in_table_order[j] = rows[order[j]];

  GroupedMatrix matrix;
  rules::GroupingOptions grouping = options;
  // Set on a copy, whatever the caller passed in options.
  grouping.keep_places = true;
  matrix.groups_ = rules::GroupPremises(table, in_table_order, grouping, measures);
  if (stopped()) return std::nullopt;
  const rules::PremiseGroups& groups = matrix.groups_;
  for (const rules::PremiseGroup& group : groups.groups) {
    matrix.group_labels_.push_back(rules::GroupLabel(table, group));
  }
  for (const rules::MatrixColumn& column : groups.columns) {
    matrix.column_labels_.push_back(rules::ColumnLabel(table, column));
  }
  const std::size_t width = groups.columns.size();
  matrix.cell_at_.assign(groups.groups.size() * width, -1);
  for (std::size_t c = 0; c < groups.cells.size(); ++c) {
    const rules::MatrixCell& cell = groups.cells[c];
    // Row by row: with 4 columns, group 2 and column 1 are at 9.
    matrix.cell_at_[cell.group * width + cell.column] = static_cast<std::int32_t>(c);
  }
  // The per-rule indexes stay empty on this path, so CellRules, Premises and PremiseRules find
  // nothing and rule_count is 0.
  if (groups.rule_group.size() != rows.size()) return matrix;  // no rules, or no groups

  // Where each rule went, by its position in the view.
  const std::size_t n = rows.size();
  matrix.cell_of_position_.resize(n);
  matrix.column_of_position_.resize(n);
  std::vector<std::uint32_t> premise_of(n);
  std::uint32_t premises = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const std::uint32_t position = order[j];
    // Relies on a cell for each rule's group and column: a -1 would turn into a huge key, out of
    // range for SortByKey.
    matrix.cell_of_position_[position] = static_cast<std::uint32_t>(
        matrix.cell_at_[groups.rule_group[j] * width + groups.rule_column[j]]);
    matrix.column_of_position_[position] = groups.rule_column[j];
    premise_of[position] = groups.rule_premise[j];
    // Premise numbers start at 0, so the largest plus one is how many there are.
    premises = std::max(premises, groups.rule_premise[j] + 1);
  }
  matrix.by_cell_ = SortByKey(matrix.cell_of_position_, groups.cells.size(), matrix.cell_start_);
  matrix.by_premise_ = SortByKey(premise_of, premises, matrix.premise_start_);
  if (stopped()) return std::nullopt;

  // Each premise: its group, its first rule in table order and its cells.
  std::vector<MatrixPremise> by_number(premises);
  std::vector<std::uint32_t> group_of(premises, 0);
  std::vector<char> met(premises, 0);
  for (std::size_t j = 0; j < n; ++j) {
    const std::uint32_t premise = groups.rule_premise[j];
    // j rises in table order, so the first meeting is the earliest rule. Its group stands for the
    // whole premise, which takes a premise to lie in one group.
    if (met[premise]) continue;
    met[premise] = 1;
    by_number[premise].first_row = in_table_order[j];
    group_of[premise] = groups.rule_group[j];
  }
  // One slot per column, shared by all premises; touched lists the slots in use, so clearing them
  // costs the premise's own columns and not the full width.
  std::vector<Sums> sums(width);
  std::vector<std::uint32_t> touched;
  for (std::uint32_t premise = 0; premise < premises; ++premise) {
    MatrixPremise& entry = by_number[premise];
    entry.number = premise;
    for (std::uint32_t at = matrix.premise_start_[premise]; at < matrix.premise_start_[premise + 1];
         ++at) {
      const std::uint32_t position = matrix.by_premise_[at];
      const Row row = rows[position];
      const std::uint32_t column = matrix.column_of_position_[position];
      // Tested before Add, while zero still means unseen, so a column is listed once.
      if (sums[column].rules == 0) touched.push_back(column);
      sums[column].Add(measures ? measures->Value(row, rules::CountMeasure::Conf)
                                : table.MeasureOf(row, rules::Measure::Conf).value_or(NAN),
                       measures ? measures->Value(row, rules::CountMeasure::Lift)
                                : table.MeasureOf(row, rules::Measure::Lift).value_or(NAN));
    }
    // Columns were met in the order of the rules' positions; the cells are promised in column
    // order.
    std::sort(touched.begin(), touched.end());
    for (const std::uint32_t column : touched) {
      entry.cells.push_back(sums[column].Cell(group_of[premise], column));
      entry.rules += sums[column].rules;
      // The next premise relies on an empty slot, both for its sums and for the test for an unseen
      // column.
      sums[column] = {};
    }
    touched.clear();
  }
  if (stopped()) return std::nullopt;

  // The premises group by group, most rules first.
  std::vector<std::uint32_t> premise_order(premises);
  std::iota(premise_order.begin(), premise_order.end(), 0);
  std::sort(premise_order.begin(), premise_order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (group_of[a] != group_of[b]) return group_of[a] < group_of[b];
    if (by_number[a].rules != by_number[b].rules) return by_number[a].rules > by_number[b].rules;
    // No two premises compare equal, so the order is fixed although std::sort is not stable.
    return a < b;
  });
  matrix.group_start_.assign(groups.groups.size() + 1, 0);
  matrix.premises_.reserve(premises);
  for (const std::uint32_t premise : premise_order) {
    // Counted one slot up, as in SortByKey: groups with 2, 0 and 3 premises get the starts 0, 2,
    // 2, 5, and the empty one yields an empty span.
    ++matrix.group_start_[group_of[premise] + 1];
    // The entry keeps its number, which still finds its rules in premise_start_ now that premises_
    // has another order.
    matrix.premises_.push_back(std::move(by_number[premise]));
  }
  std::partial_sum(matrix.group_start_.begin(), matrix.group_start_.end(),
                   matrix.group_start_.begin());
  return matrix;
}

std::optional<std::size_t> GroupedMatrix::CellAt(std::size_t group, std::size_t column) const {
  const std::size_t width = groups_.columns.size();
  // Without the column check, column 4 of a matrix 4 wide would read the next group's first cell.
  if (column >= width || group >= groups_.groups.size()) return std::nullopt;
  const std::int32_t cell = cell_at_[group * width + column];
  if (cell < 0) return std::nullopt;
  return static_cast<std::size_t>(cell);
}

// The span points into by_cell_, so the matrix must outlive it. The test covers both an index past
// the end and a matrix without rule indexes.
std::span<const std::uint32_t> GroupedMatrix::CellRules(std::size_t cell) const {
  if (cell + 1 >= cell_start_.size()) return {};
  return std::span<const std::uint32_t>(by_cell_).subspan(
      cell_start_[cell], cell_start_[cell + 1] - cell_start_[cell]);
}

std::span<const MatrixPremise> GroupedMatrix::Premises(std::size_t group) const {
  if (group + 1 >= group_start_.size()) return {};
  return std::span<const MatrixPremise>(premises_).subspan(
      group_start_[group], group_start_[group + 1] - group_start_[group]);
}

// premise must come from this matrix, as its number is an index here. Its positions are stored
// ascending, and picking out one column keeps them so.
std::vector<std::uint32_t> GroupedMatrix::PremiseRules(const MatrixPremise& premise,
                                                       std::size_t column) const {
  std::vector<std::uint32_t> positions;
  if (premise.number + 1 >= premise_start_.size()) return positions;
  for (std::uint32_t at = premise_start_[premise.number]; at < premise_start_[premise.number + 1];
       ++at) {
    const std::uint32_t position = by_premise_[at];
    if (column_of_position_[position] == column) positions.push_back(position);
  }
  return positions;
}

}  // namespace quorvel::ui
