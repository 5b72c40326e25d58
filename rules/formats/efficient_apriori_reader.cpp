// efficient-apriori's printed rules:
// "{a, b} -> {c} (conf: 0.500, supp: 0.250, lift: 0.667, conv: 0.500)".

#include "format_readers.h"
#include "item_sets.h"
#include "number_text.h"
#include "stated_fields.h"
#include "table_builder.h"
#include "text_lines.h"

namespace quorvel::rules {

namespace {

// Turns each printed rule line into one rule of the table. The sniffer tests only the shape of the
// first non-blank line, while the reader tries every non-blank line and records those it can't
// read with a reason, then goes on. Both share one shape test, which expects a trimmed line.
// Within a line the measures are read before the items, so a bad measure stops it before any item
// reaches the builder.
constexpr std::string_view kArrow = "} -> {";
constexpr std::string_view kMeasuresOpen = "} (";

bool LooksLikeRule(std::string_view line) {
  return line.starts_with('{') && line.find(kArrow) != std::string_view::npos &&
         line.ends_with(')');
}

std::optional<std::string> ReadRule(std::string_view line, RuleFields& rule,
                                    TableBuilder& builder) {
  line = TrimSpace(line);
  if (!LooksLikeRule(line)) return "not \"{ITEMS} -> {ITEMS} (conf: ..., supp: ...)\"";
  const std::size_t arrow = line.find(kArrow);
  // The last "} (" counts, so an item that itself holds "} (" doesn't cut the rule short. An open
  // before the end of the arrow is refused, since the consequence's length, open - consequence_at,
  // would wrap around.
  const std::size_t open = line.rfind(kMeasuresOpen);
  if (open == std::string_view::npos || open < arrow + kArrow.size()) {
    return "no measures \"(conf: ...)\" after the rule";
  }
  // The measures: "name: value" pairs joined by ", ".
  std::string_view measures = line.substr(open + kMeasuresOpen.size());
  // Drops the ")" that LooksLikeRule found. "()" leaves nothing, so the loop is skipped and the
  // rule has no measures.
  measures.remove_suffix(1);
  while (!measures.empty()) {
    const std::size_t end = measures.find(", ");
    const std::string_view pair = measures.substr(0, end);
    measures = end == std::string_view::npos ? std::string_view() : measures.substr(end + 2);
    const std::size_t colon = pair.find(": ");
    if (colon == std::string_view::npos) {
      return "\"" + std::string(pair) + "\" is not \"name: value\"";
    }
    const std::string_view name = pair.substr(0, colon);
    const auto value = ParseDecimal(pair.substr(colon + 2));
    if (!value) return "the value of " + std::string(name) + " is not a number";
    SetField(rule, FieldNamed(kEfficientAprioriFields, name), *value);
  }
  // For "{a, b} -> {c} (conf: 0.500)" arrow is 5 and open is 12: the premise is the 4 characters
  // from 1, "a, b", and the consequence the one at 11, "c".
  const std::string_view premise = line.substr(1, arrow - 1);
  const std::size_t consequence_at = arrow + kArrow.size();
  const std::string_view consequence = line.substr(consequence_at, open - consequence_at);
  ForEachListedItem(premise, ", ", [&](std::string_view item) { builder.AddPremiseItem(item); });
  ForEachListedItem(consequence, ", ",
                    [&](std::string_view item) { builder.AddConsequenceItem(item); });
  return std::nullopt;
}

}  // namespace

Sniff SniffEfficientApriori(std::string_view text) {
  const auto first = FirstNonBlankLine(text);
  if (!first) return {false, 0, "", "no rule line"};
  if (!LooksLikeRule(TrimSpace(first->text))) {
    return {false, first->number, first->text, "not \"{ITEMS} -> {ITEMS} (conf: ..., supp: ...)\""};
  }
  return Sniff::Fits();
}

void ReadEfficientApriori(std::string_view text, RuleFile& file) {
  TableBuilder builder(file.table, InputFormat::EfficientApriori, LineCountGuess(text),
                       text.size());
  std::int64_t rules = 0;
  ForEachTextLine(text, [&](std::string_view line, std::int64_t number) {
    if (TrimSpace(line).empty()) return true;
    RuleFields rule;
    if (auto reason = ReadRule(line, rule, builder)) {
      builder.Discard();
      file.bad_lines.push_back({number, std::move(*reason)});
      return true;
    }
    rule.source = InputFormat::EfficientApriori;
    // Counts only rules that were read, so a refused line takes no number; rule.line still gives
    // the place in the text.
    rule.rule_number = ++rules;
    rule.line = number;
    builder.Add(rule);
    return true;
  });
  builder.Finish();
}

}  // namespace quorvel::rules
