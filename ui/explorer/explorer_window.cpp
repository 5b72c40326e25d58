/*
 * Builds the explorer's window, joins its parts by signals and turns clicks, drops and edits into
 * requests for the worker. An edit goes through ScheduleView and the debounce timer to
 * RequestView, while a sort or a cleared filter goes there at once; RequestView hands over to
 * Mode(), the comparer during a comparison and the browser otherwise. Loaded or newly counted
 * rules first end a comparison and then reach the browser through ShowParsed. The parts must exist
 * before the connections between them are made. UpdateProgress works out the busy state afresh
 * from IsBusy.
 */
#include "explorer_window.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <initializer_list>

#include "diff_table_model.h"
#include "grouped_matrix_pane.h"
#include "item_bar_chart.h"
#include "item_graph_panel.h"
#include "measure_bar.h"
#include "messages.h"
#include "rule_browser.h"
#include "rule_comparer.h"
#include "rule_exporter.h"
#include "rule_loader.h"
#include "rule_table_model.h"
#include "scatter_plot.h"
#include "ui_explorer_window.h"

namespace quorvel::ui {

namespace {
/// Quiet time after the last edit of the filter bar before the view is rebuilt.
constexpr int kDebounceMs = 150;

// The endings only narrow what the dialog lists; a file dropped on the window is opened whatever
// its name.
QString RuleFileFilter() {
  return QObject::tr("Rule files (*.rules *.txt *.log *.csv *.json *.jsonl);;All files (*)");
}
}  // namespace

// jobs_ calls back into UpdateProgress, which asks the loader, the comparer and the exporter
// unless a view is pending; they are null until the body makes them, so no view may report back
// earlier.
ExplorerWindow::ExplorerWindow(QWidget* parent)
    : QMainWindow(parent),
      ui_(std::make_unique<::Ui::ExplorerWindow>()),
      debounce_(new QTimer(this)),
      labels_{new QLabel(this), new QLabel(this), new QLabel(this), new QLabel(this)},
      measure_bar_(new MeasureBar(this)),
      progress_(new QProgressBar(this)),
      cancel_(new QPushButton(tr("Cancel"), this)),
      jobs_([this] { UpdateProgress(); }) {
  // The form's widgets exist only from here on; the layouts and splitters below and the parts
  // given *ui_ depend on them.
  ui_->setupUi(this);
  setWindowFlag(Qt::Window);
  SetUpStatusBar();
  ui_->layout_filters->addWidget(measure_bar_);
  ui_->splitter_main->setSizes({660, 620});
  ui_->splitter_plots->setSizes({300, 330});
  debounce_->setSingleShot(true);
  debounce_->setInterval(kDebounceMs);
  // Order matters: the comparer is handed the loader and the browser, and the data counter the
  // loader, so those two come first.
  loader_ = std::make_unique<RuleLoader>(this, jobs_);
  browser_ = std::make_unique<RuleBrowser>(this, *ui_, measure_bar_, labels_, jobs_);
  comparer_ = std::make_unique<RuleComparer>(this, *ui_, labels_, jobs_, *loader_, *browser_);
  data_ = std::make_unique<DataCounter>(this, jobs_, *loader_);
  exporter_ = std::make_unique<RuleExporter>(this, jobs_.worker());
  item_graph_ = new ItemGraphPanel(jobs_, this);
  ui_->layout_tab_graph->addWidget(item_graph_);
  SetUpTable();
  ConnectParts();
  ConnectPlotsAndButtons();
  ConnectMatrix();
  SetUpDataButtons();
  setAcceptDrops(true);
  ask_open_ = [](QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
  };
  ui_->btn_export->setEnabled(false);
  ui_->btn_compare->setEnabled(false);
  ShowMode();
}

// Defaulted here, where the parts' headers are included: unique_ptr needs their complete types to
// delete them, and the class's own header only declares them.
ExplorerWindow::~ExplorerWindow() = default;

void ExplorerWindow::SetUpStatusBar() {
  labels_.count->setObjectName(QStringLiteral("lbl_count"));
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->setMaximumWidth(160);
  progress_->setTextVisible(false);
  progress_->hide();
  // Permanent widgets stand at the right, in the order added, and a status message such as
  // "Sorting…" does not cover them.
  statusBar()->addPermanentWidget(progress_);
  cancel_->setObjectName(QStringLiteral("btn_cancel"));
  cancel_->setToolTip(tr("Stops counting the rules in the data; the rules shown stay"));
  cancel_->hide();
  statusBar()->addPermanentWidget(cancel_);
  statusBar()->addPermanentWidget(labels_.count);
  labels_.size->setObjectName(QStringLiteral("lbl_size"));
  statusBar()->addPermanentWidget(labels_.size);
  labels_.filters->setObjectName(QStringLiteral("lbl_filters"));
  labels_.filters->setText(tr("· filters on · <a href=\"clear\">Clear</a>"));
  labels_.filters->setTextFormat(Qt::RichText);
  labels_.filters->hide();
  connect(labels_.filters, &QLabel::linkActivated, this, &ExplorerWindow::ClearFilters);
  statusBar()->addPermanentWidget(labels_.filters);
  labels_.bad_lines->setObjectName(QStringLiteral("lbl_bad_lines"));
  labels_.bad_lines->setText(tr("<a href=\"list\">List</a>"));
  labels_.bad_lines->setTextFormat(Qt::RichText);
  labels_.bad_lines->setToolTip(tr("Lists the lines that are not read as rules"));
  labels_.bad_lines->hide();
  connect(labels_.bad_lines, &QLabel::linkActivated, this, &ExplorerWindow::ShowBadLines);
  statusBar()->addPermanentWidget(labels_.bad_lines);
}

void ExplorerWindow::ConnectParts() {
  connect(debounce_, &QTimer::timeout, this, &ExplorerWindow::RequestView);
  for (ExplorerMode* mode : std::initializer_list<ExplorerMode*>{browser_.get(), comparer_.get()}) {
    connect(mode, &ExplorerMode::edited, this, &ExplorerWindow::ScheduleView);
    connect(mode, &ExplorerMode::viewShown, this, &ExplorerWindow::viewShown);
  }
  // An edit still waiting would ask for a view of the rules about to be replaced.
  connect(loader_.get(), &RuleLoader::started, debounce_, &QTimer::stop);
  connect(loader_.get(), &RuleLoader::loaded, this, &ExplorerWindow::ShowLoaded);
  connect(loader_.get(), &RuleLoader::openFailed, this, &ExplorerWindow::openFailed);
  connect(comparer_.get(), &RuleComparer::started, this, &ExplorerWindow::ShowMode);
  connect(comparer_.get(), &RuleComparer::ended, this, [this] {
    ShowMode();
    setWindowTitle(loader_->Title());
  });
  connect(exporter_.get(), &RuleExporter::ended, this, &ExplorerWindow::exportEnded);
  connect(loader_.get(), &RuleLoader::busyChanged, this, &ExplorerWindow::UpdateProgress);
  connect(comparer_.get(), &RuleComparer::busyChanged, this, &ExplorerWindow::UpdateProgress);
  connect(exporter_.get(), &RuleExporter::busyChanged, this, &ExplorerWindow::UpdateProgress);
  connect(data_.get(), &DataCounter::busyChanged, this, &ExplorerWindow::UpdateProgress);
  connect(data_.get(), &DataCounter::applied, this, &ExplorerWindow::ShowCounted);
  // holdout_fisher_p_adjusted follows the adjustment chosen, as fisher_p_adjusted does.
  connect(measure_bar_, &MeasureBar::changed, this, [this] {
    if (!comparer_->IsComparing()) data_->Readjust(browser_->CurrentRequest().adjust);
  });
  // Counts of the rules shown before belong to other rows.
  connect(loader_.get(), &RuleLoader::started, data_.get(), &DataCounter::Forget);
}

// Each button's menu counts the rules in a file, or removes that file's counts.
void ExplorerWindow::SetUpDataButtons() {
  connect(cancel_, &QPushButton::clicked, data_.get(), &DataCounter::Cancel);
  auto* data_menu = new QMenu(ui_->btn_data);
  data_menu->addAction(ui_->act_data_count);
  data_menu->addAction(ui_->act_data_remove);
  ui_->btn_data->setMenu(data_menu);
  auto* holdout_menu = new QMenu(ui_->btn_holdout);
  holdout_menu->addAction(ui_->act_holdout_count);
  holdout_menu->addAction(ui_->act_holdout_remove);
  ui_->btn_holdout->setMenu(holdout_menu);
  ui_->act_data_remove->setEnabled(false);
  ui_->act_holdout_remove->setEnabled(false);
  connect(ui_->act_data_count, &QAction::triggered, this, [this] { AskData(DataRole::Data); });
  connect(ui_->act_holdout_count, &QAction::triggered, this,
          [this] { AskData(DataRole::Holdout); });
  connect(ui_->act_data_remove, &QAction::triggered, this, [this] { RemoveData(DataRole::Data); });
  connect(ui_->act_holdout_remove, &QAction::triggered, this,
          [this] { RemoveData(DataRole::Holdout); });
}

void ExplorerWindow::ConnectPlotsAndButtons() {
  connect(ui_->plot_scatter, &ScatterPlot::pointHovered, this, &ExplorerWindow::ShowPointTip);
  connect(ui_->plot_scatter, &ScatterPlot::pointClicked, this, &ExplorerWindow::SelectPoint);
  // Goes to the browser itself and not through Mode(), unlike hovering over a point, so the
  // browser gets it during a comparison too.
  connect(ui_->plot_scatter, &ScatterPlot::regionSelected, browser_.get(),
          &RuleBrowser::SelectRegion);
  connect(ui_->plot_items, &ItemBarChart::itemClicked, browser_.get(), &RuleBrowser::AddHaveItem);
  // The graph follows each view of the browser, a matrix cell's part included, while the matrix in
  // ConnectMatrix skips those parts.
  connect(browser_.get(), &ExplorerMode::viewShown, item_graph_, [this] {
    item_graph_->SetView(browser_->table(), browser_->view(), browser_->CurrentRequest());
  });
  connect(item_graph_, &ItemGraphPanel::itemClicked, browser_.get(), &RuleBrowser::AddHaveItem);
  connect(item_graph_, &ItemGraphPanel::rulesPicked, measure_bar_, &MeasureBar::SetPicked);
  connect(ui_->btn_export, &QPushButton::clicked, this, &ExplorerWindow::Export);
  connect(ui_->btn_open, &QPushButton::clicked, this, &ExplorerWindow::AskOpen);
  connect(ui_->btn_compare, &QPushButton::clicked, this, [this] {
    if (IsComparing()) {
      EndComparison();
    } else {
      AskCompare();
    }
  });
}

// The grouped matrix groups the rules of each view of the filters; a click on a cell narrows
// the table to that cell's rules until the next view.
void ExplorerWindow::ConnectMatrix() {
  matrix_ = new GroupedMatrixPane(jobs_, ui_->tab_matrix);
  ui_->layout_tab_matrix->addWidget(matrix_);
  // Tied to the edit itself, so the matrix is told before the quiet time has passed and the new
  // view is built.
  connect(browser_.get(), &ExplorerMode::edited, matrix_, &GroupedMatrixPane::Outdate);
  connect(browser_.get(), &ExplorerMode::viewShown, this, [this] {
    // A part comes from a click in the matrix itself; regrouping it would leave the matrix with
    // only that cell's rules.
    if (!browser_->ShowsPart()) matrix_->SetSource(browser_->table(), browser_->view());
  });
  connect(matrix_, &GroupedMatrixPane::rulesChosen, browser_.get(), &RuleBrowser::ShowPart);
  connect(matrix_, &GroupedMatrixPane::allRulesAsked, this, &ExplorerWindow::RequestView);
}

// --- What the tests and the main window use ----------------------------------------------------

void ExplorerWindow::LoadBytes(SharedBytes log) {
  loader_->Load(std::move(log), QString());
}

void ExplorerWindow::OpenFile(const QString& path) {
  loader_->OpenFile(path);
}

void ExplorerWindow::CompareWith(const QString& path) {
  // Without rules loaded there is no old side to compare, and the call does nothing.
  if (loader_->HasRules()) comparer_->CompareWith(path);
}

void ExplorerWindow::EndComparison() {
  // Leave comes first: while the comparison holds, Mode() is the comparer and RequestView would
  // ask it for the view.
  comparer_->Leave();
  RequestView();
}

void ExplorerWindow::CountInData(const QString& path, DataRole role) {
  if (!loader_->HasRules()) return;
  // Handed over before the counting starts, so the adjusted p-values of the counts follow the
  // adjustment now chosen.
  data_->SetAdjust(browser_->CurrentRequest().adjust);
  data_->CountIn(path, role);
}

void ExplorerWindow::RemoveData(DataRole role) {
  data_->SetAdjust(browser_->CurrentRequest().adjust);
  data_->Remove(role);
}

bool ExplorerWindow::IsComparing() const {
  return comparer_->IsComparing();
}

void ExplorerWindow::SetExportDialog(std::unique_ptr<ExportDialog> dialog) {
  exporter_->SetDialog(std::move(dialog));
}

bool ExplorerWindow::IsBusy() const {
  // The running debounce timer counts as busy: an edit is then waiting for its view though no
  // request has been posted.
  return jobs_.ViewPending() || exporter_->IsBusy() || loader_->IsBusy() || comparer_->IsBusy() ||
         (data_ && data_->IsBusy()) || debounce_->isActive();
}

rules::RuleQuery ExplorerWindow::CurrentRequest() const {
  return browser_->CurrentRequest();
}

RuleTableModel* ExplorerWindow::model() const {
  return browser_->model();
}
DiffTableModel* ExplorerWindow::diff_model() const {
  return comparer_->model();
}
QTableView* ExplorerWindow::table() const {
  return ui_->table_rules;
}
ScatterPlot* ExplorerWindow::scatter() const {
  return ui_->plot_scatter;
}
ItemBarChart* ExplorerWindow::items() const {
  return ui_->plot_items;
}
const rules::RuleTable* ExplorerWindow::rule_table() const {
  // Borrowed from the browser's table; the pointer does not keep that table alive, so fetch it
  // again after a load or a count.
  return browser_->table().get();
}

// --- Wiring ----------------------------------------------------------------------------------

ExplorerMode& ExplorerWindow::Mode() const {
  // Worked out on each call and not stored, so the answer changes as soon as a comparison starts
  // or ends; do not keep the reference across either.
  if (comparer_->IsComparing()) return *comparer_;
  return *browser_;
}

void ExplorerWindow::ShowLoaded() {
  // Other rules end a comparison: it compared the rules shown before.
  comparer_->Leave();
  setWindowTitle(loader_->Title());
  // The loader's started signal made data_ forget its counts, so the new rules have no held-out
  // measures to offer.
  measure_bar_->SetHoldout(false);
  browser_->ShowParsed(loader_->Parsed());
  UpdateDataButtons();
}

void ExplorerWindow::ShowCounted(const ParseResult& parsed) {
  // A comparison compared the rules with their counts before.
  comparer_->Leave();
  // Counting the rules' own data arrives here too, so the held-out measures depend on what data_
  // holds.
  measure_bar_->SetHoldout(data_->Has(DataRole::Holdout));
  browser_->ShowParsed(parsed);
  UpdateDataButtons();
}

void ExplorerWindow::ShowMode() {
  // Called when a comparison starts and when it ends, so each step reads the mode again instead of
  // toggling it.
  SetTableModel(Mode().Model());
  browser_->SetComparing(comparer_->IsComparing());
  comparer_->ShowMode();
  UpdateDataButtons();
}

void ExplorerWindow::UpdateDataButtons() {
  // Data counts the rules of one file: a comparison's row holds its own controls instead.
  const bool comparing = comparer_->IsComparing();
  ui_->btn_data->setVisible(!comparing);
  ui_->btn_holdout->setVisible(!comparing);
  ui_->btn_data->setEnabled(loader_->HasRules() && !comparing);
  ui_->btn_holdout->setEnabled(loader_->HasRules() && !comparing);
  ui_->act_data_remove->setEnabled(data_->Has(DataRole::Data));
  ui_->act_holdout_remove->setEnabled(data_->Has(DataRole::Holdout));
}

void ExplorerWindow::ScheduleView() {
  // Starting a running timer begins its time anew: with edits at 0 and 100 ms the view is asked
  // for once, at 250 ms.
  debounce_->start();
  UpdateProgress();
}

void ExplorerWindow::RequestView() {
  // This request reads the settings as they are now, so an edit still waiting is covered and would
  // only build the same view twice.
  debounce_->stop();
  if (loader_->HasRules()) Mode().RequestView();
}

void ExplorerWindow::UpdateProgress() {
  progress_->setRange(0, 0);
  progress_->setVisible(IsBusy());
  // Cancel reaches only the counting of data, so a parse or an export shows the bar without the
  // button.
  cancel_->setVisible(data_ && data_->IsBusy());
}

void ExplorerWindow::ClearFilters() {
  browser_->ClearFilters();
  // Also stops the timer if the clearing above started it through an edit, so one view is built
  // and not two.
  RequestView();
}

void ExplorerWindow::ShowBadLines() {
  ShowMessage(this, comparer_->BadLineList().join(QLatin1Char('\n')));
}

// --- The table ---------------------------------------------------------------------------------

void ExplorerWindow::SetUpTable() {
  QTableView* view = ui_->table_rules;
  view->setTextElideMode(Qt::ElideRight);
  view->setWordWrap(false);
  // A million rows: fixed row heights and widths, so the view never measures the rows.
  QHeaderView* rows = view->verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(fontMetrics().height() + 6);
  QHeaderView* header = view->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  // Section -1 means that no column carries the arrow until one is sorted by.
  header->setSortIndicator(-1, Qt::DescendingOrder);
  SetTableModel(Mode().Model());
  connect(header, &QHeaderView::sectionClicked, this, &ExplorerWindow::ClickHeader);
  connect(browser_->model(), &RuleTableModel::sortRequested, this, &ExplorerWindow::SortBy);
  connect(comparer_->model(), &DiffTableModel::sortRequested, this, &ExplorerWindow::SortBy);
}

void ExplorerWindow::SetTableModel(QAbstractTableModel* model) {
  QTableView* view = ui_->table_rules;
  // Setting the same model again would drop the selection and the column widths the user has
  // dragged.
  if (view->model() == model) return;
  // setModel gives the view a new selection model and leaves the old one alive, so it is fetched
  // before and deleted after.
  QItemSelectionModel* old_selection = view->selectionModel();
  view->setModel(model);
  if (old_selection) old_selection->deleteLater();
  // The connection belonged to the old selection model and has to be made again for each new one.
  connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &ExplorerWindow::UpdateHighlights);
  FitColumns();
  const SortState& sort = Mode().Sort();
  view->horizontalHeader()->setSortIndicator(sort.column.value_or(-1), sort.order);
}

void ExplorerWindow::FitColumns() {
  QHeaderView* header = ui_->table_rules->horizontalHeader();
  QAbstractItemModel* model = ui_->table_rules->model();
  const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
  for (int column = 0; column < model->columnCount(); ++column) {
    const QString title = model->headerData(column, Qt::Horizontal).toString();
    const int title_width = header->fontMetrics().horizontalAdvance(title) + 2 * digit;
    // The columns up to support fit the table of a window 1280 wide; a long item list is
    // elided, its whole text in the cell's tooltip.
    header->resizeSection(
        column, Mode().IsItemColumn(column) ? digit * 13 : std::max(digit * 7, title_width));
  }
}

// A new column sorts its largest values first (the rule numbers and a comparison's status their
// smallest); a second click on it turns the order round.
void ExplorerWindow::ClickHeader(int column) {
  ExplorerMode& mode = Mode();
  Qt::SortOrder order = mode.SortsAscendingFirst(column) ? Qt::AscendingOrder : Qt::DescendingOrder;
  // An empty sort column equals no number, so with nothing sorted the column's own first order
  // stands.
  if (mode.Sort().column == column) {
    order = mode.Sort().order == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
  }
  SortBy(column, order);
}

void ExplorerWindow::SortBy(int column, Qt::SortOrder order) {
  // Stored before the request, since the next view follows the order found here.
  Mode().Sort() = {column, order};
  // A click makes the header flip the arrow by its own rule; this sets it to the order chosen
  // here.
  ui_->table_rules->horizontalHeader()->setSortIndicator(column, order);
  // Has no timeout: AnnounceView clears it with the new view, ReportedFailure when the job fails.
  ShowStatus(this, tr("Sorting…"));
  RequestView();
}

// --- Plots and table together ----------------------------------------------------------------

void ExplorerWindow::UpdateHighlights() {
  // Rows of the table and positions in the plot share one numbering, so a selected range of rows 3
  // to 5 highlights points 3, 4 and 5. An empty selection passes an empty list.
  std::vector<std::uint32_t> positions;
  for (const QItemSelectionRange& range : ui_->table_rules->selectionModel()->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row) {
      positions.push_back(static_cast<std::uint32_t>(row));
    }
  }
  ui_->plot_scatter->SetHighlighted(std::move(positions));
}

void ExplorerWindow::SelectPoint(qint64 position) {
  QTableView* view = ui_->table_rules;
  // With 100 rows only 0 to 99 pass; rowCount is an int, so the cast below cannot lose anything.
  if (position < 0 || position >= view->model()->rowCount()) return;
  const QModelIndex index = view->model()->index(static_cast<int>(position), 0);
  view->selectionModel()->select(index,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // NoUpdate moves the current cell for the keyboard and leaves the selection just made as it is.
  view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  view->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void ExplorerWindow::ShowPointTip(qint64 position, QPoint global_pos) {
  const QString tip = Mode().DescribePoint(position);
  if (!tip.isEmpty()) QToolTip::showText(global_pos, tip, ui_->plot_scatter);
}

// --- Files and export ----------------------------------------------------------------------------

void ExplorerWindow::AskOpen() {
  const QString path = ask_open_(this, tr("Open a rule file"), RuleFileFilter());
  if (!path.isEmpty()) OpenFile(path);
}

void ExplorerWindow::AskCompare() {
  const QString path =
      ask_open_(this, tr("Compare the rules shown (old) with a rule file (new)"), RuleFileFilter());
  if (!path.isEmpty()) CompareWith(path);
}

void ExplorerWindow::AskData(DataRole role) {
  const QString path =
      ask_open_(this,
                role == DataRole::Data ? tr("Count the rules in the data they were mined from")
                                       : tr("Count the rules in held-out data"),
                tr("Data files (*.csv *.txt *.dat *.basket *.tab);;All files (*)"));
  if (!path.isEmpty()) CountInData(path, role);
}

void ExplorerWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Without accepting here Qt would not deliver the drop; only the first of several files counts.
  if (!urls.isEmpty() && urls.front().isLocalFile()) event->acceptProposedAction();
}

void ExplorerWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.front().isLocalFile()) return;
  event->acceptProposedAction();
  OpenFile(urls.front().toLocalFile());
}

void ExplorerWindow::Export() {
  // The browser has no view yet, so there is nothing to write and the dialog is not opened.
  if (!browser_->view()) return;
  const std::optional<ExportTarget> target =
      exporter_->Ask(comparer_->IsComparing() ? Exported::Comparison : Exported::Rules);
  if (!target) return;
  if (comparer_->IsComparing()) {
    exporter_->ExportComparison(*target, comparer_->comparison(), comparer_->view());
  } else {
    exporter_->ExportRules(*target, browser_->table(), browser_->view());
  }
}

}  // namespace quorvel::ui
