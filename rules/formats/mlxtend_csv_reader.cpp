// mlxtend's association_rules table as pandas writes it to CSV: a header
// ",antecedents,consequents,antecedent support,consequent support,support,confidence,lift,..."
// (the first, unnamed column the row index) and item sets as "frozenset({'a', 'b'})".

#include <algorithm>

#include "delimited_fields.h"
#include "format_readers.h"
#include "number_text.h"
#include "python_sets.h"
#include "table_builder.h"
#include "text_lines.h"

namespace quorvel::rules {

namespace {

enum class Column {
  Other,
  Antecedents,
  Consequents,
  AntecedentSupport,
  ConsequentSupport,
  Support,
  Confidence,
  Lift,
  Leverage,
  Conviction
};

Column ColumnOf(std::string_view name) {
  if (name == "antecedents") return Column::Antecedents;
  if (name == "consequents") return Column::Consequents;
  if (name == "antecedent support") return Column::AntecedentSupport;
  if (name == "consequent support") return Column::ConsequentSupport;
  if (name == "support") return Column::Support;
  if (name == "confidence") return Column::Confidence;
  if (name == "lift") return Column::Lift;
  if (name == "leverage") return Column::Leverage;
  if (name == "conviction") return Column::Conviction;
  return Column::Other;
}

/// The header's columns, when line is one: the separator is the first of ",", ";" and tab.
std::optional<std::pair<char, std::vector<Column>>> ReadHeader(std::string_view line) {
  const std::size_t at = line.find_first_of(",;\t");
  if (at == std::string_view::npos) return std::nullopt;
  const char separator = line[at];
  DelimitedFields header;
  if (!header.Split(line, separator)) return std::nullopt;
  std::vector<Column> columns;
  for (const std::string_view name : header.fields()) columns.push_back(ColumnOf(name));
  const auto holds = [&](Column c) {
    return std::find(columns.begin(), columns.end(), c) != columns.end();
  };
  if (!holds(Column::Antecedents) || !holds(Column::Consequents)) return std::nullopt;
  return std::pair{separator, std::move(columns)};
}

class MlxtendRowReader {
 public:
  MlxtendRowReader(TableBuilder& builder, char separator, std::vector<Column> columns)
      : builder_(builder), separator_(separator), columns_(std::move(columns)) {}

  std::optional<std::string> Read(std::string_view line, std::int64_t number);

 private:
  TableBuilder& builder_;
  char separator_;
  std::vector<Column> columns_;
  DelimitedFields fields_;
  PythonSetReader antecedents_, consequents_;
  std::int64_t rules_ = 0;
};

std::optional<std::string> MlxtendRowReader::Read(std::string_view line, std::int64_t number) {
  if (!fields_.Split(line, separator_)) return "a quoted field does not end";
  const auto& fields = fields_.fields();
  if (fields.size() != columns_.size()) {
    return std::to_string(fields.size()) + " fields where the header has " +
           std::to_string(columns_.size());
  }
  RuleFields rule;
  rule.source = InputFormat::Mlxtend;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const Column column = columns_[c];
    const std::string_view text = fields[c];
    if (column == Column::Other) continue;
    if (column == Column::Antecedents || column == Column::Consequents) {
      auto& set = column == Column::Antecedents ? antecedents_ : consequents_;
      if (!set.Read(text)) return "\"" + std::string(text) + "\" is not an item set";
      continue;
    }
    const auto value = ParseDecimal(text);
    if (!value) return "\"" + std::string(text) + "\" is not a number";
    switch (column) {
      case Column::AntecedentSupport:
        rule.coverage = *value;
        break;
      case Column::ConsequentSupport:
        rule.consequence_support = *value;
        break;
      case Column::Support:
        rule.support = *value;
        break;
      case Column::Confidence:
        rule.measure(Measure::Conf) = *value;
        break;
      case Column::Lift:
        rule.measure(Measure::Lift) = *value;
        break;
      case Column::Leverage:
        rule.measure(Measure::Lev) = *value;
        break;
      case Column::Conviction:
        rule.measure(Measure::Conv) = *value;
        break;
      default:
        break;
    }
  }
  for (const std::string_view item : antecedents_.items()) builder_.AddPremiseItem(item);
  for (const std::string_view item : consequents_.items()) builder_.AddConsequenceItem(item);
  rule.rule_number = ++rules_;
  rule.line = number;
  builder_.Add(rule);
  return std::nullopt;
}

}  // namespace

Sniff SniffMlxtendCsv(std::string_view text) {
  const auto first = FirstNonBlankLine(text);
  if (!first) return {false, 0, "", "no header"};
  if (!ReadHeader(first->text)) {
    return {false, first->number, first->text,
            "not a header with \"antecedents\" and \"consequents\" columns"};
  }
  return Sniff::Fits();
}

void ReadMlxtendCsv(std::string_view text, RuleFile& file) {
  TableBuilder builder(file.table, InputFormat::Mlxtend, LineCountGuess(text), text.size());
  std::optional<MlxtendRowReader> reader;
  ForEachTextLine(text, [&](std::string_view line, std::int64_t number) {
    if (TrimSpace(line).empty()) return true;
    if (!reader) {
      auto header = ReadHeader(line);
      if (!header) {
        file.bad_lines.push_back(
            {number, "not a header with \"antecedents\" and \"consequents\" columns"});
        return false;
      }
      reader.emplace(builder, header->first, std::move(header->second));
      return true;
    }
    if (auto reason = reader->Read(line, number)) {
      builder.Discard();
      file.bad_lines.push_back({number, std::move(*reason)});
    }
    return true;
  });
  builder.Finish();
}

}  // namespace quorvel::rules
