/*
 * Feeds a Qt table view with the rules of a RuleView, working out each cell from the shared
 * RuleTable when it is asked for. SetView supplies the table and view as a pair; data() turns a
 * model row into a table row through the view's row list and lets Display pick the cell. Columns
 * below kColumnCount are fixed, and the view's own measure columns follow them. Sorting leaves the
 * model as it is and only emits a request, so a new order appears with the next SetView.
 */
#include "rule_table_model.h"

#include <array>
#include <cmath>

#include "rule_writers.h"

namespace quorvel::ui {

using rules::Key;
using rules::Row;

namespace {

// Indexed by Column, so the order must match that enum. The two item columns map to size keys,
// which is why they sort by the number of items and not by their text.
constexpr std::array<Key, RuleTableModel::kColumnCount> kColumnKeys{
    Key::Rule,  Key::PremiseSize, Key::ConsequenceSize, Key::Conf, Key::Lift, Key::PremiseCount,
    Key::Count, Key::Support,     Key::Coverage,        Key::Lev,  Key::Conv};

// Indexed by Column too; a column moved in the enum must move here and in kColumnKeys.
const char* const kHeaders[RuleTableModel::kColumnCount] = {
    QT_TRANSLATE_NOOP("RuleTableModel", "rule"),
    QT_TRANSLATE_NOOP("RuleTableModel", "premise"),
    QT_TRANSLATE_NOOP("RuleTableModel", "consequence"),
    QT_TRANSLATE_NOOP("RuleTableModel", "conf"),
    QT_TRANSLATE_NOOP("RuleTableModel", "lift"),
    QT_TRANSLATE_NOOP("RuleTableModel", "premise count"),
    QT_TRANSLATE_NOOP("RuleTableModel", "count"),
    QT_TRANSLATE_NOOP("RuleTableModel", "support"),
    QT_TRANSLATE_NOOP("RuleTableModel", "coverage"),
    QT_TRANSLATE_NOOP("RuleTableModel", "lev"),
    QT_TRANSLATE_NOOP("RuleTableModel", "conv"),
};

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QVariant MeasureCell(std::optional<double> value, bool full) {
  if (!value) return {};
  if (full) return QString::fromStdString(rules::FormatNumber(*value));
  // The 1e15 bound keeps the cast within qlonglong and sends infinities to the general format.
  // 123456 shows as 123456, where 4 significant digits would give 1.235e+05; 0.123456 shows as
  // 0.1235.
  if (std::abs(*value) < 1e15 && *value == std::trunc(*value)) {
    return QString::number(static_cast<qlonglong>(*value));
  }
  return QString::number(*value, 'g', 4);
}

void RuleTableModel::SetView(std::shared_ptr<const rules::RuleTable> table,
                             std::shared_ptr<const RuleView> view) {
  // Table and view change inside one reset, because the view's rows are indices into its own
  // table. The reset makes attached views drop their indexes and ask again for row and column
  // counts.
  beginResetModel();
  table_ = std::move(table);
  view_ = std::move(view);
  endResetModel();
}

Key RuleTableModel::KeyOf(int column) {
  // at() throws for a column outside the fixed ones; SortKey checks the range first.
  return kColumnKeys.at(static_cast<std::size_t>(column));
}

std::optional<Key> RuleTableModel::SortKey(int column) const {
  if (column >= 0 && column < kColumnCount) return KeyOf(column);
  // For a negative column this wraps to a huge number, but the next line rejects such a column
  // before extra is used. With 11 fixed columns, column 12 gives extra 1, the view's second
  // measure column.
  const std::size_t extra = static_cast<std::size_t>(column - kColumnCount);
  if (column < kColumnCount || !view_ || extra >= view_->column_keys.size()) return std::nullopt;
  return view_->column_keys[extra];
}

int RuleTableModel::rowCount(const QModelIndex& parent) const {
  // A flat table: a valid parent is a cell, and cells have no children.
  if (parent.isValid() || !view_) return 0;
  return static_cast<int>(view_->rows.size());
}

int RuleTableModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return kColumnCount + (view_ ? static_cast<int>(view_->column_keys.size()) : 0);
}

QVariant RuleTableModel::data(const QModelIndex& index, int role) const {
  if (!view_ || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
    return {};
  const Row row = view_->rows[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return Display(row, index.row(), index.column(), false);
    case Qt::ToolTipRole:
      return Display(row, index.row(), index.column(), true);
    case Qt::TextAlignmentRole:
      if (index.column() == kPremise || index.column() == kConsequence)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    default:
      return {};
  }
}

// row indexes the table, while position indexes the vectors the view holds per shown row. The
// first line shown has position 0 but may be table row 57, so the two must not be swapped.
QVariant RuleTableModel::Display(Row row, int position, int column, bool full) const {
  const rules::RuleTable& t = *table_;
  // A count that the file lacks shows an empty cell, never 0.
  const auto whole = [](std::optional<std::int64_t> count) -> QVariant {
    if (!count) return {};
    return QVariant::fromValue(static_cast<qlonglong>(*count));
  };
  if (column >= kColumnCount) {
    // The view stores NaN for an absent value; it becomes an empty cell here.
    const double value = view_->column_values[static_cast<std::size_t>(column - kColumnCount)]
                                             [static_cast<std::size_t>(position)];
    return MeasureCell(std::isnan(value) ? std::nullopt : std::optional<double>(value), full);
  }
  switch (column) {
    case kRule:
      return QVariant::fromValue(static_cast<qlonglong>(t.rule_number[row]));
    case kPremise:
      return Items(t.Premise(row));
    case kConsequence:
      return Items(t.Consequence(row));
    case kPremiseCount:
      return whole(t.PremiseCount(row));
    case kCount:
      return whole(t.Count(row));
    // Support and coverage follow the view's dataset size, not the one the log was read with;
    // a support the file states stands as written.
    case kSupport:
      return MeasureCell(t.Support(row, view_->dataset_size), full);
    case kCoverage:
      return MeasureCell(t.Coverage(row, view_->dataset_size), full);
    case kConf:
      return MeasureCell(MeasureOf(row, position, rules::Measure::Conf), full);
    case kLift:
      return MeasureCell(MeasureOf(row, position, rules::Measure::Lift), full);
    case kLev:
      return MeasureCell(MeasureOf(row, position, rules::Measure::Lev), full);
    case kConv:
      return MeasureCell(MeasureOf(row, position, rules::Measure::Conv), full);
    default:
      return {};
  }
}

std::optional<double> RuleTableModel::MeasureOf(Row row, int position,
                                                rules::Measure measure) const {
  // A measured view carries the values its query selected and sorted by, so the cells agree with
  // the row order. Otherwise the table's own value is read, by row and not by position.
  if (!view_->measured) return table_->MeasureOf(row, measure);
  const double value =
      view_->measured_values[static_cast<std::size_t>(measure)][static_cast<std::size_t>(position)];
  if (std::isnan(value)) return std::nullopt;
  return value;
}

QString RuleTableModel::Items(std::span<const rules::ItemId> items) const {
  QString text;
  for (const rules::ItemId id : items) {
    if (!text.isEmpty()) text += QLatin1Char(' ');
    const std::string_view name = table_->ItemName(id);
    text += QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  }
  return text;
}

QVariant RuleTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  if (section >= kColumnCount) {
    // The dereference holds because the range check above admits an extra section only when the
    // view has a key for it.
    const rules::Key key = *SortKey(section);
    if (role == Qt::DisplayRole) return Text(rules::KeyName(key));
    if (role == Qt::ToolTipRole) {
      if (const auto measure = rules::MeasureOfKey(key))
        return Text(rules::InfoOf(*measure).formula);
    }
    return {};
  }
  if (role == Qt::DisplayRole) return tr(kHeaders[section]);
  if (role == Qt::ToolTipRole && (section == kPremise || section == kConsequence)) {
    return tr("Sorts by the number of items");
  }
  return {};
}

void RuleTableModel::sort(int column, Qt::SortOrder order) {
  // Qt uses column -1 to ask for no sorting; that request is dropped and the present order stays.
  if (column < 0 || column >= columnCount()) return;
  emit sortRequested(column, order);
}

}  // namespace quorvel::ui
