/*
 * An event filter on the application object sees events before their targets do and swallows user
 * input meant for one window, from construction until destruction.
 */
#include "busy_guard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace quorvel::ui {

namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

}  // namespace

BusyGuard::BusyGuard(QWidget* window) : window_(window) {
  QCoreApplication::instance()->installEventFilter(this);
}

BusyGuard::~BusyGuard() {
  QCoreApplication::instance()->removeEventFilter(this);
}

bool BusyGuard::eventFilter(QObject* watched, QEvent* event) {
  // The type check makes the cast below valid.
  if (!IsUserInput(event->type()) || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  // A dialog is a window of its own even when parented to window_, so its widgets pass. window_
  // must itself be top-level, or the comparison never matches.
  if (widget->window() != window_ || qobject_cast<QScrollBar*>(widget)) return false;
  return true;
}

}  // namespace quorvel::ui
