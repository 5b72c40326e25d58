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

void PrintRules(const rules::RuleTable& table, const Options& options, LineWriter& out) {
  // The query divides by the dataset size the log was read with: the given one, else the log's.
  rules::RuleQuery query = options.query;
  query.dataset_size = table.dataset_size;
  const std::vector<rules::Row> rows = rules::RunQuery(table, query);
  rules::WriteRules(
      table, rows, options.format, [&out](std::string_view text) { out.WriteText(text); },
      query.dataset_size);
}

void PrintItems(const rules::RuleTable& table, const Options& options, LineWriter& out) {
  const rules::RuleQuery& query = options.query;
  auto counts = rules::CountItems(table, rules::AllRows(table), query.filter.side);
  if (query.top && *query.top < counts.size()) counts.resize(*query.top);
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
  std::string item_names;
  if (!options.item_names.empty()) item_names = ReadLog(options.item_names);
  rules::ReadOptions read_options;
  read_options.dataset_size = options.query.dataset_size;
  read_options.format = options.input_format;
  read_options.item_names = item_names;
  auto read = rules::ReadRuleFile(log, read_options);
  std::string().swap(log);  // the records hold copies of what they need
  if (const auto* unknown = std::get_if<rules::UnknownFormat>(&read)) {
    return {1, unknown->Message()};
  }
  const rules::RuleFile& file = std::get<rules::RuleFile>(read);
  if (options.info) {
    PrintInfo(file, out);
    return {};
  }
  ReportBadLines(file.bad_lines, errors);
  errors.Flush();
  if (options.command == Command::Rules) {
    PrintRules(file.table, options, out);
  } else {
    PrintItems(file.table, options, out);
  }
  return {};
}

}  // namespace quorvel::cli
