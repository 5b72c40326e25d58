/*
 * Turns the synthetic rules of a seeded generator into a file of a chosen format and hands the
 * text to a callback in pieces. The miner's log is streamed straight from the generator; every
 * other format first collects the whole log in memory and parses it into a rule table. From that
 * table the library's writers produce their formats, while the two mlxtend layouts are assembled
 * here row by row in a buffer that is passed on and emptied as it fills.
 */
#include "rule_file_formats.h"

#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "field_writers.h"
#include "rule_query.h"
#include "rule_table.h"
#include "rule_writers.h"
#include "tool_texts.h"
#include "tool_writers.h"

namespace quorvel::bench {

namespace {

using rules::ItemId;
using rules::Measure;
using rules::Row;
using rules::RuleTable;
using rules::Sink;

constexpr std::size_t kFlushSize = std::size_t{1} << 20;

/// Hands out on to write once it holds about a megabyte, or whatever it holds when all is set.
void PassOn(std::string& out, const Sink& write, bool all = false) {
  // The size is tested after whole rules, so a piece can run past the threshold by part of a rule
  // but never splits one, and an empty buffer is not written.
  if (out.size() >= kFlushSize || (all && !out.empty())) {
    write(out);
    out.clear();
  }
}

/// The generator's log as it writes it.
void WriteMinerLog(const RuleLogOptions& options, const Sink& write) {
  RuleLogGenerator generator(options);
  std::string out;
  while (generator.AppendNextRule(out)) PassOn(out, write);
  PassOn(out, write, true);
}

/// The generator's rules as one table (SPMF numbers the items of the whole file), read under
/// the dataset size options.instances.
RuleTable ReadGeneratedRules(const RuleLogOptions& options) {
  RuleLogGenerator generator(options);
  std::string text;
  while (generator.AppendNextRule(text)) {
  }
  rules::ParseOptions parse;
  parse.dataset_size = options.instances;
  return rules::ParseRuleLog(text, parse).table;
}

/// The formats whose files the library writes as their tools do.
std::optional<rules::ToolFormat> ToolFormatOf(RuleFileFormat format) {
  switch (format) {
    case RuleFileFormat::Spmf:
      return rules::ToolFormat::Spmf;
    case RuleFileFormat::Arules:
      return rules::ToolFormat::Arules;
    case RuleFileFormat::Spark:
      return rules::ToolFormat::Spark;
    case RuleFileFormat::EfficientApriori:
      return rules::ToolFormat::EfficientApriori;
    // Miner, Json and the two mlxtend formats land here, and WriteRuleFile takes care of them
    // itself.
    default:
      return std::nullopt;
  }
}

// --- mlxtend, which the library writes in neither of these layouts ---------------------------

void AppendShortest(std::string& out, double value) {
  if (std::isinf(value)) {
    out += value > 0 ? "inf" : "-inf";
    return;
  }
  out += rules::FormatNumber(value);
}

/// The values of mlxtend's columns: the supports of count / N and the measures the log prints.
struct RuleNumbers {
  double support, coverage, conf, lift, lev, conv, consequence_support;
};

RuleNumbers NumbersOf(const RuleTable& table, Row row, double size) {
  RuleNumbers n{};
  n.support = static_cast<double>(table.count[row]) / size;
  n.coverage = static_cast<double>(table.premise_count[row]) / size;
  // The fallbacks cover a measure that the table lacks, as lift, leverage and conviction are
  // absent from a log ranked by confidence.
  n.conf = table.MeasureOf(row, Measure::Conf).value_or(n.support / n.coverage);
  n.lift = table.MeasureOf(row, Measure::Lift).value_or(1.0);
  n.lev = table.MeasureOf(row, Measure::Lev).value_or(0.0);
  n.conv = table.MeasureOf(row, Measure::Conv).value_or(INFINITY);
  // Lift is confidence over the consequence's support, so the division recovers that support: 0.9
  // / 1.5 = 0.6. The log rounds lift to hundredths, so the result is approximate, and a lift of 0
  // gives 0 instead of a division by zero.
  n.consequence_support = n.lift > 0 ? n.conf / n.lift : 0;
  return n;
}

template <typename AppendItem>
void AppendJoined(std::string& out, const RuleTable& table, std::span<const ItemId> items,
                  std::string_view separator, AppendItem&& append_item) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += separator;
    append_item(out, table.ItemName(items[i]));
  }
}

/// pandas' to_csv of mlxtend's table in its shorter layout, which ends at conviction.
void AppendMlxtendCsvRule(std::string& out, const RuleTable& table, Row row, double size,
                          std::string& cell) {
  const RuleNumbers n = NumbersOf(table, row, size);
  // The row number fills pandas' unnamed index column, which is why the header begins with a
  // comma.
  out += std::to_string(row) + ',';
  for (const auto side : {table.Premise(row), table.Consequence(row)}) {
    // The cell is put together apart from out because the commas between its items belong to one
    // CSV field, which AppendCsvField has to see whole. The buffer comes from the caller, so its
    // capacity can serve the next rows too.
    cell = "frozenset({";
    AppendJoined(cell, table, side, ", ", rules::AppendPythonString);
    cell += "})";
    rules::AppendCsvField(out, cell);
    out += ',';
  }
  // This order must match the header line in WriteMlxtend.
  for (const double value : {n.coverage, n.consequence_support, n.support, n.conf, n.lift, n.lev}) {
    AppendShortest(out, value);
    out += ',';
  }
  AppendShortest(out, n.conv);
  out += '\n';
}

/// One record of pandas' to_json(orient="records") of mlxtend's table.
void AppendMlxtendJsonRule(std::string& out, const RuleTable& table, Row row, double size) {
  const RuleNumbers n = NumbersOf(table, row, size);
  // Row 0 must come first, since it alone goes without a leading comma; WriteMlxtend supplies the
  // brackets around the records.
  if (row > 0) out += ',';
  out += "{\"antecedents\":[";
  AppendJoined(out, table, table.Premise(row), ",", rules::AppendJsonString);
  out += "],\"consequents\":[";
  AppendJoined(out, table, table.Consequence(row), ",", rules::AppendJsonString);
  out += "]";
  const std::pair<const char*, double> fields[] = {{"antecedent support", n.coverage},
                                                   {"consequent support", n.consequence_support},
                                                   {"support", n.support},
                                                   {"confidence", n.conf},
                                                   {"lift", n.lift},
                                                   {"leverage", n.lev},
                                                   {"conviction", n.conv}};
  for (const auto& [name, value] : fields) {
    out += ",\"";
    out += name;
    out += "\":";
    // JSON has no notation for infinity, so the conviction of a rule without one in the table
    // becomes null here, where the CSV says inf.
    if (std::isfinite(value)) {
      AppendShortest(out, std::round(value * 1e10) / 1e10);  // pandas' double_precision=10
    } else {
      out += "null";
    }
  }
  out += '}';
}

void WriteMlxtend(const RuleTable& table, bool json, double size, const Sink& write) {
  std::string out = json ? "["
                         : ",antecedents,consequents,antecedent support,consequent support,"
                           "support,confidence,lift,leverage,conviction\n";
  std::string cell;
  for (Row row = 0; row < table.size(); ++row) {
    if (json) {
      AppendMlxtendJsonRule(out, table, row, size);
    } else {
      AppendMlxtendCsvRule(out, table, row, size, cell);
    }
    PassOn(out, write);
  }
  // The closing bracket has to be in the buffer before the final flush; a table without rows gives
  // [] or the header line alone.
  if (json) out += ']';
  PassOn(out, write, true);
}

}  // namespace

std::optional<RuleFileFormat> RuleFileFormatFromName(std::string_view name) {
  constexpr std::pair<std::string_view, RuleFileFormat> kNames[] = {
      {"miner", RuleFileFormat::Miner},
      {"spmf", RuleFileFormat::Spmf},
      {"arules", RuleFileFormat::Arules},
      {"mlxtend-csv", RuleFileFormat::MlxtendCsv},
      {"mlxtend-json", RuleFileFormat::MlxtendJson},
      {"spark", RuleFileFormat::Spark},
      {"efficient-apriori", RuleFileFormat::EfficientApriori},
      {"json", RuleFileFormat::Json},
  };
  for (const auto& [text, format] : kNames) {
    if (text == name) return format;
  }
  return std::nullopt;
}

void WriteRuleFile(const RuleLogOptions& options, RuleFileFormat format,
                   const std::function<void(std::string_view)>& write) {
  if (format == RuleFileFormat::Miner) return WriteMinerLog(options, write);
  const RuleTable table = ReadGeneratedRules(options);
  const std::vector<Row> rows = rules::AllRows(table);
  rules::RuleColumns columns;
  columns.dataset_size = options.instances;
  if (const auto tool = ToolFormatOf(format)) {
    return rules::WriteToolFile(table, rows, *tool, write, columns);
  }
  if (format == RuleFileFormat::Json) {
    return rules::WriteRules(table, rows, rules::Format::Json, write, columns);
  }
  // Only the two mlxtend formats get this far; a new enumerator without a branch above would come
  // out as mlxtend CSV.
  WriteMlxtend(table, format == RuleFileFormat::MlxtendJson, options.instances, write);
}

}  // namespace quorvel::bench
