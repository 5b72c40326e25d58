// R arules' write() of rules: a header "rules","support","confidence",... with one field fewer
// than the rows (the row names stand unnamed in front), rows "2","{a=1,b=2} => {c}",0.409,...;
// the separator is ",", ";", a tab or a blank, texts in double quotes.

#include <algorithm>

#include "delimited_fields.h"
#include "delimited_rows.h"
#include "format_readers.h"
#include "item_sets.h"
#include "number_text.h"
#include "stated_fields.h"
#include "table_builder.h"
#include "text_lines.h"

namespace quorvel::rules {

namespace {

constexpr std::string_view kSeparators = ",; \t";

/// The separator after the header's first field, "rules" (quoted or not).
std::optional<char> HeaderSeparator(std::string_view header) {
  for (const std::string_view first : {std::string_view("\"rules\""), std::string_view("rules")}) {
    if (header.starts_with(first) && header.size() > first.size() &&
        kSeparators.find(header[first.size()]) != std::string_view::npos) {
      return header[first.size()];
    }
  }
  return std::nullopt;
}

/// The header: its separator and what each column after "rules" states.
struct ArulesHeader {
  char separator = ',';
  std::vector<StatedField> columns;
};

std::optional<ArulesHeader> ReadHeader(std::string_view line) {
  const auto separator = HeaderSeparator(line);
  DelimitedFields header;
  if (!separator || !header.Split(line, *separator)) return std::nullopt;
  ArulesHeader read{*separator, {}};
  for (std::size_t i = 1; i < header.fields().size(); ++i) {
    read.columns.push_back(FieldNamed(kArulesFields, header.fields()[i]));
  }
  return read;
}

class ArulesRowReader {
 public:
  ArulesRowReader(TableBuilder& builder, ArulesHeader header)
      : builder_(builder), separator_(header.separator), columns_(std::move(header.columns)) {}

  std::optional<std::string> Read(std::string_view line, std::int64_t number);

 private:
  std::optional<std::string> ReadItems(std::string_view rule);

  TableBuilder& builder_;
  char separator_;
  std::vector<StatedField> columns_;  ///< after "rules"
  DelimitedFields fields_;
  std::int64_t rules_ = 0;
};

/// Reads a column's text as what it states; else why it is not.
std::optional<std::string> ReadColumn(RuleFields& rule, StatedField column, std::string_view text) {
  if (column == StatedField::Count) {
    // A count is whole, or NA (no count).
    const auto count = ParseWhole(text);
    const auto decimal = count ? std::nullopt : ParseDecimal(text);
    if (!count && !(decimal && std::isnan(*decimal))) return "the count is not a count";
    if (count) rule.count = *count;
    return std::nullopt;
  }
  const auto value = ParseDecimal(text);
  if (!value) return "\"" + std::string(text) + "\" is not a number";
  SetField(rule, column, *value);
  return std::nullopt;
}

std::optional<std::string> ArulesRowReader::ReadItems(std::string_view rule) {
  constexpr std::string_view kArrow = "} => {";
  const std::size_t arrow = rule.find(kArrow);
  if (arrow == std::string_view::npos || rule.front() != '{' || rule.back() != '}') {
    return "the rule is not \"{ITEMS} => {ITEMS}\"";
  }
  const std::string_view premise = rule.substr(1, arrow - 1);
  const std::size_t consequence_at = arrow + kArrow.size();
  const std::string_view consequence =
      rule.substr(consequence_at, rule.size() - 1 - consequence_at);
  ForEachListedItem(premise, ",", [&](std::string_view item) { builder_.AddPremiseItem(item); });
  ForEachListedItem(consequence, ",",
                    [&](std::string_view item) { builder_.AddConsequenceItem(item); });
  return std::nullopt;
}

std::optional<std::string> ArulesRowReader::Read(std::string_view line, std::int64_t number) {
  if (!fields_.Split(line, separator_)) return "a quoted field does not end";
  const auto& fields = fields_.fields();
  // With row names one field more than the header names after "rules".
  std::size_t rule_at = 0;
  if (fields.size() == columns_.size() + 2) {
    rule_at = 1;
  } else if (fields.size() != columns_.size() + 1) {
    return std::to_string(fields.size()) + " fields where the header has " +
           std::to_string(columns_.size() + 1);
  }
  RuleFields rule;
  rule.source = InputFormat::Arules;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (columns_[c] == StatedField::Other) continue;
    if (auto error = ReadColumn(rule, columns_[c], fields[rule_at + 1 + c])) return error;
  }
  if (auto error = ReadItems(fields[rule_at])) return error;
  ++rules_;
  const auto name = rule_at ? ParseWhole(fields[0]) : std::nullopt;
  rule.rule_number = name ? *name : rules_;
  rule.line = number;
  builder_.Add(rule);
  return std::nullopt;
}

}  // namespace

Sniff SniffArules(std::string_view text) {
  const auto first = FirstNonBlankLine(text);
  if (!first) return {false, 0, "", "no header"};
  if (!HeaderSeparator(first->text)) {
    return {false, first->number, first->text, "not a header \"rules\",\"support\",..."};
  }
  return Sniff::Fits();
}

void ReadArules(std::string_view text, RuleFile& file) {
  TableBuilder builder(file.table, InputFormat::Arules, LineCountGuess(text), text.size());
  ReadDelimitedRows<ArulesRowReader>(text, file, builder, "not a header \"rules\",\"support\",...",
                                     ReadHeader);
}

}  // namespace quorvel::rules
