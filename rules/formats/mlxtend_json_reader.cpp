// mlxtend's association_rules table as pandas writes it with to_json(orient="records"): one
// array of objects with "antecedents" and "consequents" as arrays of strings and the measures
// as numbers (null for infinity), usually on a single line.

#include "format_readers.h"
#include "json_records.h"
#include "table_builder.h"
#include "text_lines.h"

namespace quorvel::rules {

namespace {

enum Key : std::size_t {
  kAntecedents,
  kConsequents,
  kAntecedentSupport,
  kConsequentSupport,
  kSupport,
  kConfidence,
  kLift,
  kLeverage,
  kConviction
};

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
  JsonRecordReader reader({"antecedents", "consequents", "antecedent support", "consequent support",
                           "support", "confidence", "lift", "leverage", "conviction"});
  std::int64_t records = 0;
  const auto on_record = [&](std::int64_t line) {
    ++records;
    const auto& v = reader.values();
    if (v[kAntecedents].kind != JsonValue::Kind::Strings ||
        v[kConsequents].kind != JsonValue::Kind::Strings) {
      file.bad_lines.push_back({line, "record " + std::to_string(records) +
                                          ": no arrays \"antecedents\" and \"consequents\""});
      return;
    }
    for (const auto& item : v[kAntecedents].Strings()) builder.AddPremiseItem(item);
    for (const auto& item : v[kConsequents].Strings()) builder.AddConsequenceItem(item);
    RuleFields rule;
    rule.source = InputFormat::Mlxtend;
    rule.rule_number = records;
    rule.line = line;
    rule.coverage = JsonNumber(v[kAntecedentSupport]);
    rule.consequence_support = JsonNumber(v[kConsequentSupport]);
    rule.support = JsonNumber(v[kSupport]);
    rule.measure(Measure::Conf) = JsonNumber(v[kConfidence]);
    rule.measure(Measure::Lift) = JsonNumber(v[kLift]);
    rule.measure(Measure::Lev) = JsonNumber(v[kLeverage]);
    rule.measure(Measure::Conv) = JsonNumber(v[kConviction]);
    builder.Add(rule);
  };
  const auto on_error = [&](std::int64_t line, std::string reason) {
    file.bad_lines.push_back({line, std::move(reason)});
  };
  ForEachJsonArrayRecord(text, reader, on_record, on_error);
  builder.Finish();
}

}  // namespace quorvel::rules
