#include "record_commands.h"

#include <utility>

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

}  // namespace

Outcome RunRecordCommand(const Options& options, std::string log, LineWriter& out,
                         LineWriter& errors) {
  rules::ParsedLog parsed =
      rules::ParseRuleLog(log, {.dataset_size = options.records.dataset_size});
  std::string().swap(log);  // the records hold copies of what they need
  ReportBadLines(parsed.bad_lines, errors);
  errors.Flush();
  if (options.command == Command::Rules) {
    PrintRules(parsed.table, options.records, out);
  } else {
    PrintItems(parsed.table, options.records, out);
  }
  return {};
}

}  // namespace quorvel::cli
