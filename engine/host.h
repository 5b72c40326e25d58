#pragma once

#include <string_view>

namespace quorvel {

/// The query buttons that a run enables.
enum class QueryButton { CharFreq, FilterPreCon, FilterConfidence };

/// What a command reports to the window. Every operation does nothing by default, so the engine
/// runs the same without a window (command line, tests). A window's host is called on the
/// thread the command runs on.
class Host {
 public:
  virtual ~Host() = default;
  virtual void SetStatusText(std::string_view /*text*/) {}
  virtual void SetStatusVisible(bool /*visible*/) {}
  virtual void SetTimerEnabled(bool /*enabled*/) {}
  virtual void EnableButton(QueryButton /*button*/) {}
};

}  // namespace quorvel
