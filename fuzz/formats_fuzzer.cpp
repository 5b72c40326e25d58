// libFuzzer target: arbitrary bytes as a rule file of any format, detected or forced, through
// the readers, the writers and Quorvel's JSON read back. Every input is read, reported line by
// line, or refused with each format's reason; the JSON export reads back to the same bytes.
//
// Input layout: two header bytes, the item-names text, then the rule file.
//   byte 0: bits 0-2 the forced format (InputFormats() order; 7 and up: detected),
//           bit 3 give a dataset size (byte 1 + 1)
//   byte 1: the length of the item-names text (an SPMF "@ITEM=id=name" file)

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_checks.h"
#include "rule_checks.h"
#include "rule_formats.h"
#include "rule_writers.h"

namespace quorvel::fuzz {
namespace {

using namespace quorvel::rules;

std::int64_t LineCount(std::string_view text) {
  std::int64_t lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++lines;
    }
  }
  return lines + 1;
}

void CheckTable(const RuleFile& file, std::int64_t lines) {
  const RuleTable& t = file.table;
  const std::size_t rows = t.size();
  Require(t.item_offset.size() == 2 * rows + 1, "two offsets per rule");
  for (std::size_t i = 1; i < t.item_offset.size(); ++i) {
    Require(t.item_offset[i - 1] <= t.item_offset[i], "offsets grow");
  }
  Require(t.item_offset.back() == t.items.size(), "the offsets end at the items' end");
  for (const ItemId id : t.items) Require(id < t.ItemCount(), "an item of the table");
  for (const auto* column : {&t.line, &t.premise_count, &t.count}) {
    Require(column->size() == rows, "a column per rule");
  }
  for (const auto* column : {&t.stated_support, &t.stated_coverage, &t.stated_consequence_support,
                             &t.measures[2], &t.measures[3]}) {
    Require(column->empty() || column->size() == rows, "a sparse column is empty or whole");
  }
  Require(t.lev_count.empty() || t.lev_count.size() == rows, "lev_count empty or whole");
  Require(t.row_source.empty() || t.row_source.size() == rows, "row sources empty or whole");
  Require(!t.dataset_size || *t.dataset_size > 0, "a dataset size is positive");
  std::int64_t last = 0;
  for (const BadLine& bad : file.bad_lines) {
    Require(bad.line >= last && bad.line >= 1 && bad.line <= lines, "bad lines in order");
    Require(!bad.reason.empty(), "a bad line says why");
    last = bad.line;
  }
}

std::string Written(const RuleTable& table, Format format) {
  std::string text;
  WriteRules(table, AllRows(table), format, [&](std::string_view piece) { text += piece; });
  return text;
}

}  // namespace
}  // namespace quorvel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel::fuzz;
  InputParts<2> parts(data, size);
  const std::uint8_t flags = parts.Header(0);
  const std::string item_names(parts.Take(parts.Header(1)));
  const std::string text(parts.Rest());

  ReadOptions options;
  if ((flags & 7) < kInputFormatCount) options.format = InputFormats()[flags & 7];
  if (flags & 8) options.dataset_size = std::int64_t{parts.Header(1)} + 1;
  options.item_names = item_names;

  auto read = ReadRuleFile(text, options);
  if (const auto* unknown = std::get_if<UnknownFormat>(&read)) {
    Require(unknown->refusals.size() == (options.format ? 1 : kInputFormatCount),
            "a refusal per format tried");
    for (const FormatRefusal& refusal : unknown->refusals) {
      Require(refusal.line >= 0 && refusal.line <= LineCount(text), "a refused line of the text");
      Require(!refusal.reason.empty(), "a refusal says why");
    }
    Require(!unknown->Message().empty(), "a message");
    return 0;
  }
  const RuleFile& file = std::get<RuleFile>(read);
  CheckTable(file, LineCount(text));
  if (!options.format)
    Require(file.format == std::get<InputFormat>(DetectFormat(text)), "the format detected");

  // Under a size the user gives, the counts taken from the supports are the user's to answer
  // for; else every rule read has figures that can be true.
  const FigureChecks checks(file.table);
  for (Row row = 0; !options.dataset_size && row < file.table.size(); ++row) {
    Require(!checks.Impossible(row, file.table.dataset_size),
            "every rule read has figures that can be true");
  }
  // A size below a count, given or the file's own, writes supports above 1: the command line
  // refuses to write such rules.
  if (file.table.dataset_size && FindCountAboveSize(file.table, *file.table.dataset_size)) return 0;

  for (const Format format : {Format::Text, Format::Csv, Format::Tsv}) Written(file.table, format);
  const std::string json = Written(file.table, Format::Json);
  ReadOptions as_json;
  as_json.format = InputFormat::Json;
  // The size the user gave stays the user's, with what follows from it unchecked as before.
  as_json.dataset_size = options.dataset_size;
  auto again = ReadRuleFile(json, as_json);
  Require(std::holds_alternative<RuleFile>(again), "the JSON export is JSON");
  const RuleFile& back = std::get<RuleFile>(again);
  // The export states values the file only implied, at full precision: a consequence support
  // of conf / lift, or a coverage of premise count / N. Where the file's figures were rounded,
  // a rule within rounding of a bound can read back beyond it, and is left out with its
  // reason. The exact round trip holds whenever no rule is.
  for (const BadLine& bad : back.bad_lines) {
    Require(!bad.reason.empty(), "a rule left out of the JSON export says why");
  }
  if (!back.bad_lines.empty()) return 0;
  Require(back.table.size() == file.table.size(), "the JSON export holds every rule");
  Require(Written(back.table, Format::Json) == json, "the JSON export reads back to its bytes");
  return 0;
}
