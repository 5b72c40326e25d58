#pragma once

// The grouped matrix of a view's rules, as the explorer's matrix tab shows it: GroupPremises over
// the view's rows (in table order, so that the matrix is the one `quorvel-cli groups` writes for
// the same filters), with what the tab needs besides: the rules behind each cell, by their
// position in the view, and each group's premises with their own cells, for opening a group.
// Built on the worker; read-only after that. No Qt here.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "premise_groups.h"
#include "rule_measures.h"
#include "rule_table.h"

namespace quorvel::ui {

/// One premise of a group, with its rules by column.
struct MatrixPremise {
  rules::Row first_row = 0;  ///< the rule that states it first: its items are the premise
  std::uint32_t number = 0;  ///< in order of first appearance in table order
  std::int64_t rules = 0;
  std::vector<rules::MatrixCell> cells;  ///< columns in order; only cells with rules
};

class GroupedMatrix {
 public:
  /// Groups the rules of rows (a view's rows, in any order); positions are indices into rows.
  /// Conf and lift are the table's, or measures' where given. Nothing once stop() says so.
  static std::optional<GroupedMatrix> Build(const rules::RuleTable& table,
                                            const std::vector<rules::Row>& rows,
                                            const rules::GroupingOptions& options,
                                            const rules::RuleMeasures* measures = nullptr,
                                            const std::function<bool()>& stop = {});

  /// Columns, groups and cells, as GroupPremises gives them for rows in table order.
  const rules::PremiseGroups& groups() const { return groups_; }
  const std::vector<std::string>& group_labels() const { return group_labels_; }
  const std::vector<std::string>& column_labels() const { return column_labels_; }
  std::size_t rule_count() const { return cell_of_position_.size(); }
  std::size_t premise_count() const { return premises_.size(); }

  /// The cell of group and column; nothing when it holds no rules.
  std::optional<std::size_t> CellAt(std::size_t group, std::size_t column) const;
  /// The positions of the rules of a cell (an index into groups().cells), ascending.
  std::span<const std::uint32_t> CellRules(std::size_t cell) const;

  /// The premises of group, most rules first, ties in order of first appearance.
  std::span<const MatrixPremise> Premises(std::size_t group) const;
  /// The positions of the rules of a premise (of Premises) that fall in column, ascending.
  std::vector<std::uint32_t> PremiseRules(const MatrixPremise& premise, std::size_t column) const;

  /// The cell's value that its colour shows: mean lift, or mean conf where the rules have no
  /// lift (groups().by_lift).
  double Shade(const rules::MatrixCell& cell) const {
    return groups_.by_lift ? cell.mean_lift : cell.mean_conf;
  }

 private:
  rules::PremiseGroups groups_;
  std::vector<std::string> group_labels_, column_labels_;
  std::vector<std::int32_t> cell_at_;  ///< by group * columns + column; -1 where empty
  std::vector<std::uint32_t> cell_of_position_;
  std::vector<std::uint32_t> cell_start_;     ///< by cell, into by_cell_; one more than cells
  std::vector<std::uint32_t> by_cell_;        ///< positions, cell by cell, ascending in each
  std::vector<MatrixPremise> premises_;       ///< group by group
  std::vector<std::uint32_t> group_start_;    ///< by group, into premises_
  std::vector<std::uint32_t> premise_start_;  ///< by premise number, into by_premise_
  std::vector<std::uint32_t> by_premise_;     ///< positions, premise by premise, ascending
  std::vector<std::uint32_t> column_of_position_;
};

}  // namespace quorvel::ui
