#include "diff_command.h"

#include <string>
#include <utility>

#include "diff.h"
#include "diff_writers.h"
#include "log_reader.h"
#include "rule_table.h"

namespace quorvel::cli {

namespace {

std::string NameOf(const std::string& path) {
  return path == "-" ? "standard input" : path;
}

/// The rules of one file; its text is freed before the next file is read.
rules::RuleTable ReadRules(const std::string& path, std::optional<std::int64_t> dataset_size,
                           LineWriter& errors) {
  rules::ParsedLog parsed = rules::ParseRuleLog(ReadLog(path), {.dataset_size = dataset_size});
  for (const auto& bad : parsed.bad_lines) {
    errors.WriteLine("quorvel-cli: " + NameOf(path) + ": line " + std::to_string(bad.line) +
                     " is not a rule: " + bad.reason);
  }
  return std::move(parsed.table);
}

void ReportDuplicates(const std::string& path, const std::vector<rules::DuplicateRule>& duplicates,
                      LineWriter& errors) {
  for (const auto& duplicate : duplicates) {
    errors.WriteLine("quorvel-cli: " + NameOf(path) + ": line " + std::to_string(duplicate.line) +
                     " repeats the rule of line " + std::to_string(duplicate.first_line) +
                     "; the first one counts");
  }
}

}  // namespace

Outcome RunDiffCommand(const DiffOptions& options, LineWriter& out, LineWriter& errors) {
  rules::RuleTable old_table;
  rules::RuleTable new_table;
  try {
    old_table = ReadRules(options.old_log, options.old_dataset_size, errors);
    new_table = ReadRules(options.new_log, options.new_dataset_size, errors);
  } catch (const LogReadError& error) {
    return {1, error.what()};
  }
  const rules::RuleDiff diff = rules::DiffRules(old_table, new_table, options.adjust);
  ReportDuplicates(options.old_log, diff.old_duplicates, errors);
  ReportDuplicates(options.new_log, diff.new_duplicates, errors);

  const rules::DiffTables tables{old_table, new_table};
  std::vector<std::size_t> records = rules::SelectRecords(tables, diff, options.filter);
  if (options.sort) {
    rules::SortRecords(tables, diff, records, *options.sort, options.ascending,
                       options.top.value_or(SIZE_MAX));
  } else if (options.top && *options.top < records.size()) {
    records.resize(*options.top);
  }
  const std::string summary = rules::DiffSummaryText(diff.summary);
  if (options.format == rules::Format::Text) {
    out.WriteLine("# " + summary);
  } else {
    errors.WriteLine(summary);
  }
  errors.Flush();
  rules::WriteDiff(tables, diff, records, options.format,
                   [&out](std::string_view text) { out.WriteText(text); });
  return {};
}

}  // namespace quorvel::cli
