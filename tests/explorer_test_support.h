#pragma once

// What the explorer's GUI tests share: finding a control and waiting for the worker.

#include <QString>
#include <QTest>
#include <QWidget>

#include "explorer_window.h"

namespace quorvel::test_support {

/// Waits until the explorer has no job in flight; false after timeout_ms.
inline bool WaitIdle(const ui::ExplorerWindow& window, int timeout_ms = 20000) {
  return QTest::qWaitFor([&] { return !window.IsBusy(); }, timeout_ms);
}

/// The window's control of that object name; a test without it cannot go on.
template <typename T>
T* Child(const QWidget& window, const char* name) {
  T* child = window.findChild<T*>(QString::fromLatin1(name));
  if (!child) qFatal("no child %s", name);
  return child;
}

}  // namespace quorvel::test_support
