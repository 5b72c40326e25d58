#pragma once

#include <QObject>
#include <QString>

#include "host.h"

namespace quorvel::ui {

/// The window's side of Host. A command calls it on the worker thread; each call becomes a
/// signal that the window, connected through queued connections, handles on its own thread in
/// the order the command made the calls.
class HostSignals : public QObject, public Host {
  Q_OBJECT

 public:
  using QObject::QObject;

  void SetStatusText(std::string_view text) override;
  void SetStatusVisible(bool visible) override;
  void SetTimerEnabled(bool enabled) override;
  void EnableButton(QueryButton button) override;

 signals:
  void StatusTextSet(const QString& text);
  void StatusVisibleSet(bool visible);
  void TimerEnabledSet(bool enabled);
  void ButtonEnabled(quorvel::QueryButton button);
};

}  // namespace quorvel::ui
