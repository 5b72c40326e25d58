#pragma once

// The main window of Quorvel. Each handler of the window is one command on the workspace it
// owns; RunCommand wraps every handler: it holds other input back while the command takes
// responsiveness steps, copies the user's pane edits into the buffers before the command,
// shows the buffers' changes afterwards and reports an error that ends the command.
//
//   PaneView   one text pane <-> one LineBuffer of the workspace
//   BusyGuard  drops user input to the window while a command runs
//   SaveDialog the file-save dialog (tests supply their own)

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "host.h"
#include "pane_view.h"
#include "save_file.h"
#include "workspace.h"

namespace Ui {
class MainWindow;
}

class QKeyEvent;

namespace quorvel::ui {

class ExplorerWindow;

class MainWindow : public QWidget, public Host {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  const Workspace& workspace() const { return ws_; }
  /// True while a command runs (and takes responsiveness steps).
  bool IsRunning() const { return running_; }
  void SetSaveDialog(std::unique_ptr<SaveDialog> dialog) { save_dialog_ = std::move(dialog); }
  /// The rule explorer, once "Explore rules…" opened it.
  ExplorerWindow* explorer() const { return explorer_.get(); }

  // Host: what the engine's commands do to the window.
  void SetStatusText(std::string_view text) override;
  void SetStatusVisible(bool visible) override;
  void SetTimerEnabled(bool enabled) override;
  void EnableButton(QueryButton button) override;
  void Repaint() override;
  bool ShowsWork() const override;
  void ProcessEvents() override;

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
  void FormCreate();
  void ConnectHandlers();
  void ConnectStageCommands();
  bool edt_CFKeyPress(const QKeyEvent* event);
  bool edt_dsSizeKeyPress(const QKeyEvent* event);

  void RunCommand(const std::function<void()>& body);
  void PullPaneEdits();
  /// The responsiveness step without the count of steps between two reads of the clock.
  void ProcessEventsIfDue();
  void ShowPanes(PaneView::Sync sync);
  void StopBusyIndicator();
  void SavePane(const LineBuffer& pane);

  std::unique_ptr<::Ui::MainWindow> ui_;
  Workspace ws_;
  std::vector<PaneView*> panes_;  ///< owned by their widgets
  QTimer* timer_status_;          ///< blinks lbl_status
  std::unique_ptr<SaveDialog> save_dialog_;
  QString save_name_;  ///< the dialog's proposal: the name of the last confirmed save
  std::unique_ptr<ExplorerWindow> explorer_;
  quint64 input_revision_ = 0;     ///< counts the edits of Memo_input
  quint64 explored_revision_ = 0;  ///< the revision the explorer last read

  bool running_ = false;
  bool close_requested_ = false;  ///< the user closed the window during a run
  QElapsedTimer since_events_;    ///< time since a responsiveness step last processed events
  int steps_until_clock_ = 0;
};

}  // namespace quorvel::ui
