#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "line_buffer.h"
#include "metadata.h"
#include "workspace.h"

namespace quorvel::test_support {

/// The two-rule log that the query examples are built on.
inline constexpr std::string_view kRule0 = "1. a=x b=y 4 => c=z 3 conf:(0.75)";
inline constexpr std::string_view kRule1 = "2. b=y 5 => a=x 4 conf:(0.8)";

inline std::string TwoRuleLog() {
  return std::string(kRule0) + "\n" + std::string(kRule1) + "\n";
}

/// Puts log into Memo_input and runs the metadata analysis on it.
inline void Analyse(Workspace& ws, std::string_view log) {
  ws.Memo_input.SetText(log);
  GenerateMetadata(ws);
}

/// What "Clean" does: every pane emptied, the tables kept.
inline void CleanPanes(Workspace& ws) {
  for (LineBuffer* pane : {&ws.Memo_input, &ws.memo_result, &ws.memo_temp, &ws.memo_buffer,
                           &ws.Memo_DELETEME, &ws.Memo_DELETEME2, &ws.memo_sRules})
    pane->Clear();
}

inline std::vector<std::string> LinesFrom(const LineBuffer& buffer, std::size_t from = 0) {
  std::vector<std::string> lines;
  for (std::size_t i = from; i < buffer.Count(); ++i) {
    lines.push_back(buffer.Get(static_cast<std::int64_t>(i)));
  }
  return lines;
}

}  // namespace quorvel::test_support
