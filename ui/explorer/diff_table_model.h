#pragma once

#include <QAbstractTableModel>
#include <memory>

#include "diff_view.h"

namespace quorvel::ui {

/// The explorer's table while it compares two rule files: one row per record of a DiffView, with
/// the columns and names of the diff writers, its cells read from the two tables when they are
/// shown. Sorting is asked for with sortRequested, as in RuleTableModel.
class DiffTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  /// Shows view of comparison; both stay alive and unchanged while the model shows them.
  void SetView(std::shared_ptr<const Comparison> comparison, std::shared_ptr<const DiffView> view);
  const DiffView* view() const { return view_.get(); }
  const Comparison* comparison() const { return comparison_.get(); }
  /// The record shown in row; the row must be shown.
  const rules::DiffRecord& RecordAt(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  void sort(int column, Qt::SortOrder order) override;

 signals:
  void sortRequested(int column, Qt::SortOrder order);

 private:
  /// The cell's text; full gives a number's every digit (the tooltip), else a short form.
  QVariant Display(const rules::DiffRecord& record, int column, bool full) const;

  std::shared_ptr<const Comparison> comparison_;
  std::shared_ptr<const DiffView> view_;
};

}  // namespace quorvel::ui
