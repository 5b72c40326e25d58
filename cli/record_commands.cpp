#include "record_commands.h"

#include <utility>
#include <variant>

#include "log_reader.h"
#include "rule_formats.h"
#include "rule_query.h"
#include "rule_table.h"
#include "rule_writers.h"

namespace quorvel::cli {

namespace {

void ReportBadLines(const std::vector<rules::BadLine>& bad_lines, LineWriter& errors) {
  for (const auto& bad : bad_lines) {
    errors.WriteLine("quorvel-cli: line " + std::to_string(bad.line) +
                     " is not a rule: " + bad.reason);
  }
}

void PrintRules(const rules::RuleTable& table, const RecordOptions& options, LineWriter& out) {
  std::vector<rules::Row> rows = rules::SelectRows(table, options.filter);
  if (options.sort) {
    rules::SortRows(table, rows, *options.sort, options.ascending, options.top.value_or(SIZE_MAX));
  } else if (options.top && *options.top < rows.size()) {
    rows.resize(*options.top);
  }
  rules::WriteRules(table, rows, options.format,
                    [&out](std::string_view text) { out.WriteText(text); });
}

void PrintItems(const rules::RuleTable& table, const RecordOptions& options, LineWriter& out) {
  auto counts = rules::CountItems(table, rules::AllRows(table), options.filter.side);
  if (options.top && *options.top < counts.size()) counts.resize(*options.top);
  rules::WriteItems(table, counts, options.format,
                    [&out](std::string_view text) { out.WriteText(text); });
}

/// What --info tells about a rule file.
void PrintInfo(const rules::RuleFile& file, LineWriter& out) {
  out.WriteLine("format: " + std::string(rules::InputFormatName(file.format)));
  out.WriteLine("rules: " + std::to_string(file.table.size()));
  std::string size = "dataset size: ";
  if (file.table.dataset_size) {
    size += std::to_string(*file.table.dataset_size) + " (" +
            std::string(rules::DatasetSizeOriginText(file.dataset_size_origin)) + ")";
  } else {
    size += "unknown";
  }
  out.WriteLine(size);
  out.WriteLine("lines not read: " + std::to_string(file.bad_lines.size()));
  for (const auto& bad : file.bad_lines) {
    out.WriteLine("  line " + std::to_string(bad.line) + ": " + bad.reason);
  }
}

}  // namespace

Outcome RunRecordCommand(const Options& options, std::string log, LineWriter& out,
                         LineWriter& errors) {
  const RecordOptions& records = options.records;
  std::string item_names;
  if (!records.item_names.empty()) item_names = ReadLog(records.item_names);
  auto read = rules::ReadRuleFile(log, {.dataset_size = records.dataset_size,
                                        .format = records.input_format,
                                        .item_names = item_names});
  std::string().swap(log);  // the records hold copies of what they need
  if (const auto* unknown = std::get_if<rules::UnknownFormat>(&read)) {
    return {1, unknown->Message()};
  }
  const rules::RuleFile& file = std::get<rules::RuleFile>(read);
  if (records.info) {
    PrintInfo(file, out);
    return {};
  }
  ReportBadLines(file.bad_lines, errors);
  errors.Flush();
  if (options.command == Command::Rules) {
    PrintRules(file.table, records, out);
  } else {
    PrintItems(file.table, records, out);
  }
  return {};
}

}  // namespace quorvel::cli
