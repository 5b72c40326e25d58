#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "line_buffer.h"
#include "workspace.h"

namespace quorvel {

enum class Side { Premise, Consequence };

/// Lines of a buffer whose texts are already interned: line first + s holds the text of slot s
/// of ids, for s below count. Lets a stage that reads back a list it has just written skip
/// hashing every line again. The lines may also stand only here, following the buffer's own.
struct KnownLines {
  std::size_t first = 0;
  const TextColumn* ids = nullptr;
  std::size_t count = 0;
};

/// Lines of source, with those that known adds after them.
std::size_t LineCount(const LineBuffer& source, const KnownLines& known);
/// The id of line i of source, interned unless known already holds it.
TextId LineId(Workspace& ws, const LineBuffer& source, std::size_t i, const KnownLines& known);

/// Where a loop takes its responsiveness step.
enum class StepAt { None, BeforeEach, AfterEach };

/// The pieces of text between separators: n separators give n + 1 pieces.
std::vector<std::string> SplitText(std::string_view text, char separator);

/// Assign to target the pieces of SplitText(text, separator), taking the responsiveness step
/// of the split. text may be target's own text.
void SplitInto(Workspace& ws, LineBuffer& target, std::string_view text, char separator);

/// Assign to target the pieces of a split at first, then those of a split of that at second.
void SplitTwiceInto(Workspace& ws, LineBuffer& target, std::string_view text, char first,
                    char second);

/// Appends to target every line of source behind its rule marker: "&", the line number, " ".
void MarkRules(Workspace& ws, const LineBuffer& source, LineBuffer& target, StepAt step);

/// The number after the leading "&" of a rule marker; raises ConversionError otherwise.
std::int32_t RuleNumberOf(std::string_view marker);

/// Writes the side list of one side (prem_list or cons_list) from slot 0: the rule markers and
/// the item tokens of that side, in line order.
void SelectSide(Workspace& ws, const LineBuffer& source, Side side, bool step_each_line,
                const KnownLines& known = {});

}  // namespace quorvel
