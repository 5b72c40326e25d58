#pragma once

#include <QPointer>
#include <QWidget>
#include <utility>
#include <vector>

namespace quorvel::ui {

/// Holds the user's input back from a window while a command works on its panes and tables: the
/// controls that input would reach (buttons, check boxes, edit fields, text panes) are disabled,
/// so that they look it and Qt drops clicks and keys aimed at them. Release gives each control
/// back the state it had, or the one SetEnabled asked for in between. Labels stay as they are:
/// the status label reports the command.
class InputHold {
 public:
  void Hold(QWidget* window);
  void Release();
  bool IsHeld() const { return held_; }
  /// Enables or disables a control; while input is held, this is the state Release gives it.
  void SetEnabled(QWidget* control, bool enabled);

 private:
  bool held_ = false;
  std::vector<std::pair<QPointer<QWidget>, bool>> saved_;  ///< control, its state to give back
  QPointer<QWidget> focus_;  ///< the control that had the keyboard focus
};

}  // namespace quorvel::ui
