#include "explorer_window.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QProgressBar>
#include <QSaveFile>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <stdexcept>
#include <variant>

#include "consequence_counts.h"
#include "diff_table_model.h"
#include "diff_writers.h"
#include "item_bar_chart.h"
#include "log_file.h"
#include "measure_bar.h"
#include "messages.h"
#include "rule_formats.h"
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
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qulonglong>(n));
}

/// "1 rule", "2 rules", "12,345 rules": a count with its noun in the number it takes.
QString Counted(std::size_t n, const QString& one, const QString& many) {
  return Grouped(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

QString Rules(std::size_t n) {
  return Counted(n, ExplorerWindow::tr("rule"), ExplorerWindow::tr("rules"));
}

QString FromBytes(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

/// How many of the lines not read as rules the list names.
constexpr std::size_t kListedBadLines = 200;

/// "line N: text (why)" for the first lines not read as rules; lines end at LF, CR LF or CR,
/// as the parser reads them.
QStringList ListBadLines(std::string_view log, const std::vector<rules::BadLine>& bad) {
  QStringList list;
  std::size_t next = 0;
  std::int64_t line = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= log.size() && next < std::min(bad.size(), kListedBadLines); ++i) {
    const bool end = i == log.size() || log[i] == '\n' || log[i] == '\r';
    if (!end) continue;
    if (bad[next].line == line) {
      list << QStringLiteral("line %1: %2 (%3)")
                  .arg(line)
                  .arg(FromBytes(log.substr(start, i - start)), FromBytes(bad[next].reason));
      ++next;
    }
    if (i < log.size() && log[i] == '\r' && i + 1 < log.size() && log[i + 1] == '\n') ++i;
    ++line;
    start = i + 1;
  }
  return list;
}

std::vector<std::string> ItemList(const QLineEdit* edit) {
  return SplitItemList(edit->text().toStdString());
}

/// A bound field's number; nothing when it is empty. Marks a field that holds no number.
std::optional<double> FieldNumber(QLineEdit* edit) {
  const QString text = edit->text().trimmed();
  bool ok = text.isEmpty();
  double value = 0;
  if (!text.isEmpty()) {
    value = QLocale::c().toDouble(text, &ok);
    if (!ok) value = QLocale().toDouble(text, &ok);
  }
  edit->setStyleSheet(ok ? QString() : QStringLiteral("QLineEdit { background: #ffd8d8; }"));
  if (text.isEmpty() || !ok) return std::nullopt;
  return value;
}

}  // namespace

struct BoundFields {
  Key key;
  QLineEdit* min;
  QLineEdit* max;
};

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
      diff_model_(new DiffTableModel(this)),
      debounce_(new QTimer(this)),
      lbl_count_(new QLabel(this)),
      lbl_size_(new QLabel(this)),
      measure_bar_(new MeasureBar(this)),
      lbl_filters_(new QLabel(this)),
      lbl_bad_lines_(new QLabel(this)),
      progress_(new QProgressBar(this)),
      export_dialog_(std::make_unique<FileExportDialog>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::Window);
  lbl_count_->setObjectName(QStringLiteral("lbl_count"));
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->setMaximumWidth(160);
  progress_->setTextVisible(false);
  progress_->hide();
  statusBar()->addPermanentWidget(progress_);
  statusBar()->addPermanentWidget(lbl_count_);
  lbl_size_->setObjectName(QStringLiteral("lbl_size"));
  statusBar()->addPermanentWidget(lbl_size_);
  ui_->layout_filters->addWidget(measure_bar_);
  lbl_filters_->setObjectName(QStringLiteral("lbl_filters"));
  lbl_filters_->setText(tr("· filters on · <a href=\"clear\">Clear</a>"));
  lbl_filters_->setTextFormat(Qt::RichText);
  lbl_filters_->hide();
  connect(lbl_filters_, &QLabel::linkActivated, this, &ExplorerWindow::ClearFilters);
  statusBar()->addPermanentWidget(lbl_filters_);
  lbl_bad_lines_->setObjectName(QStringLiteral("lbl_bad_lines"));
  lbl_bad_lines_->setText(tr("<a href=\"list\">List</a>"));
  lbl_bad_lines_->setTextFormat(Qt::RichText);
  lbl_bad_lines_->setToolTip(tr("Lists the lines that are not read as rules"));
  lbl_bad_lines_->hide();
  connect(lbl_bad_lines_, &QLabel::linkActivated, this, [this] {
    QStringList list = bad_line_list_;
    if (comparison_ && !new_bad_line_list_.isEmpty()) {
      if (!list.isEmpty()) list.prepend(tr("%1 (old):").arg(RulesName(file_name_)));
      list << tr("%1 (new):").arg(RulesName(new_file_name_)) << new_bad_line_list_;
    }
    ShowMessage(this, list.join(QLatin1Char('\n')));
  });
  statusBar()->addPermanentWidget(lbl_bad_lines_);
  ui_->splitter_main->setSizes({660, 620});
  ui_->splitter_plots->setSizes({300, 330});
  debounce_->setSingleShot(true);
  debounce_->setInterval(kDebounceMs);
  connect(debounce_, &QTimer::timeout, this, &ExplorerWindow::RequestView);
  SetUpTable();
  ConnectFilterBar();
  connect(ui_->plot_scatter, &ScatterPlot::pointHovered, this, &ExplorerWindow::ShowPointTip);
  connect(ui_->plot_scatter, &ScatterPlot::pointClicked, this, &ExplorerWindow::SelectPoint);
  connect(ui_->plot_scatter, &ScatterPlot::regionSelected, this,
          [this](double x_min, double x_max, double y_min, double y_max) {
            if (view_ && !comparison_)
              measure_bar_->SetRegion({view_->x_key, view_->y_key, x_min, x_max, y_min, y_max});
          });
  connect(ui_->plot_items, &ItemBarChart::itemClicked, this, &ExplorerWindow::AddHaveItem);
  connect(ui_->btn_export, &QPushButton::clicked, this, &ExplorerWindow::Export);
  connect(ui_->btn_open, &QPushButton::clicked, this, &ExplorerWindow::AskOpen);
  connect(ui_->btn_compare, &QPushButton::clicked, this, [this] {
    if (comparison_) {
      EndComparison();
    } else {
      AskCompare();
    }
  });
  setAcceptDrops(true);
  ask_open_ = [](QWidget* parent) {
    return QFileDialog::getOpenFileName(
        parent, tr("Open a rule file"), QString(),
        tr("Rule files (*.rules *.txt *.log *.csv *.json *.jsonl);;All files (*)"));
  };
  ui_->btn_export->setEnabled(false);
  ui_->btn_compare->setEnabled(false);
  ShowMode();
}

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
  header->setSortIndicator(-1, Qt::DescendingOrder);
  SetTableModel(model_);
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
    // A new column sorts its largest values first (the rule numbers and a comparison's status
    // their smallest); a second click on it turns the order round.
    const SortState& sort = CurrentSort();
    const bool ascending_first =
        comparison_
            ? column == kStatusColumn || column == kOldRuleColumn || column == kNewRuleColumn
            : column == RuleTableModel::kRule;
    Qt::SortOrder order = ascending_first ? Qt::AscendingOrder : Qt::DescendingOrder;
    if (sort.column == column) {
      order = sort.order == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    }
    SortBy(column, order);
  });
  connect(model_, &RuleTableModel::sortRequested, this, &ExplorerWindow::SortBy);
  connect(diff_model_, &DiffTableModel::sortRequested, this, &ExplorerWindow::SortBy);
}

void ExplorerWindow::SetTableModel(QAbstractTableModel* model) {
  QTableView* view = ui_->table_rules;
  if (view->model() == model) return;
  QItemSelectionModel* old_selection = view->selectionModel();
  view->setModel(model);
  if (old_selection) old_selection->deleteLater();
  connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &ExplorerWindow::UpdateHighlights);
  FitColumns();
  const SortState& sort = CurrentSort();
  view->horizontalHeader()->setSortIndicator(sort.column.value_or(-1), sort.order);
}

void ExplorerWindow::FitColumns() {
  QHeaderView* header = ui_->table_rules->horizontalHeader();
  QAbstractItemModel* model = ui_->table_rules->model();
  const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
  for (int column = 0; column < model->columnCount(); ++column) {
    const bool items =
        comparison_ ? column == kPremiseColumn || column == kConsequenceColumn
                    : column == RuleTableModel::kPremise || column == RuleTableModel::kConsequence;
    const QString title = model->headerData(column, Qt::Horizontal).toString();
    const int title_width = header->fontMetrics().horizontalAdvance(title) + 3 * digit;
    // Rule, premise, consequence, conf and lift fit a window 1280 wide; a long item list is
    // elided, its whole text in the cell's tooltip.
    header->resizeSection(column, items ? digit * 17 : std::max(digit * 7, title_width));
  }
}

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
  connect(measure_bar_, &MeasureBar::changed, this, &ExplorerWindow::ScheduleView);
  for (QCheckBox* status : {ui_->chk_gained, ui_->chk_lost, ui_->chk_changed, ui_->chk_same}) {
    connect(status, &QCheckBox::toggled, this, &ExplorerWindow::ScheduleView);
  }
  connect(ui_->cmb_axes, &QComboBox::currentIndexChanged, this, &ExplorerWindow::ScheduleView);
}

/// The item tests of the filter bar: Have, Exclude, the side and the match.
static rules::RuleFilter ItemTests(const ::Ui::ExplorerWindow& ui) {
  rules::RuleFilter filter;
  filter.has = ItemList(ui.edt_have);
  filter.exclude = ItemList(ui.edt_exclude);
  filter.side = std::array{rules::Side::Both, rules::Side::Premise,
                           rules::Side::Consequence}[std::max(ui.cmb_side->currentIndex(), 0)];
  filter.match = std::array{rules::Match::Any, rules::Match::All, rules::Match::Only,
                            rules::Match::Partial}[std::max(ui.cmb_match->currentIndex(), 0)];
  return filter;
}

rules::RuleQuery ExplorerWindow::CurrentRequest() const {
  rules::RuleQuery request;
  rules::RuleFilter& filter = request.filter;
  filter = ItemTests(*ui_);
  for (const BoundFields& bound : Bounds(*ui_)) {
    if (const auto value = FieldNumber(bound.min)) filter.min.push_back({bound.key, *value});
    if (const auto value = FieldNumber(bound.max)) filter.max.push_back({bound.key, *value});
  }
  filter.prune_redundant = ui_->chk_redundant->isChecked();
  const QString dataset = ui_->edt_dataset->text().trimmed();
  bool ok = false;
  const qlonglong size = dataset.toLongLong(&ok);
  ui_->edt_dataset->setStyleSheet(dataset.isEmpty() || (ok && size > 0)
                                      ? QString()
                                      : QStringLiteral("QLineEdit { background: #ffd8d8; }"));
  if (ok && size > 0) request.dataset_size = size;
  measure_bar_->Apply(request);
  if (plain_sort_.column) {
    request.sort = model_->SortKey(*plain_sort_.column);
    request.ascending = plain_sort_.order == Qt::AscendingOrder;
  }
  if (ui_->spin_top->value() > 0) request.top = static_cast<std::size_t>(ui_->spin_top->value());
  return request;
}

// --- Loading ----------------------------------------------------------------------------------

namespace {
/// Worker slots: of the views, and of the sorting ahead, only the newest request counts.
constexpr int kViewSlot = 0;
constexpr int kPrepareSlot = 1;
}  // namespace

void ExplorerWindow::LoadBytes(SharedBytes log) {
  Load(std::move(log), QString());
}

// The parse and the first view are one job; the log's bytes are let go as soon as it is parsed.
void ExplorerWindow::Load(SharedBytes log, const QString& file_name) {
  debounce_->stop();
  loaded_ = true;
  ShowStatus(tr("Reading the rules…"));
  worker_.Drop(kPrepareSlot);
  auto parsed = std::make_shared<ParseResult>();
  worker_.Post(
      this,
      [state = state_, log = std::move(log), parsed](std::stop_token) mutable {
        // Any rule format, as the command line reads it; a text in none is refused with each
        // format's reason, and the rules shown stay.
        auto read = rules::ReadRuleFile(log.bytes);
        if (const auto* unknown = std::get_if<rules::UnknownFormat>(&read)) {
          throw std::runtime_error(unknown->Message());
        }
        rules::RuleFile& result = std::get<rules::RuleFile>(read);
        QStringList bad_line_list = ListBadLines(log.bytes, result.bad_lines);
        log = {};
        parsed->format = result.format;
        state->table = std::make_shared<rules::RuleTable>(std::move(result.table));
        state->builder = std::make_unique<ViewBuilder>(*state->table);
        parsed->instances = state->table->dataset_size;
        parsed->size_from = state->table->dataset_size_from;
        if (!parsed->instances) {
          // Without an "Instances:" line the log's counts and printed measures may imply N.
          const rules::ImpliedSize implied = rules::ImpliedDatasetSize(
              *state->table, rules::StatedConsequenceCounts(*state->table));
          if (implied.size) {
            parsed->instances = implied.size;
            parsed->size_from = rules::SizeFrom::Implied;
            parsed->implied_by = implied.rules;
          }
        }
        parsed->bad_lines = result.bad_lines.size();
        parsed->bad_line_list = std::move(bad_line_list);
      },
      [this, parsed, file_name](const JobOutcome& outcome) {
        if (outcome.kind == JobOutcome::Kind::kFailed) {
          answered_ = requested_;
          UpdateProgress();
          ReportedFailure(outcome);
          return;
        }
        // Other rules end a comparison: it compared the rules shown before.
        LeaveComparison();
        file_name_ = file_name;
        ShowTitle(file_name, parsed->format);
        ShowParsed(*parsed);
      });
  // The view follows the parse in the worker's queue; it reads the dataset size that the
  // parse found, once ShowParsed has put it into the field.
  ++requested_;
  UpdateProgress();
}

void ExplorerWindow::AskOpen() {
  const QString path = ask_open_(this);
  if (!path.isEmpty()) OpenFile(path);
}

void ExplorerWindow::OpenFile(const QString& path) {
  ++opening_;
  ShowStatus(tr("Reading %1…").arg(path));
  UpdateProgress();
  auto bytes = std::make_shared<std::string>();
  worker_.Post(
      this, [path, bytes](std::stop_token stop) { *bytes = ReadLogFile(path, stop); },
      [this, bytes, path](const JobOutcome& outcome) {
        --opening_;
        UpdateProgress();
        if (outcome.kind == JobOutcome::Kind::kCompleted) {
          Load(SharedBytes::Own(std::move(*bytes)), QFileInfo(path).fileName());
          return;
        }
        ShowStatus(QString());
        if (outcome.kind == JobOutcome::Kind::kFailed) {
          ShowErrorReport(this, outcome.message.toStdString());
          emit openFailed(outcome.message);
        }
      });
}

void ExplorerWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (!urls.isEmpty() && urls.front().isLocalFile()) event->acceptProposedAction();
}

void ExplorerWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.front().isLocalFile()) return;
  event->acceptProposedAction();
  OpenFile(urls.front().toLocalFile());
}

void ExplorerWindow::ShowTitle(const QString& file_name, rules::InputFormat format) {
  const std::string_view name = rules::InputFormatName(format);
  QString title = FromBytes(name) + tr(" — Rule explorer — Quorvel");
  if (!file_name.isEmpty()) title = file_name + QStringLiteral(" — ") + title;
  setWindowTitle(title);
}

void ExplorerWindow::ShowParsed(const ParseResult& parsed) {
  bad_lines_ = parsed.bad_lines;
  parsed_size_ = parsed;
  bad_line_list_ = parsed.bad_line_list;
  lbl_bad_lines_->setVisible(bad_lines_ > 0);
  {
    // The dataset size belongs to the log: its "Instances:" line, else the size its counts and
    // printed measures imply, else nothing.
    const QSignalBlocker block(ui_->edt_dataset);
    ui_->edt_dataset->setText(parsed.instances ? QString::number(*parsed.instances) : QString());
  }
  ShowStatus(tr("Filtering…"));
  PostView(CurrentRequest());
  PrepareOrders();
}

void ExplorerWindow::PrepareOrders() {
  // While the user only looks, the worker sorts the table by each column, largest first; a
  // header click then only picks the shown rules out of the order. Once the user asks for
  // something, the rest is left for when a click needs it.
  worker_.PostLatest(kPrepareSlot, this, [state = state_](std::stop_token stop) {
    for (const Key key :
         {Key::Conf, Key::Lift, Key::Support, Key::Count, Key::Coverage, Key::PremiseCount,
          Key::Lev, Key::Conv, Key::PremiseSize, Key::ConsequenceSize}) {
      if (stop.stop_requested() || !state->builder) return;
      state->builder->PrepareOrder(key, false);
    }
  });
}

// --- Views ------------------------------------------------------------------------------------

void ExplorerWindow::ScheduleView() {
  debounce_->start();
  UpdateProgress();
}

void ExplorerWindow::RequestView() {
  debounce_->stop();
  if (!loaded_) return;
  if (comparison_) {
    PostDiffView(CurrentDiffRequest());
  } else {
    PostView(CurrentRequest());
  }
}

void ExplorerWindow::PostView(const rules::RuleQuery& request) {
  worker_.Drop(kPrepareSlot);
  const std::uint64_t serial = ++requested_;
  auto view = std::make_shared<std::shared_ptr<const RuleView>>();
  auto table = std::make_shared<std::shared_ptr<rules::RuleTable>>();
  auto too_small = std::make_shared<QString>();
  worker_.PostLatest(
      kViewSlot, this,
      [state = state_, query = request, shape = measure_bar_->Shape(), view, table,
       too_small](std::stop_token stop) mutable {
        if (!state->builder) return;
        *table = state->table;
        // A dataset smaller than a rule's count would give a support above 1: the view goes
        // without it, and the user hears which rule.
        const auto above = query.dataset_size
                               ? rules::FindCountAboveSize(*state->table, *query.dataset_size)
                               : std::nullopt;
        if (above) {
          *too_small = tr("The dataset size %1 is smaller than the count %2 of rule %3")
                           .arg(*query.dataset_size)
                           .arg(above->count)
                           .arg(state->table->rule_number[above->row]);
          query.dataset_size.reset();
        }
        std::optional<RuleView> built =
            state->builder->Build(query, shape, [&stop] { return stop.stop_requested(); });
        if (built) *view = std::make_shared<const RuleView>(std::move(*built));
      },
      [this, serial, view, table, too_small](const JobOutcome& outcome) {
        ShowView(serial, outcome, *table, *view);
        if (!too_small->isEmpty()) {
          ui_->edt_dataset->setStyleSheet(QStringLiteral("QLineEdit { background: #ffd8d8; }"));
          ui_->edt_dataset->setToolTip(*too_small);
          ShowStatus(*too_small);
        } else {
          ui_->edt_dataset->setToolTip(QString());
        }
      });
  UpdateProgress();
}

bool ExplorerWindow::IsBusy() const {
  return answered_ != requested_ || exports_ > 0 || opening_ > 0 || comparing_ > 0 ||
         debounce_->isActive();
}

void ExplorerWindow::UpdateProgress() {
  progress_->setRange(0, 0);
  progress_->setVisible(IsBusy());
}

void ExplorerWindow::ShowView(std::uint64_t request, const JobOutcome& outcome,
                              std::shared_ptr<rules::RuleTable> table,
                              std::shared_ptr<const RuleView> view) {
  answered_ = request;
  UpdateProgress();
  if (ReportedFailure(outcome)) return;
  if (!view || !table) return;
  table_ = std::move(table);
  view_ = std::move(view);
  model_->SetView(table_, view_);
  ui_->btn_compare->setEnabled(true);
  // A view of the rules asked for before a comparison began waits for its end.
  if (comparison_) return;
  ui_->plot_scatter->SetView(view_);
  ui_->plot_items->SetView(*table_, *view_);
  ui_->btn_export->setEnabled(true);
  QString count = tr("%1 of %2").arg(Grouped(view_->rows.size()), Rules(view_->total));
  if (bad_lines_ > 0) {
    count += tr(" (%1 not read as rules)").arg(Counted(bad_lines_, tr("line"), tr("lines")));
  }
  lbl_count_->setText(count);
  ShowDatasetSize();
  // The filters stay the user's, but it is told when they hide rules.
  lbl_filters_->setVisible(view_->rows.size() < view_->total && FiltersOn());
  statusBar()->clearMessage();
  emit viewShown();
}

void ExplorerWindow::ShowDatasetSize() {
  const std::optional<std::int64_t> size = view_->dataset_size;
  if (!size) {
    lbl_size_->setText(tr("N unknown"));
    return;
  }
  QString text = tr("N = %1").arg(Grouped(static_cast<std::size_t>(*size)));
  const rules::SizeFrom from =
      size == parsed_size_.instances ? parsed_size_.size_from : rules::SizeFrom::Given;
  switch (from) {
    case rules::SizeFrom::Implied:
      text += tr(", implied by %1").arg(Rules(static_cast<std::size_t>(parsed_size_.implied_by)));
      break;
    case rules::SizeFrom::Instances:
      text += tr(", from the log's Instances line");
      break;
    case rules::SizeFrom::File:
      text += tr(", from the file's dataset_size");
      break;
    case rules::SizeFrom::Supports:
      text += tr(", from count / support");
      break;
    case rules::SizeFrom::Given:
    case rules::SizeFrom::None:
      text += tr(", given");
      break;
  }
  lbl_size_->setText(text);
}

bool ExplorerWindow::FiltersOn() const {
  const rules::RuleQuery query = CurrentRequest();
  return query.filter != rules::RuleFilter{} || query.top.has_value();
}

void ExplorerWindow::ClearFilters() {
  for (QLineEdit* edit : {ui_->edt_have, ui_->edt_exclude}) edit->clear();
  for (const BoundFields& bound : Bounds(*ui_)) {
    bound.min->clear();
    bound.max->clear();
  }
  ui_->cmb_match->setCurrentIndex(0);
  ui_->cmb_side->setCurrentIndex(0);
  ui_->spin_top->setValue(0);
  ui_->chk_redundant->setChecked(false);
  measure_bar_->ClearFilters();
  RequestView();
}

void ExplorerWindow::ShowStatus(const QString& text) {
  statusBar()->showMessage(text);
}

void ExplorerWindow::SortBy(int column, Qt::SortOrder order) {
  CurrentSort() = {column, order};
  ui_->table_rules->horizontalHeader()->setSortIndicator(column, order);
  ShowStatus(tr("Sorting…"));
  RequestView();
}

// --- Plots and table together ----------------------------------------------------------------

void ExplorerWindow::UpdateHighlights() {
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
  if (position < 0 || position >= view->model()->rowCount()) return;
  const QModelIndex index = view->model()->index(static_cast<int>(position), 0);
  view->selectionModel()->select(index,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  view->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void ExplorerWindow::ShowPointTip(qint64 position, QPoint global_pos) {
  if (comparison_) {
    if (position < 0 || position >= diff_model_->rowCount()) return;
    QToolTip::showText(global_pos,
                       DescribeRecord(diff_model_->RecordAt(static_cast<int>(position))),
                       ui_->plot_scatter);
    return;
  }
  if (!view_ || position < 0 || static_cast<std::size_t>(position) >= view_->rows.size()) return;
  QToolTip::showText(global_pos, DescribeRule(view_->rows[static_cast<std::size_t>(position)]),
                     ui_->plot_scatter);
}

QString ExplorerWindow::DescribeRule(Row row) const {
  const rules::RuleTable& t = *table_;
  const auto items = [&](std::span<const rules::ItemId> ids) {
    QStringList names;
    for (const rules::ItemId id : ids) names << FromBytes(t.ItemName(id));
    return names.join(QLatin1Char(' '));
  };
  QString text = tr("rule %1: %2 ==> %3")
                     .arg(t.rule_number[row])
                     .arg(items(t.Premise(row)), items(t.Consequence(row)));
  QStringList measures;
  for (const rules::Measure measure :
       {rules::Measure::Conf, rules::Measure::Lift, rules::Measure::Lev, rules::Measure::Conv}) {
    if (const auto value = t.MeasureOf(row, measure)) {
      measures << FromBytes(rules::MeasureName(measure)) + QLatin1Char(' ') +
                      FromBytes(rules::FormatNumber(*value));
    }
  }
  if (const auto support = t.Support(row, view_->dataset_size)) {
    measures << tr("support %1").arg(*support, 0, 'g', 4);
  }
  if (const auto count = t.Count(row)) measures << tr("count %1").arg(*count);
  return text + QLatin1Char('\n') + measures.join(QStringLiteral(", "));
}

void ExplorerWindow::AddHaveItem(const QString& item) {
  std::vector<std::string> have = ItemList(ui_->edt_have);
  if (std::find(have.begin(), have.end(), item.toStdString()) != have.end()) return;
  QString text = ui_->edt_have->text().trimmed();
  if (!text.isEmpty()) text += QStringLiteral(", ");
  ui_->edt_have->setText(text + item);
}

// --- Comparison -------------------------------------------------------------------------------

void ExplorerWindow::AskCompare() {
  const QString path = ask_open_(this);
  if (!path.isEmpty()) CompareWith(path);
}

// Reading, parsing and matching are one job; the first view of the records follows it.
void ExplorerWindow::CompareWith(const QString& path) {
  if (!loaded_) return;
  ++comparing_;
  ShowStatus(tr("Reading %1 to compare…").arg(path));
  UpdateProgress();
  auto comparison = std::make_shared<std::shared_ptr<const Comparison>>();
  auto bad_line_list = std::make_shared<QStringList>();
  worker_.Post(
      this,
      [state = state_, path, comparison, bad_line_list](std::stop_token stop) {
        std::string bytes = ReadLogFile(path, stop);
        if (stop.stop_requested() || !state->table) return;
        auto read = rules::ReadRuleFile(bytes);
        if (const auto* unknown = std::get_if<rules::UnknownFormat>(&read)) {
          throw std::runtime_error(QFileInfo(path).fileName().toStdString() + ": " +
                                   unknown->Message());
        }
        rules::RuleFile& file = std::get<rules::RuleFile>(read);
        *bad_line_list = ListBadLines(bytes, file.bad_lines);
        bytes = {};
        auto made = std::make_shared<Comparison>();
        made->old_table = state->table;
        made->new_table = std::make_shared<const rules::RuleTable>(std::move(file.table));
        made->new_bad_lines = file.bad_lines.size();
        if (stop.stop_requested()) return;
        made->diff = rules::DiffRules(*made->old_table, *made->new_table);
        *comparison = std::move(made);
      },
      [this, path, comparison, bad_line_list](const JobOutcome& outcome) {
        --comparing_;
        UpdateProgress();
        if (ReportedFailure(outcome)) return;
        if (*comparison) {
          StartComparison(*comparison, QFileInfo(path).fileName(), std::move(*bad_line_list));
        }
      });
}

void ExplorerWindow::StartComparison(std::shared_ptr<const Comparison> comparison,
                                     const QString& new_name, QStringList new_bad_line_list) {
  comparison_ = std::move(comparison);
  new_file_name_ = new_name;
  new_bad_line_list_ = std::move(new_bad_line_list);
  diff_sort_ = {};
  diff_view_.reset();
  diff_model_->SetView(comparison_, nullptr);
  SetTableModel(diff_model_);
  ShowMode();
  const rules::RuleDiff& diff = comparison_->diff;
  ui_->lbl_comparison->setText(
      tr("Old: %1 · new: %2 · %3 · duplicate rules: %4 old, %5 new · lines not read: %6 old, "
         "%7 new")
          .arg(RulesName(file_name_), RulesName(new_file_name_),
               FromBytes(rules::DiffSummaryText(diff.summary)), Grouped(diff.old_duplicates.size()),
               Grouped(diff.new_duplicates.size()), Grouped(bad_lines_),
               Grouped(comparison_->new_bad_lines)));
  setWindowTitle(tr("%1 → %2 — comparison — Rule explorer — Quorvel")
                     .arg(RulesName(file_name_), RulesName(new_file_name_)));
  ShowStatus(tr("Comparing…"));
  PostDiffView(CurrentDiffRequest());
}

void ExplorerWindow::LeaveComparison() {
  if (!comparison_) return;
  comparison_.reset();
  diff_view_.reset();
  diff_model_->SetView(nullptr, nullptr);
  new_bad_line_list_.clear();
  SetTableModel(model_);
  ShowMode();
  ShowTitle(file_name_, parsed_size_.format);
  if (view_) {
    ui_->plot_scatter->SetView(view_);
    ui_->plot_items->SetView(*table_, *view_);
  }
}

void ExplorerWindow::EndComparison() {
  LeaveComparison();
  RequestView();
}

void ExplorerWindow::ShowMode() {
  const bool comparing = comparison_ != nullptr;
  ui_->box_statuses->setVisible(comparing);
  ui_->lbl_comparison->setVisible(comparing);
  ui_->btn_compare->setText(comparing ? tr("End &comparison") : tr("&Compare with…"));
  ui_->btn_compare->setToolTip(
      comparing ? tr("Shows the rules of the old file again")
                : tr("Compares the rules shown (old) with the rules of another file (new)"));
  // The bounds, the dataset size and the redundancy test are about one file's rules.
  for (const BoundFields& bound : Bounds(*ui_)) {
    bound.min->setEnabled(!comparing);
    bound.max->setEnabled(!comparing);
  }
  for (QWidget* widget : std::initializer_list<QWidget*>{ui_->edt_dataset, ui_->chk_redundant,
                                                         measure_bar_, lbl_size_}) {
    widget->setEnabled(!comparing);
  }
  if (comparing) lbl_filters_->hide();
}

DiffQuery ExplorerWindow::CurrentDiffRequest() const {
  DiffQuery request;
  request.filter.items = ItemTests(*ui_);
  request.filter.statuses = {ui_->chk_gained->isChecked(), ui_->chk_lost->isChecked(),
                             ui_->chk_changed->isChecked(), ui_->chk_same->isChecked()};
  request.sort_column = diff_sort_.column;
  request.ascending = diff_sort_.order == Qt::AscendingOrder;
  if (ui_->spin_top->value() > 0) request.top = static_cast<std::size_t>(ui_->spin_top->value());
  request.axes = ui_->cmb_axes->currentIndex() == 1 ? rules::Quantity::Lift : rules::Quantity::Conf;
  return request;
}

void ExplorerWindow::PostDiffView(const DiffQuery& request) {
  worker_.Drop(kPrepareSlot);
  const std::uint64_t serial = ++requested_;
  auto view = std::make_shared<std::shared_ptr<const DiffView>>();
  worker_.PostLatest(
      kViewSlot, this,
      [comparison = comparison_, request, view](std::stop_token stop) {
        std::optional<DiffView> built =
            BuildDiffView(*comparison, request, [&stop] { return stop.stop_requested(); });
        if (built) *view = std::make_shared<const DiffView>(std::move(*built));
      },
      [this, serial, view, comparison = comparison_](const JobOutcome& outcome) {
        // A view of a comparison that has ended since is not shown.
        if (comparison != comparison_) {
          answered_ = serial;
          UpdateProgress();
          return;
        }
        ShowDiffView(serial, outcome, *view);
      });
  UpdateProgress();
}

bool ExplorerWindow::ReportedFailure(const JobOutcome& outcome) {
  if (outcome.kind != JobOutcome::Kind::kFailed) return false;
  ShowStatus(QString());
  ShowErrorReport(this, outcome.message.toStdString());
  return true;
}

void ExplorerWindow::ShowDiffView(std::uint64_t request, const JobOutcome& outcome,
                                  std::shared_ptr<const DiffView> view) {
  answered_ = request;
  UpdateProgress();
  if (ReportedFailure(outcome)) return;
  if (!view) return;
  diff_view_ = std::move(view);
  diff_model_->SetView(comparison_, diff_view_);
  ui_->plot_scatter->SetView(diff_view_->points);
  const QString quantity = FromBytes(rules::QuantityName(diff_view_->axes));
  ui_->plot_scatter->SetAxisTitles(tr("old %1").arg(quantity), tr("new %1").arg(quantity),
                                   tr("status"));
  ui_->plot_items->SetItems(diff_view_->top_items);
  lbl_count_->setText(
      tr("%1 of %2")
          .arg(Grouped(diff_view_->records.size()),
               Counted(comparison_->diff.records.size(), tr("record"), tr("records"))));
  lbl_bad_lines_->setVisible(bad_lines_ > 0 || comparison_->new_bad_lines > 0);
  statusBar()->clearMessage();
  emit viewShown();
}

QString ExplorerWindow::DescribeRecord(const rules::DiffRecord& record) const {
  const rules::DiffTables tables = comparison_->Tables();
  const rules::RuleTable& table = tables.TableOf(record);
  const rules::Row row = tables.RowOf(record);
  const auto items = [&](std::span<const rules::ItemId> ids) {
    QStringList names;
    for (const rules::ItemId id : ids) names << FromBytes(table.ItemName(id));
    return names.join(QLatin1Char(' '));
  };
  QString text = tr("%1: %2 ==> %3")
                     .arg(FromBytes(rules::DiffStatusName(record.status)),
                          items(table.Premise(row)), items(table.Consequence(row)));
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

QString ExplorerWindow::RulesName(const QString& file_name) const {
  return file_name.isEmpty() ? tr("the input pane") : file_name;
}

void ExplorerWindow::ExportComparison(const ExportTarget& target) {
  ShowStatus(
      tr("Exporting %1…")
          .arg(Counted(diff_view_ ? diff_view_->records.size() : 0, tr("record"), tr("records"))));
  ++exports_;
  UpdateProgress();
  auto error = std::make_shared<QString>();
  worker_.Post(
      this,
      [target, comparison = comparison_, view = diff_view_, error](std::stop_token) {
        QSaveFile file(target.path);
        if (!file.open(QIODevice::WriteOnly)) {
          *error = file.errorString();
          return;
        }
        const auto write = [&file](std::string_view piece) {
          file.write(piece.data(), static_cast<qint64>(piece.size()));
        };
        // As the command line writes it: the text table under its summary line.
        if (target.format == rules::Format::Text) {
          write("# " + rules::DiffSummaryText(comparison->diff.summary) + "\n");
        }
        rules::WriteDiff(comparison->Tables(), comparison->diff,
                         view ? view->records : std::vector<std::size_t>{}, target.format, write);
        if (!file.commit()) *error = file.errorString();
      },
      [this, target, error](const JobOutcome& outcome) {
        --exports_;
        UpdateProgress();
        if (outcome.kind == JobOutcome::Kind::kFailed) *error = outcome.message;
        if (error->isEmpty()) {
          ShowStatus(tr("Exported the comparison to %1").arg(target.path));
        } else {
          ShowStatus(QString());
          ShowErrorReport(this,
                          tr("Cannot write \"%1\": %2").arg(target.path, *error).toStdString());
        }
        emit exportEnded(target.path, *error);
      });
}

// --- Export -----------------------------------------------------------------------------------

void ExplorerWindow::Export() {
  if (!view_) return;
  const std::optional<ExportTarget> target = export_dialog_->Ask(this);
  if (!target) return;
  if (comparison_) {
    ExportComparison(*target);
    return;
  }
  ShowStatus(tr("Exporting %1…").arg(Rules(view_->rows.size())));
  ++exports_;
  UpdateProgress();
  auto error = std::make_shared<QString>();
  worker_.Post(
      this,
      [target = *target, table = table_, view = view_, error](std::stop_token) {
        QSaveFile file(target.path);
        if (!file.open(QIODevice::WriteOnly)) {
          *error = file.errorString();
          return;
        }
        rules::RuleColumns columns;
        columns.dataset_size = view->dataset_size;
        rules::WriteRules(
            *table, view->rows, target.format,
            [&](std::string_view piece) {
              file.write(piece.data(), static_cast<qint64>(piece.size()));
            },
            columns);
        if (!file.commit()) *error = file.errorString();
      },
      [this, target = *target, error, count = view_->rows.size()](const JobOutcome& outcome) {
        --exports_;
        UpdateProgress();
        if (outcome.kind == JobOutcome::Kind::kFailed) *error = outcome.message;
        if (error->isEmpty()) {
          ShowStatus(tr("Exported %1 to %2").arg(Rules(count), target.path));
        } else {
          ShowStatus(QString());
          ShowErrorReport(this,
                          tr("Cannot write \"%1\": %2").arg(target.path, *error).toStdString());
        }
        emit exportEnded(target.path, *error);
      });
}

}  // namespace quorvel::ui
