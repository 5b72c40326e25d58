#pragma once

// Paints a GroupedMatrix: a row per group of premises (a group opened by a double click shows a
// row per premise under it), a column per consequence, and in each cell a balloon whose area
// grows with the cell's rules and whose colour shows its mean lift (or conf). Row labels on the
// left, column labels slanted on top, the legend in the corner between them. Only the cells
// scroll; the labels follow them. A click on a cell says which rules it holds; hovering shows
// the cell's figures.

#include <QAbstractScrollArea>
#include <QColor>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "grouped_matrix_model.h"
#include "rule_table.h"

class QPainter;

namespace quorvel::ui {

/// A row of the matrix as shown: a group's, or one of its premises' (an index into
/// GroupedMatrix::Premises of the group).
struct MatrixRow {
  std::size_t group = 0;
  std::optional<std::size_t> premise;
  bool operator==(const MatrixRow&) const = default;
};

class GroupedMatrixView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit GroupedMatrixView(QWidget* parent = nullptr);

  /// Shows matrix; table gives the premises' item names. Every group starts closed.
  void SetMatrix(std::shared_ptr<const GroupedMatrix> matrix,
                 std::shared_ptr<const rules::RuleTable> table);
  const std::shared_ptr<const GroupedMatrix>& matrix() const { return matrix_; }

  /// Opens a group into its premises, or closes it again.
  void ToggleGroup(std::size_t group);
  bool IsOpen(std::size_t group) const { return open_.contains(group); }
  /// The rows shown, top to bottom.
  const std::vector<MatrixRow>& Rows() const { return rows_; }
  /// The positions in the matrix's view of the rules of a row's cell, ascending.
  std::vector<std::uint32_t> RulesOf(const MatrixRow& row, std::size_t column) const;
  /// Marks the cell whose rules the table shows; nothing unmarks.
  void MarkCell(std::optional<std::pair<MatrixRow, std::size_t>> cell);

  /// The cell of shown row index and column, in the viewport's coordinates.
  QRect CellRect(int row, std::size_t column) const;
  /// The label of shown row index, in the viewport's coordinates.
  QRect LabelRect(int row) const;
  /// The shown row index and column under a point of the viewport.
  std::optional<std::pair<int, std::size_t>> CellAt(QPoint point) const;
  /// The shown row index whose label is under a point of the viewport.
  std::optional<int> LabelAt(QPoint point) const;
  /// A row's label as painted, before eliding.
  QString RowLabel(const MatrixRow& row) const;
  /// The figures of a cell, as its tooltip shows them; empty for a cell without rules.
  QString DescribeCell(const MatrixRow& row, std::size_t column) const;

 signals:
  /// A click on a cell that holds rules.
  void cellClicked(quorvel::ui::MatrixRow row, int column);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  /// Sizes of the labels, cells and header from the matrix and the viewport.
  void UpdateGeometry();
  void UpdateRows();
  /// The cell of a row and column; null when it holds no rules.
  const rules::MatrixCell* CellOf(const MatrixRow& row, std::size_t column) const;
  QColor ShadeColour(double value) const;
  /// The balloon's diameter for a cell of n rules.
  double Diameter(std::int64_t n) const;
  void PaintCells(QPainter& painter) const;
  void PaintRowLabels(QPainter& painter) const;
  void PaintColumnLabels(QPainter& painter) const;
  void PaintLegend(QPainter& painter) const;

  std::shared_ptr<const GroupedMatrix> matrix_;
  std::shared_ptr<const rules::RuleTable> table_;
  std::set<std::size_t> open_;
  std::vector<MatrixRow> rows_;
  std::vector<QString> group_labels_, column_labels_;
  std::optional<std::pair<MatrixRow, std::size_t>> marked_;
  double shade_low_ = 0, shade_high_ = 1;
  bool shade_found_ = false;
  std::int64_t most_rules_ = 1;  ///< of a group's cell: the largest balloon
  // Geometry, in pixels.
  int label_width_ = 0;
  int header_height_ = 0;
  int cell_width_ = 0;
  int row_height_ = 0;
  int right_margin_ = 0;
};

}  // namespace quorvel::ui
