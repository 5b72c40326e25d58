// mlxtend's association_rules table as pandas writes it with to_json(orient="records"): one
// array of objects with "antecedents" and "consequents" as arrays of strings and the measures
// as numbers (null for infinity), usually on a single line.

#include "format_readers.h"
#include "json_records.h"
#include "stated_fields.h"
#include "table_builder.h"
#include "text_lines.h"

namespace quorvel::rules {

namespace {

/// Where the first "{" of the array's first object stands, if text is such an array.
std::optional<std::size_t> FirstObject(std::string_view text) {
  std::size_t at = 0;
  if (!ConsumeJsonChar(text, at, '[') || !ConsumeJsonChar(text, at, '{')) return std::nullopt;
  return at - 1;
}

}  // namespace

Sniff SniffMlxtendJson(std::string_view text) {
  const auto first = FirstNonBlankLine(text);
  if (!first) return {false, 0, "", "no JSON array"};
  const auto object = FirstObject(text);
  // The first member names the record's kind; a look at the first kilobyte finds it.
  if (!object || text.substr(*object, 1024).find("\"antecedents\"") == std::string_view::npos) {
    return {false, first->number, first->text, "not an array of objects with \"antecedents\""};
  }
  return Sniff::Fits();
}

void ReadMlxtendJson(std::string_view text, RuleFile& file) {
  TableBuilder builder(file.table, InputFormat::Mlxtend, text.size() / 100 + 1, text.size());
  JsonRecordReader reader(RecordKeys("antecedents", "consequents", kMlxtendFields));
  std::int64_t records = 0;
  const auto on_record = [&](std::int64_t line) {
    ++records;
    const auto& v = reader.values();
    if (v[kPremiseKey].kind != JsonValue::Kind::Strings ||
        v[kConsequenceKey].kind != JsonValue::Kind::Strings) {
      file.bad_lines.push_back({line, "record " + std::to_string(records) +
                                          ": no arrays \"antecedents\" and \"consequents\""});
      return;
    }
    for (const auto& item : v[kPremiseKey].Strings()) builder.AddPremiseItem(item);
    for (const auto& item : v[kConsequenceKey].Strings()) builder.AddConsequenceItem(item);
    RuleFields rule;
    rule.source = InputFormat::Mlxtend;
    rule.rule_number = records;
    rule.line = line;
    SetRecordFields(rule, kMlxtendFields, v);
    builder.Add(rule);
  };
  const auto on_error = [&](std::int64_t line, std::string reason) {
    file.bad_lines.push_back({line, std::move(reason)});
  };
  ForEachJsonArrayRecord(text, reader, on_record, on_error);
  builder.Finish();
}

}  // namespace quorvel::rules
