#include "rule_exporter.h"

#include <QMainWindow>
#include <QSaveFile>
#include <algorithm>
#include <stdexcept>

#include "diff_writers.h"
#include "explorer_status.h"
#include "messages.h"
#include "rule_measures.h"
#include "tool_writers.h"
#include "worker.h"

namespace quorvel::ui {

namespace {

/// Writes the view's rows as the tool writes its rule file, as `quorvel-cli rules --format TOOL
/// --dataset-size N` does under the view's dataset size; throws, before writing anything, when
/// the file cannot hold them.
void WriteAsToolFile(const rules::RuleTable& table, const RuleView& view, rules::ToolFormat format,
                     const rules::Sink& sink) {
  if (auto problem = rules::ToolFileProblem(table, view.rows, format)) {
    throw std::runtime_error(*problem);
  }
  // Tools' files hold supports and the measures of the counts.
  const rules::RuleMeasures measures(table, view.dataset_size, rules::SizeFrom::Given,
                                     rules::Adjust::Bh);
  const rules::RuleColumns columns{measures.dataset_size(), &measures, {}};
  rules::WriteToolFile(table, view.rows, format, sink, columns);
}

/// Writes the view's rows with the columns the table shows, as `quorvel-cli rules --measures
/// COLUMNS` writes them for the same query: with a measure in play, conf, lift, lev and conv
/// are the measures' and the measure columns shown follow.
void WriteAsShown(const rules::RuleTable& table, const RuleView& view, rules::Format format,
                  const rules::Sink& sink) {
  rules::RuleColumns columns;
  columns.dataset_size = view.dataset_size;
  std::unique_ptr<rules::RuleMeasures> measures;
  if (view.measured) {
    // In the registry's order, as --measures writes them.
    for (const rules::CountMeasure measure : rules::AddedMeasures()) {
      const auto shown = [measure](rules::Key key) { return rules::MeasureOfKey(key) == measure; };
      if (std::any_of(view.column_keys.begin(), view.column_keys.end(), shown)) {
        columns.added.push_back(measure);
      }
    }
    const rules::MeasurePlan plan = rules::PlanMeasures(view.query, columns.added);
    measures = rules::MakeMeasures(table, view.query, plan.adjusted);
    columns.measures = measures.get();
  }
  rules::WriteRules(table, view.rows, format, sink, columns);
}

}  // namespace

RuleExporter::RuleExporter(QMainWindow* window, Worker& worker)
    : window_(window), worker_(worker) {}

std::optional<ExportTarget> RuleExporter::Ask(Exported what) {
  return dialog_->Ask(window_, what);
}

void RuleExporter::ExportRules(const ExportTarget& target,
                               std::shared_ptr<const rules::RuleTable> table,
                               std::shared_ptr<const RuleView> view) {
  const std::size_t count = view->rows.size();
  Write(
      target,
      [table = std::move(table), view = std::move(view), format = target.format,
       tool_format = target.tool_format](const rules::Sink& sink) {
        if (tool_format) {
          WriteAsToolFile(*table, *view, *tool_format, sink);
          return;
        }
        WriteAsShown(*table, *view, format, sink);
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
      [comparison = std::move(comparison), view = std::move(view), format = target.format,
       tool_file = target.tool_format.has_value()](const rules::Sink& sink) {
        if (tool_file) {
          throw std::runtime_error(
              "a comparison is written as CSV, TSV, JSON or a text table, not as a tool's rule "
              "file");
        }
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
