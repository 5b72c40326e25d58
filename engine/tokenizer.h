#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "byte_scan.h"
#include "int_conversion.h"
#include "line_buffer.h"
#include "token_classes.h"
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

/// The pieces of text between separators: n separators give n + 1 pieces.
std::vector<std::string> SplitText(std::string_view text, char separator);

/// Assign to target the pieces of SplitText(text, separator). text may be target's own text.
void SplitInto(Workspace& ws, LineBuffer& target, std::string_view text, char separator);

/// The lines that MarkRules of log followed by a split of the marked text at separator gives,
/// as one text, without building the marked text. log's lines hold no CR or LF.
std::string MarkedSplitText(const Workspace& ws, const LineBuffer& log, char separator);

/// Calls token(line) for every line that MarkRules of log followed by SplitInto at separator
/// would give, without building either text; calls line_done() after each rule. log's lines
/// hold no CR or LF.
template <typename Token, typename LineDone>
void ForEachMarkedToken(const LineBuffer& log, char separator, Token&& token, LineDone&& line_done);

/// Appends to target every line of source behind its rule marker: "&", the line number, " ".
void MarkRules(const Workspace& ws, const LineBuffer& source, LineBuffer& target);

/// The number after the leading "&" of a rule marker; raises ConversionError otherwise.
std::int32_t RuleNumberOf(std::string_view marker);

/// The known names (see KnownNameFinder) of the rule lines among the token lines of source.
KnownNames FindKnownNames(Workspace& ws, const LineBuffer& source, const KnownLines& known = {});
/// The same over the tokens of a list, from slot 0 to its first free slot.
KnownNames FindKnownNames(Workspace& ws, const TextColumn& tokens);
/// The same over the n tokens at ids, whose texts pool holds.
KnownNames FindKnownNames(const Workspace& ws, const TextPool& pool, const TextId* ids,
                          std::size_t n);

/// Writes the side list of one side (prem_list or cons_list) from slot 0: the rule markers and
/// the items of that side, in line order; a rule whose tokens hold no rule arrow keeps only its
/// marker. The items are told apart by names, the known names of source when not given.
void SelectSide(Workspace& ws, const LineBuffer& source, Side side, const KnownLines& known = {},
                const KnownNames* names = nullptr);

/// A source of a side selection: its buffer and the lines known to follow it.
struct SideSource {
  const LineBuffer& source;
  KnownLines known;
};

/// SelectSide of the premise side, then of the consequence side, both with names: at_once on two
/// threads at the same time, with the same lists and the same pool as one after the other.
void SelectBothSides(Workspace& ws, const SideSource& premises, const SideSource& consequences,
                     const KnownNames& names, bool at_once);

/// The number of tokens ForEachMarkedToken gives.
std::size_t MarkedTokenCount(const LineBuffer& log, char separator);
/// The number of tokens ForEachMarkedTokenOfLines gives.
std::size_t MarkedTokenCountOfLines(const LineBuffer& log, std::size_t from, std::size_t to,
                                    char separator);

/// ForEachMarkedToken for the lines from .. to - 1 of log alone, without the empty token that
/// ends the split of the whole log.
template <typename Token, typename LineDone>
void ForEachMarkedTokenOfLines(const LineBuffer& log, std::size_t from, std::size_t to,
                               char separator, Token&& token, LineDone&& line_done) {
  // Every marked line "&r " + line ends with the line break that the split keeps.
  std::string marker;
  for (std::size_t r = from; r < to; ++r) {
    marker.assign(1, '&');
    marker += IntToStr(static_cast<std::int64_t>(r));
    token(std::string_view(marker));
    const std::string_view line = log.Line(static_cast<std::int64_t>(r));
    std::size_t begin = 0;
    ForEachCharOf(line.data(), 0, line.size(), separator, separator, [&](std::size_t i) {
      token(line.substr(begin, i - begin));
      begin = i + 1;
    });
    token(line.substr(begin));
    line_done();
  }
}

template <typename Token, typename LineDone>
void ForEachMarkedToken(const LineBuffer& log, char separator, Token&& token,
                        LineDone&& line_done) {
  ForEachMarkedTokenOfLines(log, 0, log.Count(), separator, token, line_done);
  // The split adds one empty line at the end.
  token(std::string_view());
}

}  // namespace quorvel
