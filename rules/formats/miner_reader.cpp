// The miner's log: rule lines with "==>" among any other text (ParseRuleLog reads them).

#include "format_readers.h"
#include "text_lines.h"

namespace quorvel::rules {

namespace {

constexpr std::string_view kArrow = "==>";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

/// Whether line holds token as a token of its own.
bool HoldsToken(std::string_view line, std::string_view token) {
  // A match inside a longer run does not end the search: in "a===> b ==> c" the one at position 2
  // follows "=" and is passed over, and the one at 8 counts. The ends of the line serve as blanks.
  for (std::size_t at = line.find(token); at != std::string_view::npos;
       at = line.find(token, at + 1)) {
    const std::size_t end = at + token.size();
    if ((at == 0 || IsBlank(line[at - 1])) && (end == line.size() || IsBlank(line[end]))) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool HoldsSpmfSupport(std::string_view line) {
  return line.find("#SUP:") != std::string_view::npos;
}

// The first line with the arrow as a token decides alone; text before it is ignored and later
// lines are not looked at.
Sniff SniffMiner(std::string_view text) {
  std::optional<NumberedLine> rule;
  ForEachTextLine(text, [&](std::string_view line, std::int64_t number) {
    if (!HoldsToken(line, kArrow)) return true;
    rule = NumberedLine{line, number};
    return false;
  });
  if (!rule) {
    const auto first = FirstNonBlankLine(text);
    return {false, first ? first->number : 0, first ? first->text : "", "no line holds \"==>\""};
  }
  if (HoldsSpmfSupport(rule->text)) {
    return {false, rule->number, rule->text, "a rule with \"#SUP:\" is SPMF's"};
  }
  return Sniff::Fits();
}

void ReadMiner(std::string_view text, RuleFile& file) {
  ParsedLog parsed = ParseRuleLog(text);
  // This replaces the whole table, so source has to be set after it or it would be lost.
  file.table = std::move(parsed.table);
  file.table.source = InputFormat::Miner;
  file.bad_lines = std::move(parsed.bad_lines);
}

}  // namespace quorvel::rules
