// Quorvel's own JSON (`rules --format json`): an array of one object per line, every field of
// the record. Read back, it gives the same records, so writing them again gives the same bytes.

#include "format_readers.h"
#include "json_records.h"
#include "table_builder.h"
#include "text_lines.h"

namespace quorvel::rules {

namespace {

// These values index the reader's values(), so their order must match the names given to reader_
// in JsonRuleReader. "conf" is the seventh name there and kConf is 6; a name added in one list but
// not at the same place in the other would shift every field after it.
enum Key : std::size_t {
  kRule,
  kLine,
  kPremise,
  kConsequence,
  kPremiseCount,
  kCount,
  kConf,
  kLift,
  kLev,
  kLevCount,
  kConv,
  kRankedBy,
  kSupport,
  kCoverage,
  kConsequenceSupport,
  kSource,
  kDatasetSize,
};

// Both ways of reading in ReadJson share this class: an object is parsed through reader(), then
// goes either to Add or to Refuse. Add has to run before the next object is read, because that
// overwrites the values.
class JsonRuleReader {
 public:
  JsonRuleReader(RuleFile& file, TableBuilder& builder) : file_(file), builder_(builder) {}

  JsonRecordReader& reader() { return reader_; }
  /// Adds the record the reader holds, read from line.
  void Add(std::int64_t line);
  void Refuse(std::int64_t line, std::string reason) {
    file_.bad_lines.push_back({line, std::move(reason)});
  }

 private:
  // A number written as 3.0 or 1e2 has no integer, so it counts as absent here and the caller's
  // fallback applies.
  static std::optional<std::int64_t> IntegerOf(const JsonValue& value) {
    return value.kind == JsonValue::Kind::Number ? value.integer : std::nullopt;
  }

  RuleFile& file_;
  TableBuilder& builder_;
  JsonRecordReader reader_{{"rule", "line", "premise", "consequence", "premise_count", "count",
                            "conf", "lift", "lev", "lev_count", "conv", "ranked_by", "support",
                            "coverage", "consequence_support", "source", "dataset_size"}};
  // Counts the records handed to Add, including those it refuses for lack of item arrays, but not
  // objects with broken JSON, which go straight to Refuse.
  std::int64_t records_ = 0;
};

void JsonRuleReader::Add(std::int64_t line) {
  ++records_;
  const auto& v = reader_.values();
  // This check comes before any item reaches the builder, so a refused record leaves no items
  // behind. An empty array is of kind Strings and passes.
  if (v[kPremise].kind != JsonValue::Kind::Strings ||
      v[kConsequence].kind != JsonValue::Kind::Strings) {
    return Refuse(line, "no arrays \"premise\" and \"consequence\"");
  }
  for (const auto& item : v[kPremise].Strings()) builder_.AddPremiseItem(item);
  for (const auto& item : v[kConsequence].Strings()) builder_.AddConsequenceItem(item);
  RuleFields rule;
  // Without a "rule" member the record's ordinal is used, so the third record becomes rule 3. The
  // line falls back to the one in this file, which read_line holds in either case.
  rule.rule_number = IntegerOf(v[kRule]).value_or(records_);
  rule.line = IntegerOf(v[kLine]).value_or(line);
  rule.read_line = line;
  rule.premise_count = IntegerOf(v[kPremiseCount]).value_or(RuleTable::kAbsentCount);
  rule.count = IntegerOf(v[kCount]).value_or(RuleTable::kAbsentCount);
  rule.measure(Measure::Conf) = JsonNumber(v[kConf]);
  rule.measure(Measure::Lift) = JsonNumber(v[kLift]);
  rule.measure(Measure::Lev) = JsonNumber(v[kLev]);
  rule.measure(Measure::Conv) = JsonNumber(v[kConv]);
  rule.lev_count = IntegerOf(v[kLevCount]).value_or(RuleTable::kAbsentCount);
  // A name that matches no measure leaves ranked_by at its default and does not refuse the record.
  if (v[kRankedBy].kind == JsonValue::Kind::String) {
    for (std::size_t m = 0; m < kMeasureCount; ++m) {
      if (MeasureName(static_cast<Measure>(m)) == v[kRankedBy].text) {
        rule.ranked_by = static_cast<std::int8_t>(m);
      }
    }
  }
  rule.support = JsonNumber(v[kSupport]);
  rule.coverage = JsonNumber(v[kCoverage]);
  rule.consequence_support = JsonNumber(v[kConsequenceSupport]);
  rule.source = InputFormat::Json;
  if (v[kSource].kind == JsonValue::Kind::String) {
    rule.source = InputFormatFromName(v[kSource].text).value_or(InputFormat::Json);
  }
  const auto size = IntegerOf(v[kDatasetSize]);
  // The first positive size wins: later records cannot change it, nor do they replace a size the
  // table already has.
  if (size && *size > 0 && !file_.table.dataset_size) {
    file_.table.dataset_size = size;
    file_.table.dataset_size_from = SizeFrom::File;
  }
  builder_.Add(rule);
}

bool IsArrayLine(std::string_view line) {
  line = TrimSpace(line);
  return line == "[" || line == "]" || line == "[]";
}

}  // namespace

// Three shapes fit: "[]", a lone "[" followed by a record line or by no record at all, and "["
// with the first record on the same line. The prefix is compared byte for byte, so "rule" must be
// the first member, with no blanks around it.
Sniff SniffJson(std::string_view text) {
  const auto first = FirstNonBlankLine(text);
  if (!first) return {false, 0, "", "no JSON array"};
  const std::string_view line = TrimSpace(first->text);
  if (line == "[]") return Sniff::Fits();
  const auto record = FirstLineExcept(text, IsArrayLine);
  if (line == "[" && (!record || TrimSpace(record->text).starts_with("{\"rule\":")))
    return Sniff::Fits();
  if (line.starts_with("[") && line.substr(1).starts_with("{\"rule\":")) return Sniff::Fits();
  return {false, first->number, first->text, "not Quorvel's JSON, [{\"rule\":...},...]"};
}

void ReadJson(std::string_view text, RuleFile& file) {
  TableBuilder builder(file.table, InputFormat::Json, LineCountGuess(text), text.size());
  JsonRuleReader rules(file, builder);
  const auto first = FirstNonBlankLine(text);
  if (first && TrimSpace(first->text) != "[") {
    // Not as Quorvel writes it (one record per line): the whole text is one array.
    ForEachJsonArrayRecord(
        text, rules.reader(), [&](std::int64_t line) { rules.Add(line); },
        [&](std::int64_t line, std::string reason) { rules.Refuse(line, std::move(reason)); });
    return builder.Finish();
  }
  // With one record per line, a broken record costs only its own line and reading goes on at the
  // next. The array path above cannot do that and stops at the first syntax error.
  ForEachTextLine(text, [&](std::string_view line, std::int64_t number) {
    if (TrimSpace(line).empty() || IsArrayLine(line)) return true;
    line = TrimSpace(line);
    if (line.ends_with(',')) line.remove_suffix(1);
    std::size_t at = 0;
    auto error = rules.reader().Read(line, at);
    // Read stops right after the closing brace, so for {"rule":1} x it succeeds with at short of
    // the line's end; only this comparison notices the rest.
    if (!error && at != line.size()) error = "text after the object";
    if (error) {
      rules.Refuse(number, std::move(*error));
    } else {
      rules.Add(number);
    }
    return true;
  });
  builder.Finish();
}

}  // namespace quorvel::rules
