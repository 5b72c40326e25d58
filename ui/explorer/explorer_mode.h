#pragma once

// What the explorer's table and plots show: the rules of one file (RuleBrowser) or the
// comparison of two (RuleComparer). The window hands the header's clicks, the scatter plot's
// hover and the view requests to the one shown.

#include <QString>
#include <QtGlobal>
#include <optional>

class QAbstractTableModel;

namespace quorvel::ui {

/// A column to sort by and its direction.
struct SortState {
  std::optional<int> column;
  Qt::SortOrder order = Qt::DescendingOrder;
};

class ExplorerMode {
 public:
  virtual ~ExplorerMode() = default;

  virtual QAbstractTableModel* Model() const = 0;
  /// The header's column and order, which the next view follows.
  virtual SortState& Sort() = 0;
  /// Whether a first click on the column sorts its smallest values first.
  virtual bool SortsAscendingFirst(int column) const = 0;
  /// Whether the column lists items; it gets a wide section.
  virtual bool IsItemColumn(int column) const = 0;
  /// Asks the worker for the view of the current settings.
  virtual void RequestView() = 0;
  /// The tooltip of the scatter plot's point at position; empty when there is none.
  virtual QString DescribePoint(qint64 position) const = 0;

 protected:
  ExplorerMode() = default;
  ExplorerMode(const ExplorerMode&) = default;
  ExplorerMode& operator=(const ExplorerMode&) = default;
};

}  // namespace quorvel::ui
