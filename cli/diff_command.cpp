/*
 * Compares two rule files and writes the chosen differences. RunDiffCommand has ReadBoth load the
 * two tables concurrently, passes them to DiffRules, then lets RunDiffQuery choose the records
 * that WriteDiff prints. Reports go to errors in two rounds, because bad lines are known after
 * reading but repeated rules only after the comparison. Neither kind changes the exit code, while
 * a LogReadError ends the run with code 1.
 */
#include "diff_command.h"

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "diff.h"
#include "diff_writers.h"
#include "log_reader.h"
#include "rule_formats.h"
#include "rule_table.h"

namespace quorvel::cli {

namespace {

std::string NameOf(const std::string& path) {
  return path == "-" ? "standard input" : path;
}

/// The rules of one file in any format the rule readers know (the two files may differ); the
/// file's text is freed once they are read.
rules::RuleFile ReadRules(const std::string& path, std::optional<std::int64_t> dataset_size) {
  rules::ReadOptions options;
  options.dataset_size = dataset_size;
  auto read = rules::ReadRuleFile(ReadLog(path), options);
  // An unrecognised format is thrown as LogReadError so that it takes the same exit in
  // RunDiffCommand as an unreadable file.
  if (auto* unknown = std::get_if<rules::UnknownFormat>(&read)) {
    throw LogReadError(NameOf(path) + ": " + unknown->Message());
  }
  return std::move(std::get<rules::RuleFile>(read));
}

void ReportBadLines(const std::string& path, const std::vector<rules::BadLine>& bad_lines,
                    LineWriter& errors) {
  for (const auto& bad : bad_lines) {
    errors.WriteLine("quorvel-cli: " + NameOf(path) + ": line " + std::to_string(bad.line) +
                     " is not a rule: " + bad.reason);
  }
}

struct BothLogs {
  rules::RuleFile old_log;
  rules::RuleFile new_log;
};

/// The two files are read side by side: each is read and parsed on a thread of its own.
BothLogs ReadBoth(const DiffOptions& options) {
  // The path goes by reference, which holds because options outlives the task: the future from
  // std::async waits for it when destroyed, even if reading the new file throws.
  auto reading_old = std::async(std::launch::async, ReadRules, std::cref(options.old_log),
                                options.old_dataset_size);
  rules::RuleFile new_log = ReadRules(options.new_log, options.new_dataset_size);
  // get() rethrows here whatever reading the old file threw. When both files fail, the new one's
  // error has left this function first and is the one reported.
  return {reading_old.get(), std::move(new_log)};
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
  // Declared outside the try block because the references taken below point into it until the
  // records are written.
  std::optional<BothLogs> logs;
  try {
    logs.emplace(ReadBoth(options));
  } catch (const LogReadError& error) {
    return {1, error.what()};
  }
  const rules::RuleFile& old_log = logs->old_log;
  const rules::RuleFile& new_log = logs->new_log;
  ReportBadLines(options.old_log, old_log.bad_lines, errors);
  ReportBadLines(options.new_log, new_log.bad_lines, errors);
  const rules::RuleTable& old_table = old_log.table;
  const rules::RuleTable& new_table = new_log.table;
  const rules::RuleDiff diff = rules::DiffRules(old_table, new_table, options.adjust);
  ReportDuplicates(options.old_log, diff.old_duplicates, errors);
  ReportDuplicates(options.new_log, diff.new_duplicates, errors);

  const rules::DiffTables tables{old_table, new_table};
  const std::vector<std::size_t> records = rules::RunDiffQuery(tables, diff, options.query);
  const std::string summary = rules::DiffSummaryText(diff.summary);
  if (options.format == rules::Format::Text) {
    out.WriteLine("# " + summary);
  } else {
    errors.WriteLine(summary);
  }
  // Pushes the reports out before WriteDiff starts; otherwise they could wait in errors until it
  // is destroyed.
  errors.Flush();
  rules::WriteDiff(tables, diff, records, options.format,
                   [&out](std::string_view text) { out.WriteText(text); });
  return {};
}

}  // namespace quorvel::cli
