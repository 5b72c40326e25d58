#pragma once

// "Compare with…": a second rule file read on the worker and diffed with the rules loaded (old)
// as `quorvel-cli diff OLD NEW` does. While the comparison is shown, the table holds the diff's
// records (DiffTableModel over a DiffView) chosen by the status boxes and the filter bar's item
// tests and top N, the scatter plot a quantity of the old rules against the new ones, and the
// item chart the items of the records' rules, until the comparison ends or other rules are
// loaded.

#include <QString>
#include <QStringList>
#include <memory>

#include "diff_view.h"
#include "explorer_jobs.h"
#include "explorer_mode.h"
#include "explorer_status.h"

namespace Ui {
class ExplorerWindow;
}

class QMainWindow;

namespace quorvel::ui {

class DiffTableModel;
class RuleBrowser;
class RuleLoader;

class RuleComparer : public ExplorerMode {
  Q_OBJECT

 public:
  /// The old rules are old_rules' last loaded; the filter bar of filters chooses records too.
  RuleComparer(QMainWindow* window, ::Ui::ExplorerWindow& ui, const StatusLabels& labels,
               ExplorerJobs& jobs, const RuleLoader& old_rules, const RuleBrowser& filters);

  QAbstractTableModel* Model() const override;
  bool SortsAscendingFirst(int column) const override;
  bool IsItemColumn(int column) const override;
  void RequestView() override;
  QString DescribePoint(qint64 position) const override;

  /// Reads the rule file at path on the worker and compares the old rules with its rules; a
  /// file that cannot be read is reported and the view stays as it is.
  void CompareWith(const QString& path);
  /// Back to the rules of the old file, without asking for their view.
  void Leave();
  bool IsComparing() const { return comparison_ != nullptr; }
  bool IsBusy() const { return reading_ > 0; }
  /// The status boxes, the caption and the button's text for the mode shown.
  void ShowMode();
  /// The lines not read as rules: the old file's, and while comparing the new file's after them.
  QStringList BadLineList() const;

  DiffTableModel* model() const { return model_; }
  /// The comparison shown and its view; null while the rules of one file are shown.
  const std::shared_ptr<const Comparison>& comparison() const { return comparison_; }
  const std::shared_ptr<const DiffView>& view() const { return view_; }

 signals:
  void started();
  void ended();
  void busyChanged();

 private:
  void Start(std::shared_ptr<const Comparison> comparison, const QString& new_name,
             QStringList new_bad_line_list);
  /// The status boxes, the item filters, the header's order and the top N as a request.
  DiffQuery CurrentRequest() const;
  void ShowView(std::shared_ptr<const DiffView> view);
  /// Why the scatter plot of the view shown has no point, should it have none.
  QString NoPointText() const;
  QString DescribeRecord(const rules::DiffRecord& record) const;

  const RuleLoader& old_rules_;
  const RuleBrowser& filters_;
  DiffTableModel* model_;
  int reading_ = 0;  ///< files being read to compare
  std::shared_ptr<const Comparison> comparison_;
  std::shared_ptr<const DiffView> view_;
  QString new_file_name_;
  QStringList new_bad_line_list_;
};

}  // namespace quorvel::ui
