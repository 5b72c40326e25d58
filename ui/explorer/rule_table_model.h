#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <optional>

#include "rule_query.h"
#include "rule_table.h"
#include "rule_view.h"

namespace quorvel::ui {

/// A measure as a cell shows it: whole numbers whole, others to 4 significant digits, so that a
/// file's full doubles fit the column; full (the tooltip) gives every digit. Empty when absent.
QVariant MeasureCell(std::optional<double> value, bool full);

/// The explorer's rule table: one row per row of a RuleView, its cells read from the typed
/// columns of the RuleTable when they are shown, so a million rules cost no more than the view's
/// row list. Sorting is asked for with sortRequested; the window sorts on its worker and hands
/// the sorted view back with SetView.
class RuleTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  /// The columns, the ones a narrow window must show first.
  enum Column {
    kRule,
    kPremise,
    kConsequence,
    kConf,
    kLift,
    kPremiseCount,
    kCount,
    kSupport,
    kCoverage,
    kLev,
    kConv,
    kColumnCount
  };

  using QAbstractTableModel::QAbstractTableModel;

  /// Shows view of table; both must stay alive and unchanged while the model shows them.
  void SetView(std::shared_ptr<const rules::RuleTable> table, std::shared_ptr<const RuleView> view);
  const RuleView* view() const { return view_.get(); }
  const rules::RuleTable* table() const { return table_.get(); }

  /// The sort key of one of the fixed columns.
  static rules::Key KeyOf(int column);
  /// The sort key of any column, the view's measure columns included; absent past the last.
  std::optional<rules::Key> SortKey(int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  void sort(int column, Qt::SortOrder order) override;

 signals:
  void sortRequested(int column, Qt::SortOrder order);

 private:
  /// The cell's text; full gives a measure's every digit (the tooltip), else a short form.
  QVariant Display(rules::Row row, int position, int column, bool full) const;
  QString Items(std::span<const rules::ItemId> items) const;
  /// conf, lift, lev or conv of the row at position: the measures' when the view has them.
  std::optional<double> MeasureOf(rules::Row row, int position, rules::Measure measure) const;

  std::shared_ptr<const rules::RuleTable> table_;
  std::shared_ptr<const RuleView> view_;
};

}  // namespace quorvel::ui
