#pragma once

// "Export…": what the table shows, written on the worker through QSaveFile (a failed export
// leaves an existing file as it was): the rules of a view, filtered and in its order, as
// `quorvel-cli rules --format` writes them (a tool's rule file too), or a comparison's records as
// `quorvel-cli diff` does.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "diff_view.h"
#include "export_dialog.h"
#include "rule_table.h"
#include "rule_view.h"
#include "rule_writers.h"

class QMainWindow;

namespace quorvel::ui {

class Worker;

class RuleExporter : public QObject {
  Q_OBJECT

 public:
  RuleExporter(QMainWindow* window, Worker& worker);

  void SetDialog(std::unique_ptr<ExportDialog> dialog) { dialog_ = std::move(dialog); }
  /// Asks for a file and a format for what; nothing when the user cancels.
  std::optional<ExportTarget> Ask(Exported what);
  /// A tool's rule file that cannot hold the rows (SPMF without a rule's count) is not written;
  /// the user hears why.
  void ExportRules(const ExportTarget& target, std::shared_ptr<const rules::RuleTable> table,
                   std::shared_ptr<const RuleView> view);
  /// The text table goes under the diff's summary line, as the command line writes it.
  void ExportComparison(const ExportTarget& target, std::shared_ptr<const Comparison> comparison,
                        std::shared_ptr<const DiffView> view);
  bool IsBusy() const { return exports_ > 0; }

 signals:
  /// An export ended; error is empty when the file was written.
  void ended(const QString& path, const QString& error);
  void busyChanged();

 private:
  /// Writes what a job gives to its sink into the target's file.
  using Writing = std::function<void(const rules::Sink&)>;
  /// Runs write on the worker into target's file; the status bar says what (`doing`) and, once
  /// written, `done`.
  void Write(const ExportTarget& target, Writing write, const QString& doing, const QString& done);

  QMainWindow* window_;
  Worker& worker_;
  std::unique_ptr<ExportDialog> dialog_ = std::make_unique<FileExportDialog>();
  int exports_ = 0;  ///< exports under way
};

}  // namespace quorvel::ui
