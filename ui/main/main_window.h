#pragma once

// The main window of Quorvel. Each handler of the window is one command on the workspace it
// owns. RunCommand wraps every command: it holds the window's input back, copies the user's pane
// edits into the buffers, runs the command on the worker thread, then shows the buffers' new
// texts, gives the controls back and reports an error that ended the command.
//
//   Worker         the thread the commands run on, one at a time
//   HostSignals    what a command reports to the window, as queued signals
//   InputHold      disables the controls that take input while a command runs
//   PaneView       one text pane <-> one LineBuffer of the workspace
//   PaneLoader     puts a large paste or a log file into a pane without holding the window up
//   SaveDialog     the file-save dialog (tests supply their own)

#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "host_signals.h"
#include "input_hold.h"
#include "pane_view.h"
#include "save_file.h"
#include "worker.h"
#include "workspace.h"

namespace Ui {
class MainWindow;
}

class QKeyEvent;
class QProgressBar;
class QPushButton;

namespace quorvel::ui {

class ExplorerWindow;
class PaneLoader;
class PlainTextPane;

/// A text for a pane as the worker made it: the buffer bytes that the pane's text decodes from a
/// piece at a time, or else the text itself.
struct LoadedText {
  std::shared_ptr<LineBuffer> buffer;
  QString text;
};

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  /// The panes and tables; a command works on them while IsRunning().
  const Workspace& workspace() const { return ws_; }
  /// True from the start of a command until the window shows its result.
  bool IsRunning() const { return running_; }
  /// Loads the log file at path into the input pane, as a paste of its text would.
  void LoadFile(const QString& path);
  /// True while a large paste or a log file goes into a pane.
  bool IsLoading() const { return load_.active; }
  void SetSaveDialog(std::unique_ptr<SaveDialog> dialog) { save_dialog_ = std::move(dialog); }
  /// The rule explorer, once "Explore rules…" opened it.
  ExplorerWindow* explorer() const { return explorer_.get(); }

 signals:
  /// A command has ended and the window shows what it left (after its error report, if any).
  void CommandEnded();
  /// A large paste or a log file is in its pane, or the load ended without it (cancelled, or
  /// the file could not be read).
  void LoadEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void bnt_metadataClick();
  void btn_filterPreConClick();
  void btn_filterConfidenceClick();
  void btn_charFreqClick();
  void btn_saveClick();
  void btn_save2Click();
  void btn_clearClick();
  void btn_aboutClick();
  void SpeedButton1Click();
  void timer_statusTimer();
  void btn_exploreClick();

 private:
  void ConnectHandlers();
  void ConnectHost();
  void ConnectStageCommands();
  bool edt_CFKeyPress(const QKeyEvent* event);
  bool edt_dsSizeKeyPress(const QKeyEvent* event);

  /// Which panes a command reads: "Clean" reads none, so it needs no copy of the pane edits.
  enum class Reads { kPanes, kNothing };
  /// Runs body on the worker thread, then, on this thread and unless body failed, then.
  void RunCommand(std::function<void()> body, std::function<void()> then = {},
                  Reads reads = Reads::kPanes);
  /// Copies pane edits into the buffers a slice at a time, then starts the command.
  void PullPaneEditsThenStart();
  /// Posts body_ to the worker, with CommandFinished to follow.
  void StartCommand();
  void CommandFinished(const JobOutcome& outcome);
  /// Once no pane is still taking in a large text, gives the controls back and reports the
  /// command's end.
  void EndCommandWhenPanesFilled();
  void EndCommand();
  /// Shows the progress bar in the status label's place while panes take in their texts.
  void ShowFillProgress(bool shown);
  void StopBusyIndicator();
  void EnableButton(QueryButton button);
  void SavePane(PaneView* pane);
  /// Hands the input pane's bytes to the explorer, once its edits are read.
  void ExploreInput();

  /// Holds the window's input and shows the progress bar and "Cancel" in the status label's
  /// place while a load runs.
  void BeginLoad();
  /// Has the worker make the text (read a file, encode a paste), then puts it into pane.
  void LoadInto(PlainTextPane* pane, std::function<LoadedText(std::stop_token)> make);
  /// Puts text into pane (a large paste, or a file's text).
  void InsertLoad(PlainTextPane* pane, QString text);
  void InsertLoad(PlainTextPane* pane, std::shared_ptr<LineBuffer> buffer);
  /// Makes the loader for pane; true when the text will replace all the pane holds.
  bool StartLoadInto(PlainTextPane* pane);
  void FinishLoadWhenReady();
  void EndLoad();
  void CancelLoad();

  std::unique_ptr<::Ui::MainWindow> ui_;
  HostSignals host_;
  Workspace ws_;
  Worker worker_;
  std::vector<PaneView*> panes_;  ///< owned by their widgets
  QTimer* timer_status_;          ///< blinks lbl_status
  InputHold input_hold_;
  std::unique_ptr<SaveDialog> save_dialog_;
  QString save_name_;  ///< the dialog's proposal: the name of the last confirmed save
  std::unique_ptr<ExplorerWindow> explorer_;
  quint64 input_revision_ = 0;     ///< counts the edits of Memo_input
  quint64 explored_revision_ = 0;  ///< the revision the explorer last read
  bool explore_pending_ = false;   ///< the input pane is being read for the explorer

  /// A load under way: the pane's loader, and the pane's bytes made on the worker meanwhile.
  struct Load {
    bool active = false;
    PaneView* view = nullptr;
    PaneLoader* loader = nullptr;
    bool inserted = false;  ///< the text is in the pane
    bool whole = false;     ///< and it is all the pane holds
    bool converting = false;
    bool cancelled = false;             ///< Cancel came while the worker made the text
    std::shared_ptr<LineBuffer> bytes;  ///< the text as the pane's buffer bytes, when made
    bool status_visible = false;        ///< lbl_status before the load
  };
  Load load_;
  QProgressBar* progress_;
  QPushButton* btn_cancel_;

  bool running_ = false;
  bool panes_filling_ = false;        ///< the command ended; panes still take in its texts
  bool fill_status_visible_ = false;  ///< lbl_status when the panes began to take them in
  JobOutcome outcome_;                ///< how the command ended, for after the fill
  bool close_requested_ = false;      ///< the user closed the window during a command
  std::function<void()> body_;        ///< the command being prepared or run
  std::function<void()> then_;
};

}  // namespace quorvel::ui
