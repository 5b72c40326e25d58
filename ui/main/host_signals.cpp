/*
 * Turns calls on Host into signals; the status text is copied into a QString first, so the signal
 * does not depend on the caller's buffer.
 */
#include "host_signals.h"

namespace quorvel::ui {

void HostSignals::SetStatusText(std::string_view text) {
  emit StatusTextSet(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void HostSignals::SetStatusVisible(bool visible) {
  emit StatusVisibleSet(visible);
}

void HostSignals::SetTimerEnabled(bool enabled) {
  emit TimerEnabledSet(enabled);
}

void HostSignals::EnableButton(QueryButton button) {
  emit ButtonEnabled(button);
}

}  // namespace quorvel::ui
