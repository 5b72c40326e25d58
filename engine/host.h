#pragma once

#include <string_view>

namespace quorvel {

/// The query buttons that a run enables.
enum class QueryButton { CharFreq, FilterPreCon, FilterConfidence };

/// What a command needs of the window. Every operation does nothing by default, so the engine
/// runs without a window (command line, tests).
class Host {
 public:
  virtual ~Host() = default;
  virtual void SetStatusText(std::string_view /*text*/) {}
  virtual void SetStatusVisible(bool /*visible*/) {}
  virtual void SetTimerEnabled(bool /*enabled*/) {}
  virtual void EnableButton(QueryButton /*button*/) {}
  /// Repaints the pending parts of the window at once.
  virtual void Repaint() {}
  /// Whether anyone sees the panes while a command works. When nobody does, the engine leaves
  /// out pane contents that a command replaces before it returns; what a command leaves behind
  /// is the same either way.
  virtual bool ShowsWork() const { return false; }
  /// The responsiveness step: repaint, then process pending window events. A window may return
  /// at once when it processed events only a moment ago.
  virtual void ProcessEvents() {}
};

}  // namespace quorvel
