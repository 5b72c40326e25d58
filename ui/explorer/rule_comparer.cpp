/*
 * Reads a second rule file on the worker, matches it with the loaded rules and shows the resulting
 * records in place of the rules. CompareWith posts the reading job; its callback hands the
 * Comparison to Start, which asks for a first DiffView through RequestView, and ShowView puts that
 * into the model, the plots and the labels. comparison_ decides the mode: it is set in Start,
 * reset in Leave, and a view whose comparison is no longer the current one is dropped. The item
 * tests and the top N come from the RuleBrowser, the statuses and the axes from this class's own
 * widgets.
 */
#include "rule_comparer.h"

#include <QFileInfo>
#include <QMainWindow>
#include <functional>

#include "diff_table_model.h"
#include "diff_writers.h"
#include "item_bar_chart.h"
#include "log_file.h"
#include "rule_browser.h"
#include "rule_loader.h"
#include "rule_writers.h"
#include "scatter_plot.h"
#include "ui_explorer_window.h"

namespace quorvel::ui {

namespace {

/// Reads the rule file at path and diffs the old rules with its rules (on the worker); null
/// when stopped or without old rules.
std::shared_ptr<const Comparison> ReadAndCompare(const QString& path, const WorkerRules& old,
                                                 QStringList& bad_line_list,
                                                 const std::stop_token& stop) {
  std::string bytes = ReadLogFile(path, stop);
  // Without a loaded file there is nothing to compare with; the null result makes CompareWith
  // leave everything as it was.
  if (stop.stop_requested() || !old.table) return nullptr;
  // A throw ends the job, and CompareWith's callback reports it from the outcome.
  ReadRules read = ReadRulesOrThrow(bytes, path);
  bytes = {};
  bad_line_list = std::move(read.bad_line_list);
  auto made = std::make_shared<Comparison>();
  // Shares the old table, so the comparison keeps it alive even when other rules are loaded; the
  // records of the diff refer to rows of both tables.
  made->old_table = old.table;
  made->new_table = std::make_shared<const rules::RuleTable>(std::move(read.file.table));
  made->new_bad_lines = read.file.bad_lines.size();
  // The last chance to stop: DiffRules is given no stop token and runs to its end.
  if (stop.stop_requested()) return nullptr;
  made->diff = rules::DiffRules(*made->old_table, *made->new_table);
  return made;
}

}  // namespace

// The loader and the browser are kept as references and have to outlive this object. Only the
// status boxes and the axes are connected here; edits of the filter bar are passed on by
// RuleBrowser.
RuleComparer::RuleComparer(QMainWindow* window, ::Ui::ExplorerWindow& ui,
                           const StatusLabels& labels, ExplorerJobs& jobs,
                           const RuleLoader& old_rules, const RuleBrowser& filters)
    : ExplorerMode(window, ui, labels, jobs),
      old_rules_(old_rules),
      filters_(filters),
      model_(new DiffTableModel(this)) {
  for (QCheckBox* status : {ui_.chk_gained, ui_.chk_lost, ui_.chk_changed, ui_.chk_same}) {
    connect(status, &QCheckBox::toggled, this, &RuleComparer::edited);
  }
  connect(ui_.cmb_axes, &QComboBox::currentIndexChanged, this, &RuleComparer::edited);
}

QAbstractTableModel* RuleComparer::Model() const {
  return model_;
}

bool RuleComparer::SortsAscendingFirst(int column) const {
  // The first direction depends on the column's sort key, unlike in RuleBrowser, where only the
  // rule number starts ascending.
  return rules::AscendingByDefault(SortKeyOfColumn(column));
}

bool RuleComparer::IsItemColumn(int column) const {
  return column == kPremiseColumn || column == kConsequenceColumn;
}

// Reading, parsing and matching are one job; the first view of the records follows it.
void RuleComparer::CompareWith(const QString& path) {
  // A count and not a flag, since a second file can be asked for while the first is still being
  // read; IsBusy holds until both are done.
  ++reading_;
  ShowStatus(window_, tr("Reading %1 to compare…").arg(path));
  emit busyChanged();
  auto comparison = std::make_shared<std::shared_ptr<const Comparison>>();
  auto bad_line_list = std::make_shared<QStringList>();
  jobs_.worker().Post(
      this,
      [rules = jobs_.rules(), path, comparison, bad_line_list](std::stop_token stop) {
        *comparison = ReadAndCompare(path, *rules, *bad_line_list, stop);
      },
      [this, path, comparison, bad_line_list](const JobOutcome& outcome) {
        // Counted down before the outcome is looked at, so a failed read ends the busy state as
        // well.
        --reading_;
        emit busyChanged();
        if (ReportedFailure(window_, outcome)) return;
        // Null when the job was stopped or had no old rules: the view then stays as it is.
        if (*comparison) Start(*comparison, QFileInfo(path).fileName(), std::move(*bad_line_list));
      });
}

void RuleComparer::Start(std::shared_ptr<const Comparison> comparison, const QString& new_name,
                         QStringList new_bad_line_list) {
  comparison_ = std::move(comparison);
  new_file_name_ = new_name;
  new_bad_line_list_ = std::move(new_bad_line_list);
  // The sort and the view belong to the comparison before; the old view's records would point into
  // another diff. The model has no view until the first one is built.
  sort_ = {};
  view_.reset();
  model_->SetView(comparison_, nullptr);
  // Emitted once comparison_ is set, so whoever listens finds IsComparing() true, and before the
  // first view is asked for.
  emit started();
  const rules::RuleDiff& diff = comparison_->diff;
  const QString old_name = RulesName(old_rules_.FileName());
  // All texts go into one arg call, so a file name that contains something like "%3" is left as it
  // is.
  ui_.lbl_comparison->setText(
      tr("Old: %1 · new: %2 · %3 · duplicate rules: %4 old, %5 new · lines not read: %6 old, "
         "%7 new")
          .arg(old_name, RulesName(new_file_name_), FromBytes(rules::DiffSummaryText(diff.summary)),
               Grouped(diff.old_duplicates.size()), Grouped(diff.new_duplicates.size()),
               Grouped(old_rules_.Parsed().bad_lines), Grouped(comparison_->new_bad_lines)));
  window_->setWindowTitle(tr("%1 → %2 — comparison — Rule explorer — Quorvel")
                              .arg(old_name, RulesName(new_file_name_)));
  ShowStatus(window_, tr("Comparing…"));
  RequestView();
}

void RuleComparer::Leave() {
  // Without a comparison nothing happens, so ended is emitted once for each one left. A view job
  // still running holds its own share of the comparison, and its result is dropped in RequestView.
  if (!comparison_) return;
  comparison_.reset();
  view_.reset();
  model_->SetView(nullptr, nullptr);
  new_bad_line_list_.clear();
  emit ended();
}

void RuleComparer::ShowMode() {
  const bool comparing = IsComparing();
  ui_.box_statuses->setVisible(comparing);
  ui_.lbl_comparison->setVisible(comparing);
  ui_.btn_compare->setText(comparing ? tr("End &comparison") : tr("&Compare with…"));
  ui_.btn_compare->setToolTip(
      comparing ? tr("Shows the rules of the old file again")
                : tr("Compares the rules shown (old) with the rules of another file (new)"));
}

QStringList RuleComparer::BadLineList() const {
  QStringList list = old_rules_.Parsed().bad_line_list;
  // Headings appear only when the new file has such lines. Two old lines and one new give five
  // entries: a heading and two lines, then a heading and one line. With no old lines only the new
  // file's heading is added.
  if (comparison_ && !new_bad_line_list_.isEmpty()) {
    if (!list.isEmpty()) list.prepend(tr("%1 (old):").arg(RulesName(old_rules_.FileName())));
    list << tr("%1 (new):").arg(RulesName(new_file_name_)) << new_bad_line_list_;
  }
  return list;
}

DiffQuery RuleComparer::CurrentRequest() const {
  DiffQuery request;
  rules::DiffRecordQuery& records = request.records;
  records.filter.items = filters_.ItemTests();
  // The statuses go by position: gained, lost, changed, same.
  records.filter.statuses = {ui_.chk_gained->isChecked(), ui_.chk_lost->isChecked(),
                             ui_.chk_changed->isChecked(), ui_.chk_same->isChecked()};
  if (sort_.column) {
    // The header's order is the one shown, whatever the key's own direction.
    records.sort = SortKeyOfColumn(*sort_.column);
    records.direction = sort_.order == Qt::AscendingOrder ? rules::SortDirection::Ascending
                                                          : rules::SortDirection::Descending;
  }
  records.top = filters_.Top();
  // Index 1 is lift; any other, also -1 for no selection, is conf.
  request.axes = ui_.cmb_axes->currentIndex() == 1 ? rules::Quantity::Lift : rules::Quantity::Conf;
  return request;
}

void RuleComparer::RequestView() {
  // Call this only while comparing, since the job dereferences the comparison. The request is made
  // here because it reads widgets; the job works on its copy.
  PostViewJob<DiffView>(
      [comparison = comparison_, request = CurrentRequest()](const std::function<bool()>& stop) {
        return BuildDiffView(*comparison, request, stop);
      },
      [this, comparison = comparison_](std::shared_ptr<const DiffView> view) {
        // A view of a comparison that has ended since is not shown.
        if (comparison == comparison_) ShowView(std::move(view));
      });
}

void RuleComparer::ShowView(std::shared_ptr<const DiffView> view) {
  if (!view) return;
  // Set before the lines below, as NoPointText reads view_ and not a parameter.
  view_ = std::move(view);
  model_->SetView(comparison_, view_);
  ui_.plot_scatter->SetView(view_->points, NoPointText());
  const QString quantity = FromBytes(rules::QuantityName(view_->axes));
  ui_.plot_scatter->SetAxisTitles(tr("old %1").arg(quantity), tr("new %1").arg(quantity),
                                  tr("status"));
  ui_.plot_items->SetItems(view_->top_items);
  labels_.count->setText(
      tr("%1 of %2")
          .arg(Grouped(view_->records.size()),
               Counted(comparison_->diff.records.size(), tr("record"), tr("records"))));
  // Shown when either file had lines that were not read as rules.
  labels_.bad_lines->setVisible(old_rules_.Parsed().bad_lines > 0 ||
                                comparison_->new_bad_lines > 0);
  AnnounceView();
}

QString RuleComparer::NoPointText() const {
  if (view_->records.empty()) return tr("No record passes the filters");
  // Every record shown is gained or lost: their statuses say why none is drawn.
  QStringList why;
  if (ui_.chk_gained->isChecked()) why << tr("gained rules have no old value");
  if (ui_.chk_lost->isChecked()) why << tr("lost rules have no new value");
  // Neither box is ticked, so the records shown are changed or same ones that lack the quantity of
  // the axes. Past this line the list has a first entry to capitalise.
  if (why.isEmpty()) return tr("No record shown has both an old and a new value");
  why.front()[0] = why.front()[0].toUpper();
  // With both boxes ticked the text is "Gained rules have no old value," and, on a second line,
  // "lost rules have no new value".
  return why.join(QStringLiteral(",\n"));
}

QString RuleComparer::DescribePoint(qint64 position) const {
  if (position < 0 || position >= model_->rowCount()) return {};
  QString text = DescribeRecord(model_->RecordAt(static_cast<int>(position)));
  // The same position finds the record in the model and its point in the plot. Several rules can
  // share one point, while only this record is described.
  const std::uint32_t rules = ui_.plot_scatter->RulesAt(static_cast<std::size_t>(position));
  if (rules > 1) {
    text += QLatin1Char('\n') + tr("%1 on this point").arg(RuleCount(rules));
  }
  return text;
}

QString RuleComparer::DescribeRecord(const rules::DiffRecord& record) const {
  const rules::DiffTables tables = comparison_->Tables();
  // The row is valid only in the table TableOf gives for the same record: a gained rule, for one,
  // is not in the old table.
  const rules::RuleTable& table = tables.TableOf(record);
  const rules::Row row = tables.RowOf(record);
  QString text =
      tr("%1: %2 ==> %3")
          .arg(FromBytes(rules::DiffStatusName(record.status)),
               ItemNames(table, table.Premise(row)), ItemNames(table, table.Consequence(row)));
  // A value that is missing on one side, such as the old one of a gained rule, is written as "-".
  const auto number = [](std::optional<double> value) {
    return value ? FromBytes(rules::FormatNumber(*value)) : QStringLiteral("-");
  };
  for (const rules::Quantity quantity : {rules::Quantity::Conf, rules::Quantity::Lift}) {
    const rules::QuantityValues values = rules::ValuesOf(tables, record, quantity);
    text += QLatin1Char('\n') + tr("%1 %2 → %3")
                                    .arg(FromBytes(rules::QuantityName(quantity)),
                                         number(values.old_value), number(values.new_value));
  }
  return text;
}

}  // namespace quorvel::ui
