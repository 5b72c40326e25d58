#include "main_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>
#include <QTextDocument>

#include "about.h"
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

constexpr int kBlinkIntervalMs = 500;
/// Copying a huge pasted text out of a pane gives the event loop a turn this often.
constexpr int kPullSliceMs = 10;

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
      host_(this),
      ws_(&host_),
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
  ws_.SetStopFlag(&worker_.stop_flag());
  ConnectHandlers();
  ConnectHost();
  ConnectStageCommands();
  // The workspace starts with its tables reset, and Qt widgets always paint through a back
  // buffer: creating the window leaves nothing else to do.
}

MainWindow::~MainWindow() = default;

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
  connect(&worker_, &CommandWorker::Finished, this, &MainWindow::CommandFinished);
}

// The host's calls come from the worker thread; queued, they reach the window in their order and
// before the worker's Finished.
void MainWindow::ConnectHost() {
  connect(
      &host_, &HostSignals::StatusTextSet, this,
      [this](const QString& text) { ui_->lbl_status->setText(text); }, Qt::QueuedConnection);
  connect(
      &host_, &HostSignals::StatusVisibleSet, this,
      [this](bool visible) { ui_->lbl_status->setVisible(visible); }, Qt::QueuedConnection);
  connect(
      &host_, &HostSignals::TimerEnabledSet, this,
      [this](bool enabled) {
        if (enabled) {
          timer_status_->start();
        } else {
          timer_status_->stop();
        }
      },
      Qt::QueuedConnection);
  connect(&host_, &HostSignals::ButtonEnabled, this, &MainWindow::EnableButton,
          Qt::QueuedConnection);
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
    connect(button, &QPushButton::clicked, this, [this, command = command] {
      RunCommand([this, command] {
        BuildAllDeferred(ws_);
        command(ws_);
      });
    });
  }
}

// --- Commands ---------------------------------------------------------------------------------

void MainWindow::RunCommand(std::function<void()> body, std::function<void()> then, Reads reads) {
  if (running_)
    return;  // the controls are disabled during a command; this also stops a nested call
  running_ = true;
  close_requested_ = false;
  input_hold_.Hold(this);
  for (PaneView* pane : panes_) pane->Freeze();
  then_ = std::move(then);
  if (reads == Reads::kNothing) {
    worker_.Start(std::move(body));
    return;
  }
  // The edits read here become the buffers' texts on the worker thread, which also indexes
  // their lines.
  body_ = [this, body = std::move(body)] {
    for (PaneView* pane : panes_) pane->AdoptEdits();
    body();
  };
  PullPaneEditsThenStart();
}

void MainWindow::PullPaneEditsThenStart() {
  if (close_requested_) {
    CommandFinished({CommandOutcome::Kind::kStopped, {}});
    return;
  }
  const QDeadlineTimer slice(kPullSliceMs);
  for (PaneView* pane : panes_) {
    if (!pane->PullEdits(slice)) {
      QTimer::singleShot(0, this, &MainWindow::PullPaneEditsThenStart);
      return;
    }
  }
  worker_.Start(std::move(body_));
}

void MainWindow::CommandFinished(const CommandOutcome& outcome) {
  running_ = false;
  std::function<void()> then = std::move(then_);
  if (close_requested_) {
    close();
    return;
  }
  for (PaneView* pane : panes_) pane->Thaw();  // what the command wrote stays, also after an error
  input_hold_.Release();
  if (outcome.kind == CommandOutcome::Kind::kFailed) {
    StopBusyIndicator();
    ShowErrorReport(this, outcome.error.toStdString());
  } else if (then) {
    then();
  }
  emit CommandEnded();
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
  RunCommand([this] { GenerateMetadata(ws_, kShownOutputs); });
}

// The queries read the fields here, on the window's thread, and take the values along.
void MainWindow::btn_filterPreConClick() {
  RunCommand([this, item = ToBufferBytes(ui_->edt_filter->text()),
              premise = ui_->cb_prem->isChecked(), consequence = ui_->CB_cons->isChecked()] {
    BuildDeferredIndex(ws_);
    FilterItem(ws_, item, premise, consequence);
  });
}

void MainWindow::btn_filterConfidenceClick() {
  RunCommand(
      [this, size = ToBufferBytes(ui_->edt_dsSize->text()), separator = LocaleDecimalSeparator()] {
        BuildDeferredTokenLines(ws_);
        SupportRatio(ws_, size, separator);
      });
}

void MainWindow::btn_charFreqClick() {
  auto listed = std::make_shared<bool>(true);
  RunCommand([this, threshold = ToBufferBytes(ui_->edt_CF->text()),
              listed] { *listed = CharFrequency(ws_, threshold); },
             [this, listed] {
               if (!*listed) ShowMessage(this, QString::fromUtf8(kRunSomethingFirst));
             });
}

void MainWindow::btn_saveClick() {
  SavePane(panes_[1]);
}

void MainWindow::btn_save2Click() {
  SavePane(panes_[2]);
}

// Saving asks for a name and writes a pane that the user sees: it stays on the window's thread.
void MainWindow::SavePane(PaneView* pane) {
  if (running_) return;
  pane->PullEdits(QDeadlineTimer(QDeadlineTimer::Forever));
  pane->AdoptEdits();
  const std::optional<QString> name = save_dialog_->AskFileName(this, save_name_);
  if (!name) return;
  save_name_ = *name;
  try {
    WriteTextFile(*name, pane->buffer().GetText());
  } catch (const std::exception& error) {
    ShowErrorReport(this, error.what());
  }
}

void MainWindow::btn_clearClick() {
  RunCommand([this] { ws_.ClearPanes(); }, {}, Reads::kNothing);
}

void MainWindow::btn_aboutClick() {
  if (!running_) ShowAbout();
}

void MainWindow::SpeedButton1Click() {
  if (running_ || OpenWebPage()) return;
  ShowErrorReport(this, "Cannot open the web page " + std::string(kWebAddress));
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

// --- What commands report -------------------------------------------------------------------

void MainWindow::EnableButton(QueryButton button) {
  QWidget* control = nullptr;
  switch (button) {
    case QueryButton::CharFreq:
      control = ui_->btn_charFreq;
      break;
    case QueryButton::FilterPreCon:
      control = ui_->btn_filterPreCon;
      break;
    case QueryButton::FilterConfidence:
      control = ui_->btn_filterConfidence;
      break;
  }
  input_hold_.SetEnabled(control, true);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (running_) {
    // The command stops at its next check of the stop flag; the window closes when it has.
    close_requested_ = true;
    worker_.RequestStop();
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
  if (explorer_) explorer_->close();
}

}  // namespace quorvel::ui
