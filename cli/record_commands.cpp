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

}  // namespace

Outcome RunRecordCommand(const Options& options, std::string log, LineWriter& out,
                         LineWriter& errors) {
  rules::ParsedLog parsed = rules::ParseRuleLog(log, {.dataset_size = options.query.dataset_size});
  std::string().swap(log);  // the records hold copies of what they need
  ReportBadLines(parsed.bad_lines, errors);
  errors.Flush();
  if (options.command == Command::Rules) {
    PrintRules(parsed.table, options, out);
  } else {
    PrintItems(parsed.table, options, out);
  }
  return {};
}

}  // namespace quorvel::cli
