/*
 * Drives the rule explorer from one thread while a worker parses, builds views and exports. Load
 * or LoadText raises the generation and hands over the log's bytes, and Parse queues the job that
 * turns them into a table and a first view. Edits in the filter bar pass through a debounce timer
 * to RequestView, while header clicks go there directly through SortBy. Results return through
 * ShowView, which drops those of an older generation and otherwise hands the view to the table and
 * both plots together. A position in a plot is therefore also a row number in the table.
 */
#include "explorer_window.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QSaveFile>
#include <QStatusBar>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <array>

#include "document_reader.h"
#include "item_bar_chart.h"
#include "messages.h"
#include "rule_table_model.h"
#include "rule_writers.h"
#include "scatter_plot.h"
#include "ui_explorer_window.h"

namespace quorvel::ui {

using rules::Key;
using rules::Row;

namespace {

/// Quiet time after the last edit of the filter bar before the view is rebuilt.
constexpr int kDebounceMs = 150;

/// Numbers in the status bar read "12,345" whatever the locale.
QString Grouped(std::size_t n) {
  // The cast picks the unsigned 64-bit overload of toString.
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qulonglong>(n));
}

/// "1 rule", "2 rules", "12,345 rules": a count with its noun in the number it takes.
QString Counted(std::size_t n, const QString& one, const QString& many) {
  // Only 1 takes the singular, so an empty result reads "0 rules".
  return Grouped(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

QString Rules(std::size_t n) {
  return Counted(n, ExplorerWindow::tr("rule"), ExplorerWindow::tr("rules"));
}

// A string_view need not end in a null byte, so the length is passed along.
QString FromBytes(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::vector<std::string> ItemList(const QLineEdit* edit) {
  return SplitItemList(edit->text().toStdString());
}

/// A bound field's number; nothing when it is empty. Marks a field that holds no number.
std::optional<double> FieldNumber(QLineEdit* edit) {
  // An empty field counts as valid: it sets no bound and clears an earlier mark.
  const QString text = edit->text().trimmed();
  bool ok = text.isEmpty();
  double value = 0;
  if (!text.isEmpty()) {
    // The C locale is tried first, so "0.5" reads the same everywhere. Text it refuses gets a
    // second try in the user's locale: "1234,56" fails here but gives 1234.56 under a German one.
    value = QLocale::c().toDouble(text, &ok);
    if (!ok) value = QLocale().toDouble(text, &ok);
  }
  edit->setStyleSheet(ok ? QString() : QStringLiteral("QLineEdit { background: #ffd8d8; }"));
  if (text.isEmpty() || !ok) return std::nullopt;
  return value;
}

}  // namespace

// A measure with its lower and upper field. The pointers are borrowed from the form, so a
// BoundFields must not outlive it.
struct BoundFields {
  Key key;
  QLineEdit* min;
  QLineEdit* max;
};

// ConnectFilterBar and CurrentRequest both walk this list, so a pair added here is watched for
// edits and read into the request without further changes.
static std::vector<BoundFields> Bounds(const ::Ui::ExplorerWindow& ui) {
  return {{Key::Conf, ui.edt_min_conf, ui.edt_max_conf},
          {Key::Lift, ui.edt_min_lift, ui.edt_max_lift},
          {Key::Lev, ui.edt_min_lev, ui.edt_max_lev},
          {Key::Conv, ui.edt_min_conv, ui.edt_max_conv},
          {Key::Support, ui.edt_min_support, ui.edt_max_support},
          {Key::Coverage, ui.edt_min_coverage, ui.edt_max_coverage},
          {Key::Count, ui.edt_min_count, ui.edt_max_count},
          {Key::PremiseCount, ui.edt_min_premise_count, ui.edt_max_premise_count}};
}

ExplorerWindow::ExplorerWindow(QWidget* parent)
    : QMainWindow(parent),
      ui_(std::make_unique<::Ui::ExplorerWindow>()),
      model_(new RuleTableModel(this)),
      reader_(new DocumentReader(this)),
      debounce_(new QTimer(this)),
      progress_timer_(new QTimer(this)),
      lbl_count_(new QLabel(this)),
      progress_(new QProgressBar(this)),
      export_dialog_(std::make_unique<FileExportDialog>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::Window);
  lbl_count_->setObjectName(QStringLiteral("lbl_count"));
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->setMaximumWidth(160);
  progress_->setTextVisible(false);
  progress_->hide();
  // Permanent widgets stay visible while showMessage puts temporary texts into the bar.
  statusBar()->addPermanentWidget(progress_);
  statusBar()->addPermanentWidget(lbl_count_);
  ui_->splitter_main->setSizes({660, 620});
  ui_->splitter_plots->setSizes({300, 330});
  // Starting a running single-shot timer restarts it, so edits at 0, 100 and 200 ms lead to a
  // single rebuild at about 350 ms.
  debounce_->setSingleShot(true);
  debounce_->setInterval(kDebounceMs);
  connect(debounce_, &QTimer::timeout, this, &ExplorerWindow::RequestView);
  progress_timer_->setInterval(100);
  connect(progress_timer_, &QTimer::timeout, this, &ExplorerWindow::ShowProgress);
  SetUpTable();
  ConnectFilterBar();
  connect(ui_->plot_scatter, &ScatterPlot::pointHovered, this, &ExplorerWindow::ShowPointTip);
  connect(ui_->plot_scatter, &ScatterPlot::pointClicked, this, &ExplorerWindow::SelectPoint);
  connect(ui_->plot_items, &ItemBarChart::itemClicked, this, &ExplorerWindow::AddHaveItem);
  connect(ui_->btn_export, &QPushButton::clicked, this, &ExplorerWindow::Export);
  // Stays disabled until ShowView has a view to export.
  ui_->btn_export->setEnabled(false);
}

// Defined here because the header only forward-declares Ui::ExplorerWindow, and its unique_ptr
// needs the complete type to delete it.
ExplorerWindow::~ExplorerWindow() = default;

QTableView* ExplorerWindow::table() const {
  return ui_->table_rules;
}
ScatterPlot* ExplorerWindow::scatter() const {
  return ui_->plot_scatter;
}
ItemBarChart* ExplorerWindow::items() const {
  return ui_->plot_items;
}

void ExplorerWindow::SetUpTable() {
  QTableView* view = ui_->table_rules;
  view->setModel(model_);
  // A million rows: fixed row heights and widths, so the view never measures the rows.
  QHeaderView* rows = view->verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(fontMetrics().height() + 6);
  QHeaderView* header = view->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  // Section -1 means no column, so no arrow appears until SortBy names one.
  header->setSortIndicator(-1, Qt::DescendingOrder);
  const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
  for (int column = 0; column < RuleTableModel::kColumnCount; ++column) {
    const bool items = column == RuleTableModel::kPremise || column == RuleTableModel::kConsequence;
    const QString title = model_->headerData(column, Qt::Horizontal).toString();
    // Three digit widths are added beside the title. With 7-pixel digits, a 50-pixel title gives
    // 71 pixels and a short one at least 56, while the two item columns get 154.
    const int title_width = header->fontMetrics().horizontalAdvance(title) + 3 * digit;
    header->resizeSection(column, items ? digit * 22 : std::max(digit * 8, title_width));
  }
  // The view's own sorting is not switched on, so a click changes nothing until SortBy has asked
  // the worker for a reordered view.
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
    // A new column sorts its largest values first (the rule number its smallest); a second
    // click on it turns the order round.
    Qt::SortOrder order = Qt::DescendingOrder;
    if (sort_column_ == column) {
      order = sort_order_ == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    } else if (column == RuleTableModel::kRule) {
      order = Qt::AscendingOrder;
    }
    SortBy(column, order);
  });
  connect(model_, &RuleTableModel::sortRequested, this, &ExplorerWindow::SortBy);
  // Has to come after setModel, which gives the view a new selection model; a connection made
  // earlier would listen to the old one.
  connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &ExplorerWindow::UpdateHighlights);
}

// Edits only restart the debounce timer. The fields themselves are read later, when CurrentRequest
// collects them.
void ExplorerWindow::ConnectFilterBar() {
  for (QLineEdit* edit : {ui_->edt_have, ui_->edt_exclude, ui_->edt_dataset}) {
    connect(edit, &QLineEdit::textChanged, this, &ExplorerWindow::ScheduleView);
  }
  for (const BoundFields& bound : Bounds(*ui_)) {
    connect(bound.min, &QLineEdit::textChanged, this, &ExplorerWindow::ScheduleView);
    connect(bound.max, &QLineEdit::textChanged, this, &ExplorerWindow::ScheduleView);
  }
  connect(ui_->cmb_side, &QComboBox::currentIndexChanged, this, &ExplorerWindow::ScheduleView);
  connect(ui_->cmb_match, &QComboBox::currentIndexChanged, this, &ExplorerWindow::ScheduleView);
  connect(ui_->spin_top, &QSpinBox::valueChanged, this, &ExplorerWindow::ScheduleView);
  connect(ui_->chk_redundant, &QCheckBox::toggled, this, &ExplorerWindow::ScheduleView);
}

// Must run on the window's thread, since it reads widgets. Although const, it also recolours
// fields whose text is not usable, and such a field adds nothing to the request.
rules::RuleQuery ExplorerWindow::CurrentRequest() const {
  rules::RuleQuery request;
  rules::RuleFilter& filter = request.filter;
  filter.has = ItemList(ui_->edt_have);
  filter.exclude = ItemList(ui_->edt_exclude);
  // The array follows the order of the combo box entries, so the two must change together. An
  // index of -1, meaning no selection, is raised to 0 and gives Both.
  filter.side = std::array{rules::Side::Both, rules::Side::Premise,
                           rules::Side::Consequence}[std::max(ui_->cmb_side->currentIndex(), 0)];
  // Tied to the entry order of its combo box in the same way; no selection gives Any.
  filter.match = std::array{rules::Match::Any, rules::Match::All, rules::Match::Only,
                            rules::Match::Partial}[std::max(ui_->cmb_match->currentIndex(), 0)];
  for (const BoundFields& bound : Bounds(*ui_)) {
    if (const auto value = FieldNumber(bound.min)) filter.min.push_back({bound.key, *value});
    if (const auto value = FieldNumber(bound.max)) filter.max.push_back({bound.key, *value});
  }
  filter.prune_redundant = ui_->chk_redundant->isChecked();
  const QString dataset = ui_->edt_dataset->text().trimmed();
  bool ok = false;
  // An empty text fails to convert and leaves ok false, so no size is set, yet the field is not
  // marked. "0", "-5" and "abc" are marked and set no size either.
  const qlonglong size = dataset.toLongLong(&ok);
  ui_->edt_dataset->setStyleSheet(dataset.isEmpty() || (ok && size > 0)
                                      ? QString()
                                      : QStringLiteral("QLineEdit { background: #ffd8d8; }"));
  if (ok && size > 0) request.dataset_size = size;
  // Until a column has been chosen, the request keeps its default sort.
  if (sort_column_) {
    request.sort = RuleTableModel::KeyOf(*sort_column_);
    request.ascending = sort_order_ == Qt::AscendingOrder;
  }
  // A spin box value of 0 leaves top unset.
  if (ui_->spin_top->value() > 0) request.top = static_cast<std::size_t>(ui_->spin_top->value());
  return request;
}

// --- Loading ----------------------------------------------------------------------------------

void ExplorerWindow::Load(const QTextDocument* document) {
  // No job is counted during the read; IsBusy learns of it from the reader, and Parse adds the job
  // at the end.
  ShowStatus(tr("Reading the input pane…"));
  // An empty range makes the bar show activity without a percentage, until ShowProgress sets real
  // limits.
  progress_->setRange(0, 0);
  progress_->show();
  progress_timer_->start();
  // The pieces go to the worker, which turns them into the log's bytes while the next ones are
  // read; the parse follows the last piece in the worker's queue.
  DocumentReader::Receiver receiver;
  // Clearing the text is itself a job, because an earlier parse may still be using it on the
  // worker. The reserve leaves an eighth for characters that take several bytes in UTF-8: 800
  // characters reserve 900 bytes.
  receiver.begin = [this] {
    NextGeneration();
    const std::size_t characters = static_cast<std::size_t>(std::max(reader_->CharacterCount(), 0));
    worker_.Post([state = state_, characters] {
      state->text = std::string();
      state->text.reserve(characters + characters / 8);
    });
  };
  receiver.piece = [this](QString piece) {
    // The lambda is mutable so that the piece can be moved out of its capture instead of copied.
    worker_.Post([state = state_, piece = std::move(piece)]() mutable {
      AppendPieceBytes(std::move(piece), state->text);
    });
  };
  receiver.end = [this] { Parse(); };
  reader_->Start(document, std::move(receiver));
}

// generation_ is this thread's own counter, and latest_ is the copy the worker can read. Raising 4
// to 5 makes jobs that carry 4 stale at their next check.
quint64 ExplorerWindow::NextGeneration() {
  latest_->store(++generation_);
  return generation_;
}

void ExplorerWindow::LoadText(std::string bytes) {
  // Comes first, as pieces or an end from a running read would otherwise mix with the new bytes.
  reader_->Cancel();
  NextGeneration();
  // The shared pointer lets the bytes be moved out even though the lambda is not mutable.
  worker_.Post([state = state_, text = std::make_shared<std::string>(std::move(bytes))] {
    state->text = std::move(*text);
  });
  Parse();
}

// Uses the current generation without raising it, so callers call NextGeneration beforehand. One
// job is counted, and ShowView ends it; neither ShowParsed nor the sorting jobs of PrepareOrders
// touch the count.
void ExplorerWindow::Parse() {
  // The request below already reads the current fields, so a rebuild still waiting would only
  // repeat it.
  debounce_->stop();
  const quint64 generation = generation_;
  ++pending_jobs_;
  ShowStatus(tr("Reading the rules…"));
  progress_->setRange(0, 0);
  progress_->show();
  // The capture evaluates CurrentRequest here, on the window's thread, before the job is queued.
  // The parse runs even when its generation is stale, because a newer filter request queued behind
  // it needs the table it makes.
  worker_.Post([this, generation, request = CurrentRequest(), state = state_,
                latest = latest_]() mutable {
    rules::ParsedLog parsed = rules::ParseRuleLog(state->text);
    state->text = std::string();  // the log's bytes are no longer needed: give the memory back
    state->table = std::make_shared<rules::RuleTable>(std::move(parsed.table));
    // Built from the table just stored, so this must follow the assignment above.
    state->builder = std::make_unique<ViewBuilder>(*state->table);
    // An "Instances:" line gives the dataset size.
    const std::optional<std::int64_t> instances = state->table->dataset_size;
    // The log's own size overrides the one typed into the filter bar.
    if (instances) request.dataset_size = instances;
    // Posted ahead of the view, so that bad_lines_ is set before ShowView writes the count.
    BackgroundWorker::PostTo(this, [this, generation, instances, bad = parsed.bad_lines.size()] {
      ShowParsed(generation, instances, bad);
    });
    BuildAndShow(generation, request, *state, *latest);
    PrepareOrders(generation, state, latest);
  });
}

void ExplorerWindow::PrepareOrders(quint64 generation, const std::shared_ptr<WorkerState>& state,
                                   const std::shared_ptr<std::atomic<quint64>>& latest) {
  // While the user only looks, the worker sorts the table by each column, largest first, one
  // column per job; a header click then only picks the shown rules out of the order. Once the
  // user asks for something, the rest is left for when a click needs it.
  for (const Key key :
       {Key::Conf, Key::Lift, Key::Support, Key::Count, Key::Coverage, Key::PremiseCount, Key::Lev,
        Key::Conv, Key::PremiseSize, Key::ConsequenceSize}) {
    // The generation is checked when a job starts, not when it is queued. If a request arrives
    // after three of the ten sorts, the other seven return at once and the request behind them
    // gets its turn.
    worker_.Post([generation, key, state, latest] {
      if (latest->load() == generation && state->builder) state->builder->PrepareOrder(key, false);
    });
  }
}

// Posts a result in each case, even for a stale or stopped build, where shown stays null. ShowView
// needs that call to count the job as ended.
void ExplorerWindow::BuildAndShow(quint64 generation, const rules::RuleQuery& request,
                                  WorkerState& state, const std::atomic<quint64>& latest) {
  std::shared_ptr<const RuleView> shown;
  if (latest.load() == generation && state.builder) {
    // Build gets this test so it can give up midway, either for a newer request or because the
    // worker is shutting down.
    const auto stop = [&] { return latest.load() != generation || worker_.Stopping(); };
    if (std::optional<RuleView> view = state.builder->Build(request, stop)) {
      shown = std::make_shared<const RuleView>(std::move(*view));
    }
  }
  // The table travels with its view, so the window keeps the matching one alive after a later
  // parse has replaced state.table.
  BackgroundWorker::PostTo(
      this, [this, generation, table = state.table, shown] { ShowView(generation, table, shown); });
}

void ExplorerWindow::ShowParsed(quint64 generation, std::optional<std::int64_t> instances,
                                std::size_t bad_lines) {
  bad_lines_ = bad_lines;
  // A stale result must not overwrite a size entered since for a newer request.
  if (instances && generation == generation_) {
    // Without the blocker, setText would fire textChanged and schedule a second, needless view.
    const QSignalBlocker block(ui_->edt_dataset);
    ui_->edt_dataset->setText(QString::number(*instances));
  }
  ShowStatus(tr("Filtering…"));
}

// --- Views ------------------------------------------------------------------------------------

void ExplorerWindow::ScheduleView() {
  debounce_->start();
}

void ExplorerWindow::RequestView() {
  // SortBy arrives here without the timer; a waiting edit is taken into this same request, so its
  // timeout would be redundant.
  debounce_->stop();
  // During a first read there is neither a table nor a job, and Parse will read the fields itself.
  // Once that parse is queued, a request may line up behind it.
  if (!state_ || (!table_ && pending_jobs_ == 0)) return;  // nothing loaded yet
  const quint64 generation = NextGeneration();
  ++pending_jobs_;
  progress_->setRange(0, 0);
  progress_->show();
  worker_.Post([this, generation, request = CurrentRequest(), state = state_, latest = latest_] {
    BuildAndShow(generation, request, *state, *latest);
  });
}

// Balances one increment of pending_jobs_, made in Parse, RequestView or Export, and runs on the
// window's thread.
void ExplorerWindow::JobEnded() {
  --pending_jobs_;
  if (!IsBusy()) {
    progress_->hide();
    progress_timer_->stop();
  }
}

bool ExplorerWindow::IsBusy() const {
  // An active debounce counts as busy because an edit is not yet reflected in the view.
  return pending_jobs_ > 0 || reader_->IsReading() || debounce_->isActive();
}

void ExplorerWindow::ShowView(quint64 generation, std::shared_ptr<rules::RuleTable> table,
                              std::shared_ptr<const RuleView> view) {
  // Comes before the check below, since a dropped result also ends its job.
  JobEnded();
  if (generation != generation_ || !view) return;  // a newer request is on its way
  // Table and view are replaced together: the view's rows are indexes into this very table.
  table_ = std::move(table);
  view_ = std::move(view);
  model_->SetView(table_, view_);
  ui_->plot_scatter->SetView(view_);
  ui_->plot_items->SetView(*table_, *view_);
  ui_->btn_export->setEnabled(true);
  // Reads, for example, "1,204 of 88,310 rules (3 lines not read as rules)".
  QString count = tr("%1 of %2 rules").arg(Grouped(view_->rows.size()), Grouped(view_->total));
  if (bad_lines_ > 0) {
    count += tr(" (%1 not read as rules)").arg(Counted(bad_lines_, tr("line"), tr("lines")));
  }
  lbl_count_->setText(count);
  statusBar()->clearMessage();
  emit viewShown();
}

void ExplorerWindow::ShowStatus(const QString& text) {
  statusBar()->showMessage(text);
}

void ExplorerWindow::ShowProgress() {
  if (reader_->IsReading()) {
    // The lower limit of 1 matters for an empty document: a range of 0 to 0 would turn the bar
    // back into the busy display.
    progress_->setRange(0, std::max(reader_->CharacterCount(), 1));
    progress_->setValue(reader_->CharactersRead());
  }
}

// Only records the order and moves the arrow. CurrentRequest picks up both members, and the rows
// change once ShowView gets the new view.
void ExplorerWindow::SortBy(int column, Qt::SortOrder order) {
  sort_column_ = column;
  sort_order_ = order;
  ui_->table_rules->horizontalHeader()->setSortIndicator(column, order);
  ShowStatus(tr("Sorting…"));
  RequestView();
}

// --- Plots and table together ----------------------------------------------------------------

void ExplorerWindow::UpdateHighlights() {
  std::vector<std::uint32_t> positions;
  for (const QItemSelectionRange& range : ui_->table_rules->selectionModel()->selection()) {
    // bottom() is inclusive. Table rows are positions in the view, so they go to the plot
    // unconverted.
    for (int row = range.top(); row <= range.bottom(); ++row) {
      positions.push_back(static_cast<std::uint32_t>(row));
    }
  }
  ui_->plot_scatter->SetHighlighted(std::move(positions));
}

void ExplorerWindow::SelectPoint(qint64 position) {
  // The sign is tested before the cast, which would turn a negative position into a huge one.
  if (!view_ || position < 0 || static_cast<std::size_t>(position) >= view_->rows.size()) return;
  QTableView* view = ui_->table_rules;
  const QModelIndex index = model_->index(static_cast<int>(position), 0);
  // Replaces the selection with the whole row; the resulting selectionChanged also updates the
  // plot through UpdateHighlights.
  view->selectionModel()->select(index,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // NoUpdate moves the current cell, where keyboard navigation continues, and leaves the selection
  // as it is.
  view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  view->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void ExplorerWindow::ShowPointTip(qint64 position, QPoint global_pos) {
  if (!view_ || position < 0 || static_cast<std::size_t>(position) >= view_->rows.size()) return;
  // The position counts within the view; rows turns it into the table row that DescribeRule
  // expects.
  QToolTip::showText(global_pos, DescribeRule(view_->rows[static_cast<std::size_t>(position)]),
                     ui_->plot_scatter);
}

// Takes a table row, not a view position, and needs table_ and view_ to be set.
QString ExplorerWindow::DescribeRule(Row row) const {
  const rules::RuleTable& t = *table_;
  const auto items = [&](std::span<const rules::ItemId> ids) {
    QStringList names;
    for (const rules::ItemId id : ids) names << FromBytes(t.ItemName(id));
    return names.join(QLatin1Char(' '));
  };
  // Both item lists go into one arg call, which replaces %2 and %3 in a single pass. An item name
  // that contains "%3" thus stays as it is.
  QString text = tr("rule %1: %2 ==> %3")
                     .arg(t.rule_number[row])
                     .arg(items(t.Premise(row)), items(t.Consequence(row)));
  QStringList measures;
  for (const rules::Measure measure :
       {rules::Measure::Conf, rules::Measure::Lift, rules::Measure::Lev, rules::Measure::Conv}) {
    // A measure that has no value for this rule is left out of the text.
    if (const auto value = t.MeasureOf(row, measure)) {
      measures << FromBytes(rules::MeasureName(measure)) + QLatin1Char(' ') +
                      FromBytes(rules::FormatNumber(*value));
    }
  }
  // Takes the size from the view, because the table's own belongs to the worker. A count of 50 in
  // 2,000 gives "support 0.025".
  if (view_->dataset_size && *view_->dataset_size > 0) {
    measures << tr("support %1")
                    .arg(static_cast<double>(t.count[row]) /
                             static_cast<double>(*view_->dataset_size),
                         0, 'g', 4);
  }
  measures << tr("count %1").arg(t.count[row]);
  return text + QLatin1Char('\n') + measures.join(QStringLiteral(", "));
}

void ExplorerWindow::AddHaveItem(const QString& item) {
  std::vector<std::string> have = ItemList(ui_->edt_have);
  // An item already listed is not added twice, and the field stays untouched.
  if (std::find(have.begin(), have.end(), item.toStdString()) != have.end()) return;
  QString text = ui_->edt_have->text().trimmed();
  if (!text.isEmpty()) text += QStringLiteral(", ");
  // setText fires textChanged, which schedules the new view. Clicking milk with "bread" in the
  // field gives "bread, milk".
  ui_->edt_have->setText(text + item);
}

// --- Export -----------------------------------------------------------------------------------

void ExplorerWindow::Export() {
  if (!view_) return;
  const std::optional<ExportTarget> target = export_dialog_->Ask(this);
  if (!target) return;
  ShowStatus(tr("Exporting %1…").arg(Rules(view_->rows.size())));
  ++pending_jobs_;
  progress_->setRange(0, 0);
  progress_->show();
  // Holds table and view by shared pointer, so a view shown meanwhile does not change what is
  // written. The job carries no generation, and newer requests do not cancel it.
  worker_.Post([this, target = *target, table = table_, view = view_] {
    // The table's dataset size belongs to the worker: set it to the exported view's.
    table->dataset_size = view->dataset_size;
    QString error;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed export
    // leaves an existing file as it was.
    QSaveFile file(target.path);
    if (!file.open(QIODevice::WriteOnly)) {
      error = file.errorString();
    } else {
      rules::WriteRules(*table, view->rows, target.format, [&](std::string_view piece) {
        // The result needs no check here: QSaveFile remembers a failed write, and commit then
        // returns false.
        file.write(piece.data(), static_cast<qint64>(piece.size()));
      });
      if (!file.commit()) error = file.errorString();
    }
    // Widgets and signals are handled back on the window's thread, and an empty error stands for
    // success.
    BackgroundWorker::PostTo(this, [this, target, error, count = view->rows.size()] {
      JobEnded();
      if (error.isEmpty()) {
        ShowStatus(tr("Exported %1 to %2").arg(Rules(count), target.path));
      } else {
        ShowStatus(QString());
        ShowErrorReport(this, tr("Cannot write \"%1\": %2").arg(target.path, error).toStdString());
      }
      emit exportEnded(target.path, error);
    });
  });
}

}  // namespace quorvel::ui
