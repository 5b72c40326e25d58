/*
 * Serves the records of a comparison to a table view without storing any cell text. Each lookup
 * goes from the row through the view's index list to a diff record, and from there to the rule
 * table that holds the record's rule. Until SetView has supplied a view the model reports no rows.
 * Calling sort leaves the rows as they are and only emits a signal; another order takes another
 * view through SetView.
 */
#include "diff_table_model.h"

#include "diff_writers.h"
#include "rule_table_model.h"

namespace quorvel::ui {

namespace {

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Items(const rules::RuleTable& table, std::span<const rules::ItemId> items) {
  QString text;
  for (const rules::ItemId id : items) {
    if (!text.isEmpty()) text += QLatin1Char(' ');
    text += Text(table.ItemName(id));
  }
  return text;
}

}  // namespace

void DiffTableModel::SetView(std::shared_ptr<const Comparison> comparison,
                             std::shared_ptr<const DiffView> view) {
  // Both pointers change together inside the reset, because the view's records are indices into
  // this comparison's diff.
  beginResetModel();
  comparison_ = std::move(comparison);
  view_ = std::move(view);
  endResetModel();
}

const rules::DiffRecord& DiffTableModel::RecordAt(int row) const {
  return comparison_->diff.records[view_->records[static_cast<std::size_t>(row)]];
}

int DiffTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !view_) return 0;
  return static_cast<int>(view_->records.size());
}

int DiffTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kDiffColumnCount;
}

QVariant DiffTableModel::data(const QModelIndex& index, int role) const {
  // A missing view or a row out of range is caught here, before RecordAt, which checks nothing
  // itself.
  if (!view_ || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
    return {};
  const rules::DiffRecord& record = RecordAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return Display(record, index.column(), false);
    case Qt::ToolTipRole:
      return Display(record, index.column(), true);
    case Qt::TextAlignmentRole:
      if (index.column() == kStatusColumn || index.column() == kPremiseColumn ||
          index.column() == kConsequenceColumn)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant DiffTableModel::Display(const rules::DiffRecord& record, int column, bool full) const {
  const rules::DiffTables tables = comparison_->Tables();
  switch (column) {
    case kStatusColumn:
      return Text(rules::DiffStatusName(record.status));
    case kPremiseColumn:
      // A row number means something only in the table it came from, so table and row are both
      // asked for by the same record.
      return Items(tables.TableOf(record), tables.TableOf(record).Premise(tables.RowOf(record)));
    case kConsequenceColumn:
      return Items(tables.TableOf(record),
                   tables.TableOf(record).Consequence(tables.RowOf(record)));
    default:
      break;
  }
  const std::optional<rules::DiffField> field = FieldOfColumn(column);
  if (!field) return {};
  return MeasureCell(rules::DiffValue(tables, record, *field), full);
}

QVariant DiffTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount() ||
      role != Qt::DisplayRole) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  // The section is used as an index, so the names have to be in the order of DiffColumn and at
  // least kDiffColumnCount of them.
  return Text(rules::DiffRecordFieldNames()[static_cast<std::size_t>(section)]);
}

void DiffTableModel::sort(int column, Qt::SortOrder order) {
  // A view may pass -1 to mean no sorting; that asks for nothing.
  if (column < 0 || column >= columnCount()) return;
  emit sortRequested(column, order);
}

}  // namespace quorvel::ui
