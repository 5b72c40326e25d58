#pragma once

#include <stop_token>
#include <utility>

#include "deferred_outputs.h"
#include "host.h"
#include "line_buffer.h"
#include "work_tables.h"

namespace quorvel {

/// Thrown by Workspace::CheckStop once the stop flag is set: it unwinds a command that its
/// runner asked to stop. It is not an error and carries no message.
struct CommandStopped {};

/// One analysis session: the seven panes, the work tables and the window they report to.
/// The window, the command line and every test each own one.
class Workspace {
 public:
  /// table_slots: the tables' starting size (see WorkTables), which start in their reset state.
  explicit Workspace(Host* host = nullptr, std::size_t table_slots = TableSlots)
      : tables(table_slots), host_(host ? host : &no_window_) {}
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  Host& host() { return *host_; }
  /// The token by which a command's runner asks it to stop; CheckStop reads it.
  void SetStopToken(std::stop_token stop) { stop_ = std::move(stop); }
  /// Ends the command (throws CommandStopped) when its runner has asked it to stop. Cheap enough
  /// for every pass of a loop.
  void CheckStop() const {
    if (stop_.stop_requested()) throw CommandStopped{};
  }

  /// Whether a stage works on log with two threads at once where it can: from a log of
  /// parallel_from_bytes on (a second thread costs more than it gains on a small log).
  bool InParallel(const LineBuffer& log) const {
    return log.GetText().size() >= parallel_from_bytes;
  }
  /// Tests set it to 0 to have every log worked on with two threads.
  std::size_t parallel_from_bytes = kParallelFromBytes;
  static constexpr std::size_t kParallelFromBytes = std::size_t{4} << 20;

  LineBuffer Memo_input;      ///< the rule log
  LineBuffer memo_result;     ///< upper output pane; working storage of the premise pass
  LineBuffer memo_sRules;     ///< lower output pane
  LineBuffer memo_temp;       ///< hidden working storage
  LineBuffer memo_buffer;     ///< hidden working storage
  LineBuffer Memo_DELETEME;   ///< premise index lines
  LineBuffer Memo_DELETEME2;  ///< consequence index lines

  /// The log that the last command reading Memo_input took (it shares Memo_input's text until
  /// either changes). The rule numbers in the tables count its lines, so the queries copy rule
  /// lines from it, whatever became of Memo_input since.
  LineBuffer analysed_log;

  WorkTables tables;
  /// What the last metadata run left out, built on demand.
  DeferredOutputs deferred{*this};

  /// Empties the seven panes, and with them the pane texts a run left for later.
  void ClearPanes() {
    for (LineBuffer* pane : {&Memo_input, &memo_result, &memo_temp, &memo_buffer, &Memo_DELETEME,
                             &Memo_DELETEME2, &memo_sRules})
      pane->Clear();
    deferred.Drop({DeferredOutput::kIndexLines, DeferredOutput::kTokenLines,
                   DeferredOutput::kConsequenceList});
  }

 private:
  Host no_window_;
  Host* host_;
  std::stop_token stop_;
};

}  // namespace quorvel
