#include "main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>
#include <QTextDocument>

#include "about.h"
#include "busy_guard.h"
#include "char_frequency.h"
#include "explorer_window.h"
#include "fonts.h"
#include "item_filter.h"
#include "messages.h"
#include "metadata.h"
#include "resources.h"
#include "stage_commands.h"
#include "support_ratio.h"
#include "ui_main_window.h"

namespace quorvel::ui {

namespace {

/// A responsiveness step processes events at most this often, so that a long run spends its
/// time on the run while the window still repaints and the status label blinks.
constexpr qint64 kStepIntervalMs = 20;
/// Steps are taken per character in places; the clock is read only every so many.
constexpr int kStepsPerClockRead = 16;
constexpr int kBlinkIntervalMs = 500;

/// Thrown from a responsiveness step when the window was closed during a run; RunCommand
/// catches it. Not a std::exception, so no handler on the way mistakes it for an error.
struct RunCancelled {};

// A letter key with Ctrl, Alt or Meta held is a shortcut (Ctrl+V pastes), not a typed letter.
bool IsTypedLetter(const QKeyEvent* event) {
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = event->text();
  if (text.size() != 1) return false;
  const char16_t c = text.at(0).unicode();
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

char LocaleDecimalSeparator() {
  const QString point = QLocale().decimalPoint();
  // The engine writes single bytes; a separator outside ASCII falls back to ".".
  if (point.size() == 1 && point.at(0).unicode() < 0x80)
    return static_cast<char>(point.at(0).unicode());
  return '.';
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<::Ui::MainWindow>()),
      ws_(this),
      timer_status_(new QTimer(this)),
      save_dialog_(std::make_unique<FileSaveDialog>()) {
  InitResources();
  InstallFontSubstitutes();
  ui_->setupUi(this);
  // Sizes are in pixels at 96 dpi for a window font 13 pixels high. Qt lays out in device
  // independent pixels and scales fonts and geometry together by the screen's pixel ratio, and
  // the fonts are set in pixels, so the window font measures the same on every screen and the
  // layout needs no ratio of its own.
  ApplyDesignFontSizes(this);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(size());
  move(287, 88);
  setWindowIcon(ApplicationIcon());

  panes_ = {new PaneView(ui_->Memo_input, ws_.Memo_input),
            new PaneView(ui_->memo_result, ws_.memo_result),
            new PaneView(ui_->memo_sRules, ws_.memo_sRules),
            new PaneView(ui_->memo_temp, ws_.memo_temp),
            new PaneView(ui_->memo_buffer, ws_.memo_buffer),
            new PaneView(ui_->Memo_DELETEME, ws_.Memo_DELETEME),
            new PaneView(ui_->Memo_DELETEME2, ws_.Memo_DELETEME2)};

  timer_status_->setObjectName(QStringLiteral("timer_status"));
  timer_status_->setInterval(kBlinkIntervalMs);
  ui_->edt_CF->installEventFilter(this);
  ui_->edt_dsSize->installEventFilter(this);
  ConnectHandlers();
  ConnectStageCommands();
  FormCreate();
}

MainWindow::~MainWindow() = default;

void MainWindow::FormCreate() {
  ResetWorkTables(ws_.tables);
  // Qt widgets always paint through a back buffer: nothing to switch on.
}

void MainWindow::ConnectHandlers() {
  connect(ui_->bnt_metadata, &QPushButton::clicked, this, &MainWindow::bnt_metadataClick);
  connect(ui_->btn_filterPreCon, &QPushButton::clicked, this, &MainWindow::btn_filterPreConClick);
  connect(ui_->btn_filterConfidence, &QPushButton::clicked, this,
          &MainWindow::btn_filterConfidenceClick);
  connect(ui_->btn_charFreq, &QPushButton::clicked, this, &MainWindow::btn_charFreqClick);
  connect(ui_->btn_save, &QPushButton::clicked, this, &MainWindow::btn_saveClick);
  connect(ui_->btn_save2, &QPushButton::clicked, this, &MainWindow::btn_save2Click);
  connect(ui_->btn_clear, &QPushButton::clicked, this, &MainWindow::btn_clearClick);
  connect(ui_->btn_about, &QPushButton::clicked, this, &MainWindow::btn_aboutClick);
  connect(ui_->SpeedButton1, &QToolButton::clicked, this, &MainWindow::SpeedButton1Click);
  connect(timer_status_, &QTimer::timeout, this, &MainWindow::timer_statusTimer);
  connect(ui_->btn_explore, &QPushButton::clicked, this, &MainWindow::btn_exploreClick);
  connect(ui_->Memo_input->document(), &QTextDocument::contentsChanged, this, [this] {
    ++input_revision_;
    ui_->btn_explore->setEnabled(!ui_->Memo_input->document()->isEmpty());
  });
}

void MainWindow::ConnectStageCommands() {
  const std::pair<QPushButton*, void (*)(Workspace&)> commands[] = {
      {ui_->btn_copy_buffer, &stage::CopyBuffer},
      {ui_->btn_contalinhas, &stage::MarkRulesAppend},
      {ui_->btn_split, &stage::SplitLines},
      {ui_->btn_split_implication, &stage::SplitImplication},
      {ui_->btn_collect, &stage::Collect},
      {ui_->btn_premissas_brt, &stage::SelectPremises},
      {ui_->btn_implications_brt, &stage::SelectConsequences},
      {ui_->btn_premissasss, &stage::CountPremises},
      {ui_->btn_implications, &stage::CountConsequences},
      {ui_->Premisses, &stage::PremisePass},
      {ui_->implications, &stage::ConsequencePass},
      {ui_->btn_correlacoes, &stage::Correlations},
      {ui_->btn_SRules, &stage::SimilarRules},
      {ui_->btn_Distinct, &stage::DistinctItems},
  };
  for (const auto& [button, command] : commands) {
    connect(button, &QPushButton::clicked, this,
            [this, command = command] { RunCommand([this, command] { command(ws_); }); });
  }
}

// --- Commands ---------------------------------------------------------------------------------

void MainWindow::RunCommand(const std::function<void()>& body) {
  if (running_) return;  // BusyGuard drops input during a run; this also stops nested calls
  running_ = true;
  close_requested_ = false;
  steps_until_clock_ = kStepsPerClockRead;
  since_events_.invalidate();
  std::string error;
  bool failed = false;
  bool cancelled = false;
  {
    BusyGuard guard(this);
    try {
      PullPaneEdits();
      body();
    } catch (const RunCancelled&) {
      cancelled = true;
    } catch (const std::exception& e) {
      failed = true;
      error = e.what();
    }
  }
  running_ = false;
  if (cancelled || close_requested_) {
    close();
    return;
  }
  ShowPanes(PaneView::Sync::kExact);  // what the command wrote stays, also after an error
  if (failed) {
    StopBusyIndicator();
    ShowErrorReport(this, error);
  }
}

void MainWindow::PullPaneEdits() {
  for (PaneView* pane : panes_) pane->PullEdits([this] { ProcessEventsIfDue(); });
}

void MainWindow::ShowPanes(PaneView::Sync sync) {
  for (PaneView* pane : panes_) pane->Show(sync);
}

// A command stopped by an error is no longer at work: the label must not go on saying so.
void MainWindow::StopBusyIndicator() {
  const bool busy =
      timer_status_->isActive() || (ui_->lbl_status->isVisibleTo(this) &&
                                    ui_->lbl_status->text() == QString::fromUtf8(kBusyText));
  if (!busy) return;
  timer_status_->stop();
  ui_->lbl_status->hide();
}

void MainWindow::bnt_metadataClick() {
  RunCommand([this] { GenerateMetadata(ws_); });
}

void MainWindow::btn_filterPreConClick() {
  RunCommand([this] {
    FilterItem(ws_, ToBufferBytes(ui_->edt_filter->text()), ui_->cb_prem->isChecked(),
               ui_->CB_cons->isChecked());
  });
}

void MainWindow::btn_filterConfidenceClick() {
  RunCommand([this] {
    SupportRatio(ws_, ToBufferBytes(ui_->edt_dsSize->text()), LocaleDecimalSeparator());
  });
}

void MainWindow::btn_charFreqClick() {
  RunCommand([this] {
    if (!CharFrequency(ws_, ToBufferBytes(ui_->edt_CF->text()))) {
      ShowPanes(PaneView::Sync::kExact);  // the lines written before the failure, behind the box
      ShowMessage(this, QString::fromUtf8(kRunSomethingFirst));
    }
  });
}

void MainWindow::btn_saveClick() {
  RunCommand([this] { SavePane(ws_.memo_result); });
}

void MainWindow::btn_save2Click() {
  RunCommand([this] { SavePane(ws_.memo_sRules); });
}

void MainWindow::SavePane(const LineBuffer& pane) {
  const std::optional<QString> name = save_dialog_->AskFileName(this, save_name_);
  if (!name) return;
  save_name_ = *name;
  WriteTextFile(*name, pane.GetText());
}

void MainWindow::btn_clearClick() {
  RunCommand([this] {
    for (LineBuffer* pane : {&ws_.Memo_input, &ws_.memo_result, &ws_.memo_temp, &ws_.memo_buffer,
                             &ws_.Memo_DELETEME, &ws_.Memo_DELETEME2, &ws_.memo_sRules}) {
      pane->Clear();
    }
  });
}

void MainWindow::btn_aboutClick() {
  RunCommand([] { ShowAbout(); });
}

void MainWindow::SpeedButton1Click() {
  RunCommand([] { OpenWebPage(); });
}

// The explorer reads the input pane on its own; the main window stays free for its commands.
void MainWindow::btn_exploreClick() {
  if (running_) return;
  const bool first = !explorer_;
  if (first) {
    explorer_ = std::make_unique<ExplorerWindow>();
    explorer_->setWindowIcon(windowIcon());
  }
  if (first || explored_revision_ != input_revision_) {
    explored_revision_ = input_revision_;
    explorer_->Load(ui_->Memo_input->document());
  }
  explorer_->show();
  explorer_->raise();
  explorer_->activateWindow();
}

void MainWindow::timer_statusTimer() {
  ui_->lbl_status->setVisible(!ui_->lbl_status->isVisible());
  repaint(ui_->lbl_status->geometry());
}

// --- Key filters ------------------------------------------------------------------------------

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (watched == ui_->edt_CF) return edt_CFKeyPress(key);
    if (watched == ui_->edt_dsSize) return edt_dsSizeKeyPress(key);
  }
  return QWidget::eventFilter(watched, event);
}

// Both number fields swallow typed letters; every other key, and pasted text, reaches them.
bool MainWindow::edt_CFKeyPress(const QKeyEvent* event) {
  return IsTypedLetter(event);
}

bool MainWindow::edt_dsSizeKeyPress(const QKeyEvent* event) {
  return IsTypedLetter(event);
}

// --- Host -------------------------------------------------------------------------------------

void MainWindow::SetStatusText(std::string_view text) {
  ui_->lbl_status->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void MainWindow::SetStatusVisible(bool visible) {
  ui_->lbl_status->setVisible(visible);
}

void MainWindow::SetTimerEnabled(bool enabled) {
  if (enabled) {
    timer_status_->start();
  } else {
    timer_status_->stop();
  }
}

void MainWindow::EnableButton(QueryButton button) {
  switch (button) {
    case QueryButton::CharFreq:
      ui_->btn_charFreq->setEnabled(true);
      break;
    case QueryButton::FilterPreCon:
      ui_->btn_filterPreCon->setEnabled(true);
      break;
    case QueryButton::FilterConfidence:
      ui_->btn_filterConfidence->setEnabled(true);
      break;
  }
}

void MainWindow::Repaint() {
  ShowPanes(PaneView::Sync::kPreview);
  repaint();
}

// The panes are watched while the window is on the screen and not minimised.
bool MainWindow::ShowsWork() const {
  return isVisible() && !isMinimized();
}

void MainWindow::ProcessEvents() {
  if (--steps_until_clock_ > 0) return;
  steps_until_clock_ = kStepsPerClockRead;
  ProcessEventsIfDue();
}

void MainWindow::ProcessEventsIfDue() {
  if (since_events_.isValid() && since_events_.elapsed() < kStepIntervalMs) return;
  ShowPanes(PaneView::Sync::kPreview);
  QCoreApplication::processEvents();
  since_events_.start();
  if (close_requested_) throw RunCancelled{};
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (running_) {
    // The run stops at its next responsiveness step; RunCommand then closes the window.
    close_requested_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
  if (explorer_) explorer_->close();
}

}  // namespace quorvel::ui
