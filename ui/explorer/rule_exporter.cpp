#include "rule_exporter.h"

#include <QMainWindow>
#include <QSaveFile>

#include "diff_writers.h"
#include "explorer_status.h"
#include "messages.h"
#include "worker.h"

namespace quorvel::ui {

RuleExporter::RuleExporter(QMainWindow* window, Worker& worker)
    : window_(window), worker_(worker) {}

std::optional<ExportTarget> RuleExporter::Ask() {
  return dialog_->Ask(window_);
}

void RuleExporter::ExportRules(const ExportTarget& target,
                               std::shared_ptr<const rules::RuleTable> table,
                               std::shared_ptr<const RuleView> view) {
  const std::size_t count = view->rows.size();
  Write(
      target,
      [table = std::move(table), view = std::move(view),
       format = target.format](const rules::Sink& sink) {
        rules::RuleColumns columns;
        columns.dataset_size = view->dataset_size;
        rules::WriteRules(*table, view->rows, format, sink, columns);
      },
      tr("Exporting %1…").arg(RuleCount(count)),
      tr("Exported %1 to %2").arg(RuleCount(count), target.path));
}

void RuleExporter::ExportComparison(const ExportTarget& target,
                                    std::shared_ptr<const Comparison> comparison,
                                    std::shared_ptr<const DiffView> view) {
  const std::size_t count = view ? view->records.size() : 0;
  Write(
      target,
      [comparison = std::move(comparison), view = std::move(view),
       format = target.format](const rules::Sink& sink) {
        // As the command line writes it: the text table under its summary line.
        if (format == rules::Format::Text) {
          sink("# " + rules::DiffSummaryText(comparison->diff.summary) + "\n");
        }
        rules::WriteDiff(comparison->Tables(), comparison->diff,
                         view ? view->records : std::vector<std::size_t>{}, format, sink);
      },
      tr("Exporting %1…").arg(Counted(count, tr("record"), tr("records"))),
      tr("Exported the comparison to %1").arg(target.path));
}

void RuleExporter::Write(const ExportTarget& target, Writing write, const QString& doing,
                         const QString& done) {
  ShowStatus(window_, doing);
  ++exports_;
  emit busyChanged();
  auto error = std::make_shared<QString>();
  worker_.Post(
      this,
      [path = target.path, write = std::move(write), error](std::stop_token) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
          *error = file.errorString();
          return;
        }
        write([&file](std::string_view piece) {
          file.write(piece.data(), static_cast<qint64>(piece.size()));
        });
        if (!file.commit()) *error = file.errorString();
      },
      [this, path = target.path, done, error](const JobOutcome& outcome) {
        --exports_;
        emit busyChanged();
        if (outcome.kind == JobOutcome::Kind::kFailed) *error = outcome.message;
        if (error->isEmpty()) {
          ShowStatus(window_, done);
        } else {
          ShowStatus(window_, QString());
          ShowErrorReport(window_, tr("Cannot write \"%1\": %2").arg(path, *error).toStdString());
        }
        emit ended(path, *error);
      });
}

}  // namespace quorvel::ui
