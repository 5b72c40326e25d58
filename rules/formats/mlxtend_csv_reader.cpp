// mlxtend's association_rules table as pandas writes it to CSV: a header
// ",antecedents,consequents,antecedent support,consequent support,support,confidence,lift,..."
// (the first, unnamed column the row index) and item sets as "frozenset({'a', 'b'})".

#include <algorithm>

#include "delimited_fields.h"
#include "delimited_rows.h"
#include "format_readers.h"
#include "number_text.h"
#include "python_sets.h"
#include "stated_fields.h"
#include "table_builder.h"
#include "text_lines.h"

namespace quorvel::rules {

namespace {

/// The header: its separator, where the item sets stand and what the other columns state.
struct MlxtendHeader {
  char separator = ',';
  std::size_t antecedents = 0;
  std::size_t consequents = 0;
  // One entry per header column, at the same index as the fields of a row, including the item set
  // columns.
  std::vector<StatedField> columns;
};

/// The header's columns, when line is one: the separator is the first of ",", ";" and tab.
std::optional<MlxtendHeader> ReadHeader(std::string_view line) {
  // The earliest separator in the line wins, whatever its order in this list. A header that starts
  // with the unnamed index column shows it at once: ";antecedents;consequents" gives ";".
  const std::size_t at = line.find_first_of(",;\t");
  if (at == std::string_view::npos) return std::nullopt;
  MlxtendHeader read;
  read.separator = line[at];
  DelimitedFields header;
  if (!header.Split(line, read.separator)) return std::nullopt;
  const auto& names = header.fields();
  const auto antecedents = std::find(names.begin(), names.end(), "antecedents");
  const auto consequents = std::find(names.begin(), names.end(), "consequents");
  if (antecedents == names.end() || consequents == names.end()) return std::nullopt;
  read.antecedents = static_cast<std::size_t>(antecedents - names.begin());
  read.consequents = static_cast<std::size_t>(consequents - names.begin());
  for (const std::string_view name : names)
    read.columns.push_back(FieldNamed(kMlxtendFields, name));
  return read;
}

// One object serves all rows, so its buffers are reused and the rule numbers run on. Read returns
// nothing when the rule was added and otherwise the reason the row was refused.
class MlxtendRowReader {
 public:
  MlxtendRowReader(TableBuilder& builder, MlxtendHeader header)
      : builder_(builder), header_(std::move(header)) {}

  std::optional<std::string> Read(std::string_view line, std::int64_t number);

 private:
  TableBuilder& builder_;
  MlxtendHeader header_;
  DelimitedFields fields_;
  // Each side has its own reader because both sets must still be there after the last column, when
  // their items are added.
  PythonSetReader antecedents_, consequents_;
  // Counts added rules only: with a good row, a bad row and a good row, the good ones become rules
  // 1 and 2.
  std::int64_t rules_ = 0;
};

std::optional<std::string> MlxtendRowReader::Read(std::string_view line, std::int64_t number) {
  if (!fields_.Split(line, header_.separator)) return "a quoted field does not end";
  const auto& fields = fields_.fields();
  // The columns are matched by position, so a row of another length cannot be assigned; this also
  // keeps the index into columns within range below.
  if (fields.size() != header_.columns.size()) {
    return std::to_string(fields.size()) + " fields where the header has " +
           std::to_string(header_.columns.size());
  }
  RuleFields rule;
  rule.source = InputFormat::Mlxtend;
  // Nothing goes to the builder inside this loop. A row that fails at its last column therefore
  // leaves no items that could end up in the next rule.
  for (std::size_t c = 0; c < fields.size(); ++c) {
    const std::string_view text = fields[c];
    if (c == header_.antecedents || c == header_.consequents) {
      auto& set = c == header_.antecedents ? antecedents_ : consequents_;
      if (!set.Read(text)) return "\"" + std::string(text) + "\" is not an item set";
      continue;
    }
    // Skipped before parsing, so text in a column that states nothing known does not refuse the
    // row.
    if (header_.columns[c] == StatedField::Other) continue;
    const auto value = ParseDecimal(text);
    if (!value) return "\"" + std::string(text) + "\" is not a number";
    SetField(rule, header_.columns[c], *value);
  }
  for (const std::string_view item : antecedents_.items()) builder_.AddPremiseItem(item);
  for (const std::string_view item : consequents_.items()) builder_.AddConsequenceItem(item);
  rule.rule_number = ++rules_;
  rule.line = number;
  builder_.Add(rule);
  return std::nullopt;
}

}  // namespace

// Only the header is checked, with the same ReadHeader that ReadMlxtendCsv uses, so the two agree
// on what a header is. Faulty rows do not affect the sniff.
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
  ReadDelimitedRows<MlxtendRowReader>(
      text, file, builder, "not a header with \"antecedents\" and \"consequents\" columns",
      ReadHeader);
}

}  // namespace quorvel::rules
