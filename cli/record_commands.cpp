#include "record_commands.h"

#include <algorithm>
#include <utility>

#include "consequence_counts.h"
#include "rule_measures.h"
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

/// True when the command reads measures of the counts: then conf, lift and lev are computed
/// from the counts and the dataset size may be one that the log implies.
bool NeedsMeasures(const Options& options) {
  return !options.measures.empty() || options.query.NeedsMeasures() || options.info;
}

void ReportConflicts(const rules::RuleMeasures& measures, LineWriter& errors) {
  for (const auto& conflict : measures.conflicts()) {
    errors.WriteLine("quorvel-cli: the log is inconsistent: " + rules::ConflictText(conflict));
  }
}

std::string SizeText(const rules::RuleMeasures& measures) {
  if (!measures.dataset_size()) return "none";
  std::string text = std::to_string(*measures.dataset_size());
  switch (measures.dataset_size_from()) {
    case rules::SizeFrom::Given:
      return text + " (given)";
    case rules::SizeFrom::Instances:
      return text + " (the log's Instances line)";
    case rules::SizeFrom::Implied:
      return text + " (implied by " + std::to_string(measures.implied_by()) + " rules)";
    case rules::SizeFrom::None:
      break;
  }
  return text;
}

void PrintInfo(const rules::ParsedLog& parsed, const rules::RuleMeasures& measures,
               LineWriter& out) {
  out.WriteLine("rules: " + std::to_string(parsed.table.size()));
  out.WriteLine("dataset_size: " + SizeText(measures));
  out.WriteLine("lines not read: " + std::to_string(parsed.bad_lines.size()));
}

void PrintRules(const rules::RuleTable& table, const Options& options, LineWriter& out,
                LineWriter& errors) {
  // The query divides by the dataset size the log was read with: the given one, else the log's.
  rules::RuleQuery query = options.query;
  query.dataset_size = table.dataset_size;
  const auto sink = [&out](std::string_view text) { out.WriteText(text); };
  if (!NeedsMeasures(options)) {
    rules::RuleColumns columns;
    columns.dataset_size = query.dataset_size;
    rules::WriteRules(table, rules::RunQuery(table, query), options.format, sink, columns);
    return;
  }
  rules::RuleMeasures measures(table, query.adjust);
  ReportConflicts(measures, errors);
  errors.Flush();
  const auto listed = [&](rules::CountMeasure measure) {
    return std::find(options.measures.begin(), options.measures.end(), measure) !=
           options.measures.end();
  };
  const bool adjusted = query.NeedsAdjusted() || listed(rules::CountMeasure::FisherP) ||
                        listed(rules::CountMeasure::FisherPAdjusted);
  if (adjusted) measures.ComputeAdjusted();
  query.dataset_size = measures.dataset_size();
  rules::RuleColumns columns{query.dataset_size, &measures, options.measures};
  rules::WriteRules(table, rules::RunQuery(table, query, &measures), options.format, sink, columns);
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
  if (options.command == Command::Rules && options.info) {
    PrintInfo(parsed, rules::RuleMeasures(parsed.table, options.query.adjust), out);
  } else if (options.command == Command::Rules) {
    PrintRules(parsed.table, options, out, errors);
  } else {
    PrintItems(parsed.table, options, out);
  }
  return {};
}

}  // namespace quorvel::cli
