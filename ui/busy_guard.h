#pragma once

#include <QObject>

class QWidget;

namespace quorvel::ui {

/// Holds the user's input back from a window while a command runs on it. A command takes
/// responsiveness steps that process pending events; clicks and keys delivered there would
/// start a second command on the same panes and tables or edit a pane under the running one.
/// While a guard exists, the application drops mouse button, key, shortcut, drag and drop and
/// context-menu events aimed at the window's widgets. Paint, timer and close events pass, and
/// so do wheel and scroll bar events, which only scroll. Other windows (message boxes) are not
/// affected.
class BusyGuard : public QObject {
 public:
  explicit BusyGuard(QWidget* window);
  ~BusyGuard() override;
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
};

}  // namespace quorvel::ui
