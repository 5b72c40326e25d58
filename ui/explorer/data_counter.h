#pragma once

// "Data…" and "Holdout…": the rules shown counted again in the transactions they were mined
// from, or in transactions held out, as the command line's --data and --holdout count them. The
// counting runs on the worker (Cancel drops it); the table with the new counts is a copy of the
// table as read, swapped in like a fresh load, so removing the data shows the file's counts
// again. A file that fits no data layout or shares no item with the rules is reported and the
// rules shown stay.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "explorer_jobs.h"
#include "recount.h"
#include "rule_loader.h"
#include "rule_query.h"

class QMainWindow;

namespace quorvel::ui {

/// Which counts a data file gives: the rules' own (--data) or held-out ones (--holdout).
enum class DataRole { Data, Holdout };

class DataCounter : public QObject {
  Q_OBJECT

 public:
  DataCounter(QMainWindow* window, ExplorerJobs& jobs, const RuleLoader& loader);

  /// Reads the data file at path on the worker and counts the rules in it.
  void CountIn(const QString& path, DataRole role);
  /// Shows the rules without the counts of role's file.
  void Remove(DataRole role);
  /// Stops a counting that runs; the rules shown stay.
  void Cancel();
  /// Forgets the data files: other rules are loaded.
  void Forget();

  bool IsBusy() const { return counting_; }
  bool Has(DataRole role) const { return Of(role).has_value(); }
  /// The name of role's data file; empty without one.
  QString FileName(DataRole role) const;
  /// The held-out p-values are adjusted as adjust says (from the next counting on).
  void SetAdjust(rules::Adjust adjust) { adjust_ = adjust; }
  /// Adjusts the held-out p-values of the rules shown anew when adjust is another method.
  void Readjust(rules::Adjust adjust);

 signals:
  /// The table with the counts asked for is on its way to the worker; parsed says where its
  /// dataset size comes from, and its first view follows.
  void applied(const ParseResult& parsed);
  void busyChanged();

 private:
  /// The counts of one data file, and the table as read that they count.
  struct Counted {
    QString file_name;
    std::shared_ptr<const rules::RuleCounts> counts;
    std::shared_ptr<const rules::RuleTable> counted_for;
  };

  std::optional<Counted>& Of(DataRole role) { return role == DataRole::Data ? data_ : holdout_; }
  const std::optional<Counted>& Of(DataRole role) const {
    return role == DataRole::Data ? data_ : holdout_;
  }
  void SetCounting(bool counting);
  /// Swaps in the table as read with the counts of the files given, on the worker.
  void Apply();

  QMainWindow* window_;
  ExplorerJobs& jobs_;
  const RuleLoader& loader_;
  bool counting_ = false;
  rules::Adjust adjust_ = rules::Adjust::Bh;
  std::optional<Counted> data_;
  std::optional<Counted> holdout_;
};

}  // namespace quorvel::ui
