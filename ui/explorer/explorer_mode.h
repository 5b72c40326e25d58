#pragma once

// What the explorer's table and plots show: the rules of one file (RuleBrowser) or the
// comparison of two (RuleComparer). The window hands the header's clicks, the scatter plot's
// hover and the view requests to the one shown. Both build their views on the explorer's worker
// and report into the same window and status bar; what they share of that lives here.

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>

#include "explorer_jobs.h"
#include "explorer_status.h"
#include "rule_table.h"

namespace Ui {
class ExplorerWindow;
}

class QAbstractTableModel;
class QMainWindow;

namespace quorvel::ui {

/// A column to sort by and its direction.
struct SortState {
  std::optional<int> column;
  Qt::SortOrder order = Qt::DescendingOrder;
};

class ExplorerMode : public QObject {
  Q_OBJECT

 public:
  virtual QAbstractTableModel* Model() const = 0;
  /// The header's column and order, which the next view follows.
  SortState& Sort() { return sort_; }
  /// Whether a first click on the column sorts its smallest values first.
  virtual bool SortsAscendingFirst(int column) const = 0;
  /// Whether the column lists items; it gets a wide section.
  virtual bool IsItemColumn(int column) const = 0;
  /// Asks the worker for the view of the current settings.
  virtual void RequestView() = 0;
  /// The tooltip of the scatter plot's point at position; empty when there is none.
  virtual QString DescribePoint(qint64 position) const = 0;

 signals:
  /// A setting that the view follows was edited.
  void edited();
  /// A new view is on screen: table, plots and count show it.
  void viewShown();

 protected:
  ExplorerMode(QMainWindow* window, ::Ui::ExplorerWindow& ui, const StatusLabels& labels,
               ExplorerJobs& jobs);

  /// Builds a view on the worker, as the newest request (an older one still running is stopped),
  /// and hands it to show on this thread. build(stop) gives the view, or nothing once stop()
  /// says so; show gets null for a job that failed (after its report) or built nothing.
  template <typename View, typename Build, typename Show>
  void PostViewJob(Build build, Show show) {
    auto built = std::make_shared<std::shared_ptr<const View>>();
    jobs_.PostView(
        this,
        [build = std::move(build), built](std::stop_token stop) mutable {
          std::optional<View> view = build([&stop] { return stop.stop_requested(); });
          if (view) *built = std::make_shared<const View>(std::move(*view));
        },
        [this, built, show = std::move(show)](const JobOutcome& outcome) {
          show(ReportedFailure(window_, outcome) ? nullptr : std::move(*built));
        });
  }
  /// Ends showing a new view: the status message is done with, and the window hears of it.
  void AnnounceView();
  /// The names of items joined by blanks, as the point tooltips list a side of a rule.
  static QString ItemNames(const rules::RuleTable& table, std::span<const rules::ItemId> items);

  QMainWindow* window_;
  ::Ui::ExplorerWindow& ui_;
  StatusLabels labels_;
  ExplorerJobs& jobs_;
  SortState sort_;
};

}  // namespace quorvel::ui
