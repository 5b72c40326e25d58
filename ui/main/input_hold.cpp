/*
 * Hold fills a list of controls with their enabled states, SetEnabled edits it during the hold,
 * and Release applies and empties it; holds do not nest.
 */
#include "input_hold.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>

namespace quorvel::ui {

namespace {

bool TakesInput(const QWidget* widget) {
  return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
         qobject_cast<const QAbstractScrollArea*>(widget);
}

}  // namespace

void InputHold::Hold(QWidget* window) {
  // A second pass would record the controls as disabled, and Release would leave them so.
  if (held_) return;
  held_ = true;
  // Read before the loop, as Qt takes the focus from a widget being disabled.
  focus_ = QApplication::focusWidget();
  saved_.clear();
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (!TakesInput(widget)) continue;
    saved_.emplace_back(widget, widget->isEnabled());
    widget->setEnabled(false);
  }
}

void InputHold::Release() {
  if (!held_) return;
  held_ = false;
  for (const auto& [widget, enabled] : saved_)
    if (widget) widget->setEnabled(enabled);
  saved_.clear();
  // Only after the loop: a disabled widget cannot take the focus.
  if (focus_ && focus_->isEnabled()) focus_->setFocus(Qt::OtherFocusReason);
  focus_ = nullptr;
}

void InputHold::SetEnabled(QWidget* control, bool enabled) {
  if (!held_) {
    control->setEnabled(enabled);
    return;
  }
  // The control itself stays disabled until Release; one not in the list is left unchanged.
  for (auto& [widget, state] : saved_)
    if (widget == control) state = enabled;
}

}  // namespace quorvel::ui
