#pragma once

// The main window of Quorvel. Each handler of the window is one command on the workspace it
// owns. RunCommand wraps every command: it holds the window's input back, copies the user's pane
// edits into the buffers, runs the command on the worker thread, then shows the buffers' new
// texts, gives the controls back and reports an error that ended the command.
//
//   CommandWorker  the thread the commands run on, one at a time
//   HostSignals    what a command reports to the window, as queued signals
//   InputHold      disables the controls that take input while a command runs
//   PaneView       one text pane <-> one LineBuffer of the workspace
//   SaveDialog     the file-save dialog (tests supply their own)

#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "command_worker.h"
#include "host_signals.h"
#include "input_hold.h"
#include "pane_view.h"
#include "save_file.h"
#include "workspace.h"

namespace Ui {
class MainWindow;
}

class QKeyEvent;

namespace quorvel::ui {

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  /// The panes and tables; a command works on them while IsRunning().
  const Workspace& workspace() const { return ws_; }
  /// True from the start of a command until the window shows its result.
  bool IsRunning() const { return running_; }
  void SetSaveDialog(std::unique_ptr<SaveDialog> dialog) { save_dialog_ = std::move(dialog); }

 signals:
  /// A command has ended and the window shows what it left (after its error report, if any).
  void CommandEnded();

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
  void CommandFinished(const CommandOutcome& outcome);
  void StopBusyIndicator();
  void EnableButton(QueryButton button);
  void SavePane(PaneView* pane);

  std::unique_ptr<::Ui::MainWindow> ui_;
  HostSignals host_;
  Workspace ws_;
  CommandWorker worker_;
  std::vector<PaneView*> panes_;  ///< owned by their widgets
  QTimer* timer_status_;          ///< blinks lbl_status
  InputHold input_hold_;
  std::unique_ptr<SaveDialog> save_dialog_;
  QString save_name_;  ///< the dialog's proposal: the name of the last confirmed save

  bool running_ = false;
  bool close_requested_ = false;  ///< the user closed the window during a command
  std::function<void()> body_;    ///< the command being prepared or run
  std::function<void()> then_;
};

}  // namespace quorvel::ui
