// Spark FPGrowth's associationRules written as JSON lines:
// {"antecedent":[...],"consequent":[...],"confidence":0.9,"lift":1.2,"support":0.4}, lift
// null when Spark could not compute it.

#include "format_readers.h"
#include "json_records.h"
#include "stated_fields.h"
#include "table_builder.h"
#include "text_lines.h"

namespace quorvel::rules {

// Judges the first non-blank line alone. The closing quote in the searched key matters: a record
// with "antecedents" does not match.
Sniff SniffSpark(std::string_view text) {
  const auto first = FirstNonBlankLine(text);
  if (!first) return {false, 0, "", "no JSON line"};
  const std::string_view line = TrimSpace(first->text);
  if (!line.starts_with('{') || line.find("\"antecedent\"") == std::string_view::npos) {
    return {false, first->number, first->text, "not a JSON object with \"antecedent\""};
  }
  return Sniff::Fits();
}

// Reads one object per line; a line that fails is recorded in bad_lines and reading goes on with
// the next. The checks run in order and the first error is the one reported.
void ReadSpark(std::string_view text, RuleFile& file) {
  TableBuilder builder(file.table, InputFormat::Spark, LineCountGuess(text), text.size());
  JsonRecordReader reader(RecordKeys("antecedent", "consequent", kSparkFields));
  std::int64_t rules = 0;
  ForEachTextLine(text, [&](std::string_view line, std::int64_t number) {
    if (TrimSpace(line).empty()) return true;
    std::size_t at = 0;
    std::optional<std::string> error = reader.Read(line, at);
    // Read leaves at behind the object, so anything but blanks from there on refuses the line.
    if (!error && !TrimSpace(line.substr(at)).empty()) error = "text after the object";
    const auto& v = reader.values();
    // Both kinds are checked before Strings() is called and before the builder gets an item, so a
    // refused line leaves no pending items to discard.
    if (!error && (v[kPremiseKey].kind != JsonValue::Kind::Strings ||
                   v[kConsequenceKey].kind != JsonValue::Kind::Strings)) {
      error = "no arrays \"antecedent\" and \"consequent\"";
    }
    if (error) {
      file.bad_lines.push_back({number, std::move(*error)});
      return true;
    }
    for (const auto& item : v[kPremiseKey].Strings()) builder.AddPremiseItem(item);
    for (const auto& item : v[kConsequenceKey].Strings()) builder.AddConsequenceItem(item);
    RuleFields rule;
    rule.source = InputFormat::Spark;
    // Counts accepted rules only, while line keeps the position in the file.
    rule.rule_number = ++rules;
    rule.line = number;
    // Relies on the reader having been built with RecordKeys over the same kSparkFields.
    SetRecordFields(rule, kSparkFields, v);
    builder.Add(rule);
    return true;
  });
  builder.Finish();
}

}  // namespace quorvel::rules
