#include "tokenizer.h"

#include <algorithm>

#include "byte_scan.h"
#include "huge_pages.h"
#include "int_conversion.h"
#include "token_classes.h"

namespace quorvel {

std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t begin = 0;
  for (std::size_t end; (end = text.find(separator, begin)) != std::string_view::npos;
       begin = end + 1)
    pieces.emplace_back(text.substr(begin, end - begin));
  pieces.emplace_back(text.substr(begin));
  return pieces;
}

std::size_t LineCount(const LineBuffer& source, const KnownLines& known) {
  return std::max(source.Count(), known.ids ? known.first + known.count : 0);
}

TextId LineId(Workspace& ws, const LineBuffer& source, std::size_t i, const KnownLines& known) {
  if (known.ids && i >= known.first && i - known.first < known.count)
    return (*known.ids)[i - known.first];
  return ws.tables.pool.Intern(source.Line(static_cast<std::int64_t>(i)));
}

void SplitInto(Workspace& ws, LineBuffer& target, std::string_view text, char separator) {
  ws.CheckStop();
  target.AssignSplit(text, separator);
}

std::size_t MarkedTokenCount(const LineBuffer& log, char separator) {
  // A marker and the piece after the last separator per line, and one empty token at the end.
  const std::string& text = log.GetText();
  return 2 * log.Count() + CountCharsOf(text.data(), text.size(), separator, separator) + 1;
}

std::string MarkedSplitText(const Workspace& ws, const LineBuffer& log, char separator) {
  const std::size_t n = log.Count();
  const std::string& text = log.GetText();
  const std::size_t separators = CountCharsOf(text.data(), text.size(), separator, separator);
  std::string split;
  ReserveLarge(split, text.size() + separators +
                          n * (IntToStr(static_cast<std::int64_t>(n)).size() + 5) + 2);
  for (std::size_t r = 0; r < n; ++r) {
    ws.CheckStop();
    split += '&';
    split += IntToStr(static_cast<std::int64_t>(r));
    split += "\r\n";
    const std::string_view line = log.Line(static_cast<std::int64_t>(r));
    std::size_t begin = 0;
    ForEachCharOf(line.data(), 0, line.size(), separator, separator, [&](std::size_t i) {
      split.append(line.substr(begin, i - begin));
      split += "\r\n";
      begin = i + 1;
    });
    split.append(line.substr(begin));
    split += "\r\n";
  }
  split += "\r\n";
  return split;
}

void MarkRules(const Workspace& ws, const LineBuffer& source, LineBuffer& target) {
  const std::size_t n = source.Count();
  target.Reserve(source.GetText().size() + n * (IntToStr(static_cast<std::int64_t>(n)).size() + 4),
                 n);
  std::string marked;
  for (std::size_t r = 0; r < n; ++r) {
    ws.CheckStop();
    marked.clear();
    marked.push_back('&');
    marked += IntToStr(static_cast<std::int64_t>(r));
    marked += ' ';
    marked += source.Line(static_cast<std::int64_t>(r));
    target.Add(marked);
  }
}

std::int32_t RuleNumberOf(std::string_view marker) {
  return StrToInt(marker.substr(1));
}

void SelectSide(Workspace& ws, const LineBuffer& source, Side side, const KnownLines& known) {
  const bool premise = side == Side::Premise;
  TextColumn& list = premise ? ws.tables.prem_list : ws.tables.cons_list;
  TextPool& pool = ws.tables.pool;
  std::size_t k = 0;
  // Items are stored as the grouper completes them; a name of several tokens is interned whole.
  ItemGrouper grouper;
  const auto store_item = [&](std::size_t first, std::size_t last) {
    const auto token = [&](std::size_t p) { return pool.View(LineId(ws, source, p, known)); };
    list.Set(k++, first == last ? LineId(ws, source, first, known)
                                : pool.Intern(ItemName(first, last, token)));
  };
  // Premise side: on from a rule marker to the arrow. Consequence side: on from the arrow to the
  // next rule marker or the first metric token.
  bool on = premise;
  const std::size_t n = LineCount(source, known);
  for (std::size_t i = 0; i < n; ++i) {
    ws.CheckStop();
    const TextId id = LineId(ws, source, i, known);
    const std::string_view t = pool.View(id);
    const bool marker = IsRuleMarker(t);
    if (IsArrowToken(t))
      on = !premise;
    else if (marker)
      on = premise;
    bool item = on && IsItemToken(t);
    if (!premise && on && IsMetricToken(t)) {
      // A measure ends the consequence items; it is kept as a side-list entry only when it
      // begins like the items of the plain format (conf:(0.9) does, <conf:(0.9)> does not).
      item = IsItemChar(t[0]);
      on = false;
    }
    grouper.Add(i, PieceKindOf(t, item), store_item);
    if (marker) list.Set(k++, id);
  }
  grouper.Finish(store_item);
}

}  // namespace quorvel
