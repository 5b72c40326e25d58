#include "main_window.h"

#include <QByteArrayView>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocument>
#include <algorithm>
#include <optional>

#include "about.h"
#include "char_frequency.h"
#include "explorer_window.h"
#include "fonts.h"
#include "item_filter.h"
#include "log_file.h"
#include "malloc_thresholds.h"
#include "messages.h"
#include "metadata.h"
#include "pane_loader.h"
#include "plain_text_pane.h"
#include "resources.h"
#include "stage_commands.h"
#include "support_ratio.h"
#include "text_bytes.h"
#include "ui_main_window.h"

namespace quorvel::ui {

namespace {

std::shared_ptr<LineBuffer> BufferOf(std::string bytes) {
  auto buffer = std::make_shared<LineBuffer>();
  buffer->AdoptText(std::move(bytes));
  return buffer;
}

QString DecodedUtf8(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Most logs in valid UTF-8 are already the pane's buffer bytes: the pane's text is decoded from
// them a piece at a time, and they need no second copy. Any other goes in as its text.
LoadedText TextOfUtf8(std::string utf8) {
  if (Utf8KeptAsIs(utf8)) return {.buffer = BufferOf(std::move(utf8)), .text = QString()};
  return {.buffer = nullptr, .text = DecodedUtf8(utf8)};
}

constexpr int kBlinkIntervalMs = 500;
/// From this size of log on, a command's large tables are mapped on their own.
constexpr std::size_t kMappedLogBytes = std::size_t{64} << 20;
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
      save_dialog_(std::make_unique<FileSaveDialog>()),
      progress_(new QProgressBar(this)),
      btn_cancel_(new QPushButton(tr("Cancel"), this)) {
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
  for (PaneView* pane : panes_) {
    connect(pane, &PaneView::Filled, this, &MainWindow::EndCommandWhenPanesFilled);
    connect(pane, &PaneView::FillProgressed, this, [this](qint64 done, qint64 total) {
      progress_->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
    });
  }

  // A load's progress bar and its "Cancel" take the status label's place while the load runs.
  progress_->setObjectName(QStringLiteral("progress_load"));
  progress_->setGeometry(432, 411, 140, 18);
  progress_->setTextVisible(false);
  progress_->hide();
  btn_cancel_->setObjectName(QStringLiteral("btn_cancel"));
  btn_cancel_->setGeometry(576, 409, 60, 22);
  btn_cancel_->setFocusPolicy(Qt::NoFocus);
  btn_cancel_->hide();

  timer_status_->setObjectName(QStringLiteral("timer_status"));
  timer_status_->setInterval(kBlinkIntervalMs);
  ui_->edt_CF->installEventFilter(this);
  ui_->edt_dsSize->installEventFilter(this);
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
  connect(btn_cancel_, &QPushButton::clicked, this, &MainWindow::CancelLoad);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          &MainWindow::CancelLoad);
  for (PlainTextPane* pane : {ui_->Memo_input, ui_->memo_result, ui_->memo_sRules}) {
    connect(pane, &PlainTextPane::LargePaste, this, [this, pane](const QString& text) {
      if (running_ || load_.active) return;
      BeginLoad();
      // As UTF-8 it goes in as a log file does, and its UTF-16 copy, twice a log's size, goes
      // first; a text that UTF-8 bytes cannot stand for as they are goes in as it came.
      LoadInto(pane, [text = QString(text)](std::stop_token) mutable -> LoadedText {
        std::optional<std::string> bytes = EncodedUtf8(text);
        if (!bytes || !Utf8KeptAsIs(*bytes)) return {.buffer = nullptr, .text = std::move(text)};
        text = QString();
        return {.buffer = BufferOf(std::move(*bytes)), .text = QString()};
      });
    });
    connect(pane, &PlainTextPane::LargeUtf8Paste, this, [this, pane](const QByteArray& utf8) {
      if (running_ || load_.active) return;
      BeginLoad();
      LoadInto(pane, [utf8 = QByteArray(utf8)](std::stop_token) mutable {
        std::string bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        utf8 = QByteArray();  // the buffer holds them now
        if (!QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())).isValidUtf8())
          return LoadedText{.buffer = nullptr, .text = DecodedUtf8(bytes)};  // as text() does
        return TextOfUtf8(std::move(bytes));
      });
    });
  }
  connect(ui_->Memo_input, &PlainTextPane::FileDropped, this, &MainWindow::LoadFile);
  connect(ui_->Memo_input->document(), &QTextDocument::contentsChanged, this, [this] {
    ++input_revision_;
    // Through the hold: a command that empties the pane ("Clean") ends with the button off.
    input_hold_.SetEnabled(ui_->btn_explore, !ui_->Memo_input->document()->isEmpty());
  });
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
    body_ = std::move(body);
    StartCommand();
    return;
  }
  // The edits read here become the buffers' texts on the worker thread, which also indexes
  // their lines.
  body_ = [this, body = std::move(body)] {
    for (PaneView* pane : panes_) pane->AdoptEdits();
    // A run's tables grow by doubling, and some go before others come. On a log of tens of
    // megabytes, mapped on their own, each goes back to the system when freed instead of leaving
    // a hole in the heap under the run's peak (20 MB on a 10^6-rule log); on a smaller log the
    // page faults of fresh mappings cost more than the holes weigh.
    std::optional<MappedLargeAllocations> mapped;
    if (ws_.Memo_input.GetText().size() >= kMappedLogBytes) mapped.emplace();
    body();
  };
  PullPaneEditsThenStart();
}

void MainWindow::PullPaneEditsThenStart() {
  if (close_requested_) {
    CommandFinished({JobOutcome::Kind::kStopped, {}});
    return;
  }
  const QDeadlineTimer slice(kPullSliceMs);
  for (PaneView* pane : panes_) {
    if (!pane->PullEdits(slice)) {
      QTimer::singleShot(0, this, &MainWindow::PullPaneEditsThenStart);
      return;
    }
  }
  StartCommand();
}

void MainWindow::StartCommand() {
  worker_.Post(
      this,
      [this, body = std::move(body_)](std::stop_token stop) {
        ws_.SetStopToken(std::move(stop));
        body();
      },
      [this](const JobOutcome& outcome) { CommandFinished(outcome); });
}

void MainWindow::CommandFinished(const JobOutcome& outcome) {
  if (close_requested_) {
    running_ = false;
    then_ = {};
    close();
    return;
  }
  outcome_ = outcome;
  for (PaneView* pane : panes_) pane->Thaw();  // what the command wrote stays, also after an error
  // A pane taking in a large text does so a slice at a time: the command has ended for the
  // window, with its "Done." and its controls, only once the text is in.
  if (std::any_of(panes_.begin(), panes_.end(), [](const PaneView* p) { return p->IsFilling(); })) {
    panes_filling_ = true;
    ShowFillProgress(true);
    return;
  }
  EndCommand();
}

void MainWindow::EndCommandWhenPanesFilled() {
  if (!panes_filling_ ||
      std::any_of(panes_.begin(), panes_.end(), [](const PaneView* p) { return p->IsFilling(); }))
    return;
  panes_filling_ = false;
  ShowFillProgress(false);
  EndCommand();
}

void MainWindow::ShowFillProgress(bool shown) {
  if (shown) {
    fill_status_visible_ = ui_->lbl_status->isVisibleTo(this);
    ui_->lbl_status->hide();
    progress_->setRange(0, 1000);
    progress_->setValue(0);
  } else {
    ui_->lbl_status->setVisible(fill_status_visible_);
  }
  progress_->setVisible(shown);
}

void MainWindow::EndCommand() {
  running_ = false;
  std::function<void()> then = std::move(then_);
  const JobOutcome outcome = std::move(outcome_);
  input_hold_.Release();
  if (outcome.kind == JobOutcome::Kind::kFailed) {
    StopBusyIndicator();
    ShowErrorReport(this, outcome.message.toStdString());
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
  RunCommand(
      [this, threshold = ToBufferBytes(ui_->edt_CF->text()), listed] {
        BuildDeferredConsequenceList(ws_);
        *listed = CharFrequency(ws_, threshold);
      },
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

// The explorer takes the input pane's bytes as the pane holds them: a paste it handed on, or the
// buffer of the last command when the pane is unchanged since; typed edits are read first, a
// slice at a time. The main window stays free for its commands.
void MainWindow::btn_exploreClick() {
  if (running_ || explore_pending_) return;
  const bool first = !explorer_;
  if (first) {
    explorer_ = std::make_unique<ExplorerWindow>();
    explorer_->setWindowIcon(windowIcon());
  }
  explorer_->show();
  explorer_->raise();
  explorer_->activateWindow();
  if (!first && explored_revision_ == input_revision_) return;
  explored_revision_ = input_revision_;
  explore_pending_ = true;
  ExploreInput();
}

void MainWindow::ExploreInput() {
  PaneView* input = panes_[0];
  if (running_ || !input->PullEdits(QDeadlineTimer(kPullSliceMs))) {
    QTimer::singleShot(0, this, &MainWindow::ExploreInput);
    return;
  }
  explore_pending_ = false;
  if (explored_revision_ != input_revision_) {  // edited meanwhile: read it again
    explored_revision_ = input_revision_;
    explore_pending_ = true;
    QTimer::singleShot(0, this, &MainWindow::ExploreInput);
    return;
  }
  input->AdoptEdits();
  auto log = std::make_shared<const LineBuffer>(input->buffer());
  if (explorer_) explorer_->LoadBytes({log, log->GetText()});
}

// --- Large pastes and log files -------------------------------------------------------------

void MainWindow::LoadFile(const QString& path) {
  if (running_ || load_.active) return;
  BeginLoad();
  LoadInto(ui_->Memo_input,
           // The reader has made a Latin-1 file UTF-8 already.
           [path](std::stop_token stop) { return TextOfUtf8(ReadLogFile(path, stop)); });
}

void MainWindow::LoadInto(PlainTextPane* pane, std::function<LoadedText(std::stop_token)> make) {
  progress_->setRange(0, 0);  // reading: no count to show yet
  auto loaded = std::make_shared<LoadedText>();
  worker_.Post(
      this, [make = std::move(make), loaded](std::stop_token stop) { *loaded = make(stop); },
      [this, pane, loaded](const JobOutcome& outcome) {
        if (!load_.active) return;  // the window has closed meanwhile
        if (outcome.kind == JobOutcome::Kind::kCompleted && !load_.cancelled) {
          if (loaded->buffer) {
            InsertLoad(pane, std::move(loaded->buffer));
          } else {
            InsertLoad(pane, std::move(loaded->text));
          }
          return;
        }
        EndLoad();
        if (outcome.kind == JobOutcome::Kind::kFailed)
          ShowErrorReport(this, outcome.message.toStdString());
      });
}

void MainWindow::BeginLoad() {
  load_ = {};
  load_.active = true;
  load_.status_visible = ui_->lbl_status->isVisibleTo(this);
  input_hold_.Hold(this);
  ui_->lbl_status->hide();
  progress_->setRange(0, 1000);
  progress_->setValue(0);
  progress_->show();
  btn_cancel_->setEnabled(true);
  btn_cancel_->show();
}

// The text goes into the document a slice at a time on this thread; meanwhile the worker makes
// the buffer bytes of a text that replaces the pane's whole text, so that a command or the
// explorer takes them without reading the document back.
void MainWindow::InsertLoad(PlainTextPane* pane, QString text) {
  if (StartLoadInto(pane)) {
    load_.converting = true;
    auto bytes = std::make_shared<LineBuffer>();
    worker_.Post(
        this,
        [text, bytes](std::stop_token) {
          if (std::optional<std::string> converted = PastedBufferBytes(text))
            bytes->AdoptText(std::move(*converted));
        },
        [this, bytes](const JobOutcome& outcome) {
          if (!load_.active) return;
          load_.converting = false;
          if (outcome.kind == JobOutcome::Kind::kCompleted && !bytes->GetText().empty())
            load_.bytes = bytes;
          FinishLoadWhenReady();
        });
  }
  load_.loader->Start(std::move(text));
}

// A text that is the buffer bytes already: the document's text is decoded from them (the
// buffer's CR LF pairs are the same line breaks to the document), and the pane takes them when
// the text replaces all it held.
void MainWindow::InsertLoad(PlainTextPane* pane, std::shared_ptr<LineBuffer> buffer) {
  if (StartLoadInto(pane) && !buffer->GetText().empty()) load_.bytes = buffer;
  const std::string_view bytes = buffer->GetText();
  load_.loader->Start(SharedBytes{std::move(buffer), bytes});
}

bool MainWindow::StartLoadInto(PlainTextPane* pane) {
  load_.view = *std::find_if(panes_.begin(), panes_.end(),
                             [pane](const PaneView* view) { return view->widget() == pane; });
  load_.loader = new PaneLoader(pane);
  progress_->setRange(0, 1000);
  connect(load_.loader, &PaneLoader::progressed, this, [this](qint64 done, qint64 total) {
    progress_->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
  });
  connect(load_.loader, &PaneLoader::finished, this, [this](bool whole) {
    load_.inserted = true;
    load_.whole = whole;
    btn_cancel_->setEnabled(false);  // the text is in: too late to take it out
    FinishLoadWhenReady();
  });
  connect(load_.loader, &PaneLoader::cancelled, this, &MainWindow::EndLoad);
  const QTextCursor cursor = pane->textCursor();
  return pane->document()->isEmpty() ||
         (cursor.selectionStart() == 0 &&
          cursor.selectionEnd() == pane->document()->characterCount() - 1);
}

void MainWindow::FinishLoadWhenReady() {
  if (!load_.active || !load_.inserted || load_.converting) return;
  if (load_.whole && load_.bytes) load_.view->TakeWholeText(*load_.bytes);  // shares the text
  EndLoad();
}

void MainWindow::EndLoad() {
  if (!load_.active) return;
  if (load_.loader) load_.loader->deleteLater();
  progress_->hide();
  btn_cancel_->hide();
  ui_->lbl_status->setVisible(load_.status_visible);
  load_ = {};
  input_hold_.Release();
  emit LoadEnded();
}

void MainWindow::CancelLoad() {
  if (!load_.active || load_.inserted) return;
  btn_cancel_->setEnabled(false);
  load_.cancelled = true;  // a text made already does not go in
  if (load_.loader) {
    load_.loader->Cancel();  // EndLoad follows once the text is out again
  }
  worker_.StopAll();  // a file being read, or the bytes being made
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
  if (load_.active) {
    // Whatever is in the pane stays there; the window goes.
    if (load_.loader) load_.loader->Abandon();
    worker_.StopAll();
    EndLoad();
  }
  if (panes_filling_) {
    // The panes keep what is in them; the window goes.
    for (PaneView* pane : panes_) pane->AbandonFill();
    panes_filling_ = false;
    ShowFillProgress(false);
    running_ = false;
    then_ = {};
    input_hold_.Release();
  }
  if (running_) {
    // The command stops at its next check of the stop flag; the window closes when it has.
    close_requested_ = true;
    worker_.StopAll();
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
  if (explorer_) explorer_->close();
}

}  // namespace quorvel::ui
