#include "tokenizer.h"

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

void SplitInto(Workspace& ws, LineBuffer& target, std::string_view text, char separator) {
  // The split takes its responsiveness step before the pieces are stored; a window that sees the
  // steps only needs them to come often, not once per character.
  ws.Step();
  target.AssignSplit(text, separator);
}

void MarkRules(Workspace& ws, const LineBuffer& source, LineBuffer& target, StepAt step) {
  const std::size_t n = source.Count();
  std::string marked;
  for (std::size_t r = 0; r < n; ++r) {
    if (step == StepAt::BeforeEach) ws.Step();
    marked.assign("&");
    marked += IntToStr(static_cast<std::int64_t>(r));
    marked += ' ';
    marked += source.Line(static_cast<std::int64_t>(r));
    target.Add(marked);
    if (step == StepAt::AfterEach) ws.Step();
  }
}

std::int32_t RuleNumberOf(std::string_view marker) { return StrToInt(marker.substr(1)); }

void SelectSide(Workspace& ws, const LineBuffer& source, Side side, bool step_each_line) {
  const bool premise = side == Side::Premise;
  TextColumn& list = premise ? ws.tables.prem_list : ws.tables.cons_list;
  bool flag = premise;
  std::size_t k = 0;
  const std::size_t n = source.Count();
  for (std::size_t i = 0; i < n; ++i) {
    if (step_each_line) ws.Step();
    const std::string_view t = source.Line(static_cast<std::int64_t>(i));
    if (t.empty()) continue;  // read as a blank: no class, never selected
    const bool marker = t[0] == '&' && IsRuleMarker(t);
    if (t[0] == '=')
      flag = !premise;
    else if (marker)
      flag = premise;
    const bool selected = premise ? flag && (marker || IsItemChar(t[0]))
                                  : marker || (IsItemChar(t[0]) && flag);
    if (selected) list.Set(k++, ws.tables.pool.Intern(t));
  }
}

}  // namespace quorvel
