/*
 * Turns a grouped rule matrix into a painted, scrollable grid and maps points on it back to cells
 * and row labels. SetMatrix takes a matrix and works out its labels, shade range and largest cell;
 * UpdateRows then lists the shown rows from the open groups, and UpdateGeometry sizes everything
 * from those rows and the viewport. Painting and hit testing both read the sizes left there
 * together with the current scroll bar values, so rows must be rebuilt before the geometry, and
 * the geometry before a repaint. Mouse input ends either in a marked cell and the cellClicked
 * signal or in a group opening or closing.
 */
#include "grouped_matrix_view.h"

#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <cmath>

#include "explorer_status.h"

namespace quorvel::ui {

namespace {

/// Longest a column label gets before it is elided, in pixels.
constexpr int kColumnLabelMax = 160;
/// Narrowest and widest cell; below the narrowest the matrix scrolls sideways.
constexpr int kCellMin = 20;
// Bounds the search for a cell width in UpdateGeometry. Row height follows the cell only up to 30
// pixels or what the font needs, so in wider cells the row limits the balloon.
constexpr int kCellMax = 44;
constexpr int kIndent = 18;  ///< of a premise's label under its group
/// The column labels rise at 60°: cos and sin of that, the run and the rise of a label.
constexpr double kRun = 0.5;
constexpr double kRise = 0.86602540378443865;
// Only the painter uses the angle, while the layout uses kRun and kRise. The three must change
// together, or the header and right margin no longer fit the slanted labels.
constexpr double kAngle = 60;

/// Light yellow to dark red: the higher the value, the darker the balloon.
constexpr std::array<QRgb, 5> kScale{0xffffb2, 0xfecc5c, 0xfd8d3c, 0xf03b20, 0xbd0026};

// Three significant digits: 0.12345 gives 0.123 and 1234 gives 1.23e+03. NaN becomes a dash, so a
// mean that does not exist is not shown as a figure.
QString Number(double value) {
  return std::isnan(value) ? QStringLiteral("–") : QString::number(value, 'g', 3);
}

}  // namespace

GroupedMatrixView::GroupedMatrixView(QWidget* parent) : QAbstractScrollArea(parent) {
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  viewport()->setBackgroundRole(QPalette::Base);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// A null matrix is allowed and leaves the view blank. Open groups and the mark are dropped first
// because both refer to groups by index, and those indices mean nothing in another matrix.
void GroupedMatrixView::SetMatrix(std::shared_ptr<const GroupedMatrix> matrix,
                                  std::shared_ptr<const rules::RuleTable> table) {
  matrix_ = std::move(matrix);
  table_ = std::move(table);
  open_.clear();
  marked_.reset();
  group_labels_.clear();
  column_labels_.clear();
  shade_found_ = false;
  // Starts at 1, not 0, because Diameter divides by it.
  most_rules_ = 1;
  if (matrix_) {
    for (const std::string& label : matrix_->group_labels()) {
      group_labels_.push_back(FromBytes(label));
    }
    for (const std::string& label : matrix_->column_labels()) {
      column_labels_.push_back(FromBytes(label));
    }
    // Only the groups' cells set the scale, not those of single premises, so opening a group never
    // changes the colours or balloon sizes already on screen. A premise whose shade lies outside
    // the range is clamped in ShadeColour.
    for (const rules::MatrixCell& cell : matrix_->groups().cells) {
      most_rules_ = std::max(most_rules_, cell.rules);
      const double shade = matrix_->Shade(cell);
      // A shade that is not finite would spoil the range, so it is left out after its rules have
      // been counted. Shades of 1.2, NaN and 3.0 give a range of 1.2 to 3.0.
      if (!std::isfinite(shade)) continue;
      // The first finite shade replaces both ends, since the values left from an earlier matrix or
      // the defaults are no valid start.
      if (!shade_found_) shade_low_ = shade_high_ = shade;
      shade_low_ = std::min(shade_low_, shade);
      shade_high_ = std::max(shade_high_, shade);
      shade_found_ = true;
    }
  }
  // The vertical scroll range is computed from the number of rows, so the rows have to be listed
  // first.
  UpdateRows();
  UpdateGeometry();
  viewport()->update();
}

// Lists each group in matrix order, with its premises straight after it when it is open. With
// three groups and group 1 open on two premises, the rows are group 0, group 1, its premises 0 and
// 1, then group 2.
void GroupedMatrixView::UpdateRows() {
  rows_.clear();
  if (!matrix_) return;
  for (std::size_t group = 0; group < matrix_->groups().groups.size(); ++group) {
    rows_.push_back({group, std::nullopt});
    if (!open_.contains(group)) continue;
    const std::size_t premises = matrix_->Premises(group).size();
    for (std::size_t premise = 0; premise < premises; ++premise) rows_.push_back({group, premise});
  }
}

void GroupedMatrixView::ToggleGroup(std::size_t group) {
  if (!matrix_ || group >= matrix_->groups().groups.size()) return;
  // erase returns 0 when the group was not open, and only then is it inserted, so one line does
  // both directions.
  if (!open_.erase(group)) open_.insert(group);
  // A mark on a premise of a closed group has no row any more.
  if (marked_ && marked_->first.premise && !open_.contains(marked_->first.group)) marked_.reset();
  UpdateRows();
  UpdateGeometry();
  viewport()->update();
}

// The mark holds the row by its group and premise instead of its index on screen, so it stays on
// the same cell when groups above it open or close.
void GroupedMatrixView::MarkCell(std::optional<std::pair<MatrixRow, std::size_t>> cell) {
  marked_ = std::move(cell);
  viewport()->update();
}

// --- Geometry ----------------------------------------------------------------------------------

void GroupedMatrixView::UpdateGeometry() {
  // The order matters here: label extents give the margin, the margin gives the label width, that
  // leaves the room for the cells, and the cell width gives the row height and scroll ranges. It
  // runs again on each resize and whenever the rows change.
  const QFontMetrics metrics = fontMetrics();
  const int width = viewport()->width();
  const int height = viewport()->height();
  const std::size_t columns = column_labels_.size();

  std::vector<int> extent(columns);
  int longest = 0;
  for (std::size_t c = 0; c < columns; ++c) {
    extent[c] = std::min(metrics.horizontalAdvance(column_labels_[c]), kColumnLabelMax);
    longest = std::max(longest, extent[c]);
  }
  // PaintLegend uses three lines of text plus 23 pixels for the bar and gaps. With a text height
  // of 16 that is 71 pixels, and this reserves 86, so short column labels cannot squeeze the
  // legend.
  const int legend_height = 4 * metrics.height() + 22;
  header_height_ =
      std::max(legend_height, static_cast<int>(longest * kRise) + metrics.height() + 8);

  // The widest cell that leaves room for the last labels, which run past the last column.
  const auto margin_for = [&](int cell) {
    // A label starts at the middle of its column and runs right by half its length, so what sticks
    // out is that run less the half cell and whole columns beside it. A last label of 160 pixels
    // with text height 16 and cells of 40 needs 80 + 16 - 20 = 76, and 82 with the padding; the
    // column before it needs only 36.
    int margin = 0;
    for (std::size_t c = 0; c < columns; ++c) {
      const int run = static_cast<int>(extent[c] * kRun) + metrics.height() -
                      static_cast<int>(columns - 1 - c) * cell - cell / 2;
      margin = std::max(margin, run);
    }
    return margin + 6;
  };
  int widest_label = metrics.horizontalAdvance(tr("Mean lift")) * 2;
  for (const QString& label : group_labels_) {
    // The marker is measured too, because RowLabel puts it before each group's label.
    widest_label = std::max(widest_label, metrics.horizontalAdvance(QStringLiteral("▸ ") + label));
  }
  // The labels take what the cells leave at a comfortable size, at least a third or so.
  const int comfortable = static_cast<int>(columns) * 24 + margin_for(24);
  // The upper bound includes 150 as well, so it cannot fall below the lower one, which std::clamp
  // requires. With a width of 1000 and a comfortable size of 330, labels may take up to 670
  // pixels; in a crowded matrix they still get 360.
  label_width_ =
      std::clamp(widest_label + 12, 150, std::max({150, width * 36 / 100, width - comfortable}));

  const int room = width - label_width_;
  cell_width_ = kCellMin;
  // The margin itself depends on the cell width, so widths are tried from the widest down instead
  // of dividing the room. If nothing above kCellMin fits, the minimum stays and the horizontal
  // scroll bar gets a range.
  for (int cell = kCellMax; cell > kCellMin; --cell) {
    if (static_cast<int>(columns) * cell + margin_for(cell) <= room) {
      cell_width_ = cell;
      break;
    }
  }
  right_margin_ = margin_for(cell_width_);
  row_height_ = std::max(metrics.height() + 8, std::min(cell_width_, 30));

  const int content_width = static_cast<int>(columns) * cell_width_ + right_margin_;
  horizontalScrollBar()->setRange(0, std::max(0, content_width - room));
  horizontalScrollBar()->setPageStep(std::max(1, room));
  horizontalScrollBar()->setSingleStep(cell_width_);
  const int view_height = height - header_height_;
  const int content_height = static_cast<int>(rows_.size()) * row_height_ + 4;
  verticalScrollBar()->setRange(0, std::max(0, content_height - view_height));
  verticalScrollBar()->setPageStep(std::max(1, view_height));
  verticalScrollBar()->setSingleStep(row_height_);
}

// Cells move with both scroll bars. The row may be one past the last, which PaintCells uses to
// find where the grid ends.
QRect GroupedMatrixView::CellRect(int row, std::size_t column) const {
  return {label_width_ + static_cast<int>(column) * cell_width_ - horizontalScrollBar()->value(),
          header_height_ + row * row_height_ - verticalScrollBar()->value(), cell_width_,
          row_height_};
}

// Labels follow the vertical scroll bar only, so they stay in place when the cells move sideways.
QRect GroupedMatrixView::LabelRect(int row) const {
  return {0, header_height_ + row * row_height_ - verticalScrollBar()->value(), label_width_,
          row_height_};
}

std::optional<std::pair<int, std::size_t>> GroupedMatrixView::CellAt(QPoint point) const {
  // Until the first layout both the row height and the cell width are 0, so the test on the row
  // height also guards the division by the cell width. Ruling out points left of or above the
  // cells keeps x and y from being negative, where integer division would round towards the first
  // row or column.
  if (point.x() < label_width_ || point.y() < header_height_ || row_height_ <= 0) return {};
  const int x = point.x() - label_width_ + horizontalScrollBar()->value();
  const int y = point.y() - header_height_ + verticalScrollBar()->value();
  const int row = y / row_height_;
  const int column = x / cell_width_;
  if (row >= static_cast<int>(rows_.size()) || column >= static_cast<int>(column_labels_.size())) {
    return {};
  }
  return std::pair{row, static_cast<std::size_t>(column)};
}

std::optional<int> GroupedMatrixView::LabelAt(QPoint point) const {
  // The complement of CellAt across the label width: a point below the header can be on a label or
  // a cell, never both.
  if (point.x() >= label_width_ || point.y() < header_height_ || row_height_ <= 0) return {};
  const int row = (point.y() - header_height_ + verticalScrollBar()->value()) / row_height_;
  if (row >= static_cast<int>(rows_.size())) return {};
  return row;
}

// --- Cells and labels --------------------------------------------------------------------------

const rules::MatrixCell* GroupedMatrixView::CellOf(const MatrixRow& row, std::size_t column) const {
  // Group rows look up the matrix's own cell, premise rows search the premise's list. The pointer
  // refers to data of matrix_ and must not be kept past the next SetMatrix.
  if (!matrix_) return nullptr;
  if (!row.premise) {
    const auto cell = matrix_->CellAt(row.group, column);
    return cell ? &matrix_->groups().cells[*cell] : nullptr;
  }
  const auto premises = matrix_->Premises(row.group);
  if (*row.premise >= premises.size()) return nullptr;
  const auto& cells = premises[*row.premise].cells;
  // The binary search needs a premise's cells in ascending column order. It lands on the first
  // column not below the one asked for, so the equality test afterwards tells a real cell from a
  // gap.
  const auto found = std::lower_bound(
      cells.begin(), cells.end(), column,
      [](const rules::MatrixCell& cell, std::size_t c) { return cell.column < c; });
  return found != cells.end() && found->column == column ? &*found : nullptr;
}

std::vector<std::uint32_t> GroupedMatrixView::RulesOf(const MatrixRow& row,
                                                      std::size_t column) const {
  // Takes the same two paths as CellOf, so a cell without rules gives an empty list rather than an
  // error.
  if (!matrix_) return {};
  if (!row.premise) {
    const auto cell = matrix_->CellAt(row.group, column);
    if (!cell) return {};
    const auto rules = matrix_->CellRules(*cell);
    return {rules.begin(), rules.end()};
  }
  const auto premises = matrix_->Premises(row.group);
  if (*row.premise >= premises.size()) return {};
  return matrix_->PremiseRules(premises[*row.premise], column);
}

QString GroupedMatrixView::RowLabel(const MatrixRow& row) const {
  if (!matrix_ || row.group >= group_labels_.size()) return {};
  if (!row.premise) {
    // The marker is exactly two characters, triangle and space. The tooltip code in viewportEvent
    // cuts off that many, so the two must agree.
    return (open_.contains(row.group) ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) +
           group_labels_[row.group];
  }
  const auto premises = matrix_->Premises(row.group);
  if (*row.premise >= premises.size() || !table_) return {};
  std::string label;
  // A premise's items are read from the table through the first of its rows, so without a table
  // premise rows have no label.
  rules::AppendItemSet(label, *table_, table_->Premise(premises[*row.premise].first_row), ", ");
  return FromBytes(label);
}

QString GroupedMatrixView::DescribeCell(const MatrixRow& row, std::size_t column) const {
  const rules::MatrixCell* cell = CellOf(row, column);
  if (!cell || column >= column_labels_.size()) return {};
  QString premise = RowLabel(row);
  // The group's plain label replaces the row's, as the open or closed marker has no place in a
  // description.
  if (!row.premise) premise = group_labels_[row.group];
  // All five values go into one arg call, which fills the places in a single pass. In a chain of
  // calls, an item name containing something like %3 would itself be filled in.
  return tr("%1\n==> %2\n%3 · mean conf %4 · mean lift %5")
      .arg(premise, column_labels_[column], RuleCount(static_cast<std::size_t>(cell->rules)),
           Number(cell->mean_conf), Number(cell->mean_lift));
}

QColor GroupedMatrixView::ShadeColour(double value) const {
  // Grey stands outside the scale, so a cell without a usable value is not mistaken for a low one.
  if (!std::isfinite(value) || !shade_found_) return QColor(0xb0b0b0);
  // When all shades are equal there is no span to divide by, and the darkest colour is used.
  // Otherwise the value is spread over the four steps between the five colours: in a range of 1 to
  // 3, 2.5 gives 0.75 * 4 = 3, the fourth colour.
  double t = shade_high_ > shade_low_ ? (value - shade_low_) / (shade_high_ - shade_low_) : 1.0;
  t = std::clamp(t, 0.0, 1.0) * static_cast<double>(kScale.size() - 1);
  // Capped at the last step but one so that at + 1 stays inside the scale. The highest value has t
  // = 4, which becomes at = 3 with f = 1, the last colour.
  const std::size_t at = std::min(static_cast<std::size_t>(t), kScale.size() - 2);
  const double f = t - static_cast<double>(at);
  const QColor a(kScale[at]), b(kScale[at + 1]);
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * f),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * f),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * f));
}

double GroupedMatrixView::Diameter(std::int64_t n) const {
  // The balloon's area grows with the rules; the largest fills the cell.
  const double largest = std::min(cell_width_, row_height_) - 4.0;
  // The square root makes the area, not the diameter, proportional to the rules. In a cell 44 wide
  // and 30 high the largest balloon is 26 across, and one with a quarter of the rules 13. The
  // floor of 4 pixels keeps small cells visible.
  const double share = std::min(1.0, static_cast<double>(n) / static_cast<double>(most_rules_));
  return std::max(4.0, largest * std::sqrt(share));
}

// --- Painting ----------------------------------------------------------------------------------

void GroupedMatrixView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  // The painting methods below rely on this check: they use the matrix and divide by the row
  // height without testing either.
  if (!matrix_ || rows_.empty()) {
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect(), Qt::AlignCenter,
                     matrix_ ? tr("No rules to group") : QString());
    return;
  }
  PaintCells(painter);
  PaintRowLabels(painter);
  PaintColumnLabels(painter);
  PaintLegend(painter);
}

void GroupedMatrixView::PaintCells(QPainter& painter) const {
  const QRect area(label_width_, header_height_, viewport()->width() - label_width_,
                   viewport()->height() - header_height_);
  painter.save();
  painter.setClipRect(area);
  // Only rows that the scroll position brings into view are visited, so the cost of a repaint does
  // not grow with the number of open premises.
  const int first = std::max(0, (verticalScrollBar()->value()) / row_height_);
  const int last = std::min(static_cast<int>(rows_.size()) - 1,
                            (verticalScrollBar()->value() + area.height()) / row_height_);
  const std::size_t columns = column_labels_.size();
  const QColor grid(0xe4e4e4);
  const QColor premise_band(0xeef4fb);
  for (int r = first; r <= last; ++r) {
    const MatrixRow& row = rows_[static_cast<std::size_t>(r)];
    const QRect band = CellRect(r, 0).united(CellRect(r, columns - 1));
    if (row.premise) painter.fillRect(band, premise_band);
    painter.setPen(grid);
    painter.drawLine(band.bottomLeft(), band.bottomRight());
    for (std::size_t c = 0; c < columns; ++c) {
      const QRect rect = CellRect(r, c);
      // Columns scrolled out of sight are passed over before the cell lookup, which for premise
      // rows is a search.
      if (rect.right() < area.left() || rect.left() > area.right()) continue;
      const rules::MatrixCell* cell = CellOf(row, c);
      if (!cell) continue;
      const QColor colour = ShadeColour(matrix_->Shade(*cell));
      const double d = Diameter(cell->rules);
      painter.setPen(QPen(colour.darker(150), 1));
      painter.setBrush(colour);
      painter.drawEllipse(QRectF(rect).center(), d / 2, d / 2);
    }
  }
  // One line more than there are columns, to close the right edge. The lines stop at the top of
  // the row after the last, or at the bottom of the viewport if that comes first.
  for (std::size_t c = 0; c <= columns; ++c) {
    const int x = label_width_ + static_cast<int>(c) * cell_width_ - horizontalScrollBar()->value();
    painter.setPen(grid);
    painter.drawLine(x, area.top(), x,
                     std::min(area.bottom(), CellRect(static_cast<int>(rows_.size()), 0).top()));
  }
  if (marked_) {
    // The row is searched by value because its index shifts as groups open and close. The frame is
    // drawn after the balloons so that none covers it, and drawn inwards to stay within the cell.
    const auto found = std::find(rows_.begin(), rows_.end(), marked_->first);
    if (found != rows_.end()) {
      painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(CellRect(static_cast<int>(found - rows_.begin()), marked_->second)
                           .adjusted(1, 1, -1, -1));
    }
  }
  painter.restore();
}

void GroupedMatrixView::PaintRowLabels(QPainter& painter) const {
  painter.save();
  painter.setClipRect(0, header_height_, label_width_, viewport()->height() - header_height_);
  const QFontMetrics metrics = fontMetrics();
  const int first = std::max(0, verticalScrollBar()->value() / row_height_);
  const int last = std::min(static_cast<int>(rows_.size()) - 1,
                            (verticalScrollBar()->value() + viewport()->height()) / row_height_);
  for (int r = first; r <= last; ++r) {
    const MatrixRow& row = rows_[static_cast<std::size_t>(r)];
    const QRect rect = LabelRect(r).adjusted(row.premise ? kIndent : 4, 0, -6, 0);
    if (row.premise) painter.fillRect(LabelRect(r), QColor(0xeef4fb));
    painter.setPen(row.premise ? palette().color(QPalette::PlaceholderText)
                               : palette().color(QPalette::Text));
    // A group's size stays in sight: its items give way.
    QString label = RowLabel(row);
    QString size;
    // Splits a label such as "milk, bread +4" into the items, which may be elided, and " +4",
    // which is painted whole after them. Premise rows and groups of one premise are not split, as
    // a " +" there could only belong to an item's name.
    const qsizetype plus = label.lastIndexOf(QStringLiteral(" +"));
    if (!row.premise && matrix_->groups().groups[row.group].premises > 1 && plus > 0) {
      size = label.mid(plus);
      label.truncate(plus);
    }
    const int size_width = metrics.horizontalAdvance(size);
    const QString items =
        metrics.elidedText(label, Qt::ElideRight, std::max(0, rect.width() - size_width));
    painter.drawText(rect, Qt::AlignVCenter | Qt::AlignLeft, items);
    if (!size.isEmpty()) {
      painter.setPen(palette().color(QPalette::PlaceholderText));
      painter.drawText(rect.adjusted(metrics.horizontalAdvance(items), 0, 0, 0),
                       Qt::AlignVCenter | Qt::AlignLeft, size);
    }
  }
  painter.setPen(QColor(0xc8c8c8));
  painter.drawLine(label_width_ - 1, header_height_, label_width_ - 1, viewport()->height());
  painter.restore();
}

void GroupedMatrixView::PaintColumnLabels(QPainter& painter) const {
  painter.save();
  painter.setClipRect(label_width_, 0, viewport()->width() - label_width_, header_height_);
  const QFontMetrics metrics = fontMetrics();
  painter.setPen(palette().color(QPalette::Text));
  // Puts the middle of the text's height on the slanted line instead of its baseline: an ascent of
  // 12 and a descent of 4 shift it by 4.
  const double middle = (metrics.ascent() - metrics.descent()) / 2.0;
  for (std::size_t c = 0; c < column_labels_.size(); ++c) {
    const QRect cell = CellRect(0, c);
    painter.save();
    // Only x comes from the cell, so the labels follow sideways scrolling but not vertical. The
    // negative angle turns the text anticlockwise, so it rises to the right; the inner save and
    // restore undo the turn and the bold font for the next label.
    painter.translate(cell.center().x(), header_height_ - 4);
    painter.rotate(-kAngle);
    const QString text = metrics.elidedText(column_labels_[c], Qt::ElideRight, kColumnLabelMax);
    if (marked_ && marked_->second == c) {
      QFont bold = painter.font();
      bold.setBold(true);
      painter.setFont(bold);
    }
    painter.drawText(QPointF(2, middle), text);
    painter.restore();
  }
  painter.restore();
}

void GroupedMatrixView::PaintLegend(QPainter& painter) const {
  painter.save();
  painter.fillRect(0, 0, label_width_, header_height_, palette().color(QPalette::Base));
  const QFontMetrics metrics = fontMetrics();
  const int left = 8;
  // The label width is at least 150 after a layout, so the bar is between 134 and 150 pixels wide.
  const int bar_width = std::min(label_width_ - 2 * left, 150);
  int y = 6;
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(QRect(left, y, label_width_ - left, metrics.height()), Qt::AlignLeft,
                   matrix_->groups().by_lift ? tr("Colour: mean lift") : tr("Colour: mean conf"));
  y += metrics.height() + 2;
  QLinearGradient gradient(left, 0, left + bar_width, 0);
  for (std::size_t i = 0; i < kScale.size(); ++i) {
    // The colours sit at 0, 0.25, 0.5, 0.75 and 1, the same even steps as in ShadeColour, so the
    // bar matches the balloons.
    gradient.setColorAt(static_cast<double>(i) / static_cast<double>(kScale.size() - 1),
                        QColor(kScale[i]));
  }
  painter.setPen(QColor(0xa0a0a0));
  painter.setBrush(gradient);
  painter.drawRect(left, y, bar_width, 9);
  y += 11;
  painter.setPen(palette().color(QPalette::Text));
  if (shade_found_) {
    const QRect numbers(left, y, bar_width, metrics.height());
    painter.drawText(numbers, Qt::AlignLeft, Number(shade_low_));
    painter.drawText(numbers, Qt::AlignRight, Number(shade_high_));
  }
  y += metrics.height() + 4;
  // The balloons of the most rules in a cell and of a tenth of that.
  const QString size_title = tr("Size: rules");
  painter.drawText(QPoint(left, y + metrics.ascent()), size_title);
  int x = left + metrics.horizontalAdvance(size_title) + 8;
  const int line_middle = y + metrics.height() / 2;
  // Uses Diameter, as the cells do, so the samples are to scale. A maximum of 250 shows 250 and
  // 25; one of 7 shows 7 and 1, since the second is kept from falling to 0.
  for (const std::int64_t n : {most_rules_, std::max<std::int64_t>(1, most_rules_ / 10)}) {
    const double d = Diameter(n);
    painter.setPen(QColor(0x808080));
    painter.setBrush(QColor(0xd8d8d8));
    painter.drawEllipse(QPointF(x + d / 2, line_middle), d / 2, d / 2);
    x += static_cast<int>(d) + 3;
    painter.setPen(palette().color(QPalette::Text));
    const QString count = Grouped(static_cast<std::size_t>(n));
    painter.drawText(QPoint(x, y + metrics.ascent()), count);
    x += metrics.horizontalAdvance(count) + 10;
  }
  painter.restore();
}

// --- Input -------------------------------------------------------------------------------------

void GroupedMatrixView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateGeometry();
}

void GroupedMatrixView::scrollContentsBy(int, int) {
  // The whole viewport is painted again instead of shifting its pixels, because the header, the
  // labels and the legend do not all move with the cells.
  viewport()->update();
}

void GroupedMatrixView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const auto at = CellAt(event->position().toPoint());
  if (!at) return;
  // A copy, not a reference: a slot connected to cellClicked may toggle a group or set a new
  // matrix, and both rebuild rows_.
  const MatrixRow row = rows_[static_cast<std::size_t>(at->first)];
  if (!CellOf(row, at->second)) return;
  // Marked before the signal, so a slot that changes or removes the mark has the last word. A
  // click on an empty cell returns earlier and leaves the old mark.
  MarkCell(std::pair{row, at->second});
  emit cellClicked(row, static_cast<int>(at->second));
}

// Qt delivers an ordinary press first, so a double click on a cell with rules has already marked
// it and emitted cellClicked. A double click on a premise row closes the group it belongs to.
void GroupedMatrixView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  std::optional<int> row = LabelAt(point);
  if (!row) {
    if (const auto cell = CellAt(point)) row = cell->first;
  }
  if (row) ToggleGroup(rows_[static_cast<std::size_t>(*row)].group);
}

bool GroupedMatrixView::viewportEvent(QEvent* event) {
  // Everything but tooltips has to reach the base class, which passes the viewport's paint, resize
  // and mouse events on to the handlers above.
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  QString tip;
  if (const auto cell = CellAt(help->pos())) {
    tip = DescribeCell(rows_[static_cast<std::size_t>(cell->first)], cell->second);
  } else if (const auto row = LabelAt(help->pos())) {
    const MatrixRow& shown = rows_[static_cast<std::size_t>(*row)];
    // Shows the label in full, where the painted one may be elided, and drops the two-character
    // marker from group labels.
    tip = RowLabel(shown).mid(shown.premise ? 0 : 2) + QLatin1Char('\n') +
          (IsOpen(shown.group) ? tr("Double click to close the group")
                               : tr("Double click to list the group's premises"));
  }
  // A cell without rules has an empty description, so a tip left from a neighbouring cell is taken
  // away.
  if (tip.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(help->globalPos(), tip, viewport());
  }
  return true;
}

}  // namespace quorvel::ui
