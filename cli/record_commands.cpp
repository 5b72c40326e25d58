/*
 * Turns the text of a log into the output of the rules, pairs, groups and items commands, or into
 * the summary that --info asks for. RunRecordCommand parses the text into one rule table, offers
 * that table to CountInData, checks a known dataset size against the counts, and hands over to one
 * Print function. Pairs and groups first pass through SelectRules, which applies the query's
 * filters, while items are counted over the whole table. Messages about bad lines and conflicts go
 * to errors, which is flushed before records go to out. A failure comes back as an Outcome with a
 * code and a text.
 */
#include "record_commands.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "consequence_counts.h"
#include "data_counts.h"
#include "item_pairs.h"
#include "log_reader.h"
#include "premise_groups.h"
#include "rule_formats.h"
#include "rule_measures.h"
#include "rule_query.h"
#include "rule_table.h"
#include "rule_writers.h"
#include "tool_writers.h"

namespace quorvel::cli {

namespace {

// Bad lines do not end the command: the rules that were read go on to be printed, and PrintInfo
// gives the number of bad lines.
void ReportBadLines(const std::vector<rules::BadLine>& bad_lines, LineWriter& errors) {
  for (const auto& bad : bad_lines) {
    errors.WriteLine("quorvel-cli: line " + std::to_string(bad.line) +
                     " is not a rule: " + bad.reason);
  }
}

// Conflicts are only reported. The callers go on with the same measures, and the outcome stays a
// success.
void ReportConflicts(const rules::RuleMeasures& measures, LineWriter& errors) {
  for (const auto& conflict : measures.conflicts()) {
    errors.WriteLine("quorvel-cli: the log is inconsistent: " + rules::ConflictText(conflict));
  }
}

std::string SizeText(const rules::RuleMeasures& measures) {
  // Past this check the size has a value, so dereferencing it below is valid.
  if (!measures.dataset_size()) return "none";
  std::string text = std::to_string(*measures.dataset_size());
  switch (measures.dataset_size_from()) {
    case rules::SizeFrom::Given:
      return text + " (given)";
    case rules::SizeFrom::Instances:
      return text + " (the log's Instances line)";
    case rules::SizeFrom::Implied:
      return text + " (implied by " + std::to_string(measures.implied_by()) + " rules)";
    case rules::SizeFrom::File:
      return text + " (the file's dataset_size)";
    case rules::SizeFrom::Supports:
      return text + " (count / support)";
    // These origins get no note, so the bare number is returned: 1000 gives "1000" here, but "1000
    // (given)" for Given.
    case rules::SizeFrom::Data:
    case rules::SizeFrom::None:
      break;
  }
  return text;
}

void PrintInfo(const rules::RuleFile& file, const rules::RuleMeasures& measures,
               const DataSummaries& data, LineWriter& out) {
  out.WriteLine("format: " + std::string(rules::InputFormatName(file.format)));
  out.WriteLine("rules: " + std::to_string(file.table.size()));
  // With a data summary, the size printed is the one it holds, and the size in measures is not
  // consulted.
  if (data.data) {
    out.WriteLine("dataset size: " + std::to_string(data.data->dataset_size) +
                  " (data: " + data.data->name + ")");
  } else {
    out.WriteLine("dataset_size: " + SizeText(measures));
  }
  out.WriteLine("lines not read: " + std::to_string(file.bad_lines.size()));
  if (data.data) {
    out.WriteLine("rules whose stated counts differ from the data: " +
                  std::to_string(data.data->differing_rules));
    out.WriteLine("data lines skipped: " + std::to_string(data.data->skipped_lines));
  }
  if (data.holdout) {
    out.WriteLine("holdout dataset size: " + std::to_string(data.holdout->dataset_size) +
                  " (holdout: " + data.holdout->name + ")");
    out.WriteLine("holdout lines skipped: " + std::to_string(data.holdout->skipped_lines));
  }
}

/// The dataset size --info reports: the given one, else the file's, else the one the log
/// implies. Supports and coverages divide by it whether or not a measure is asked for.
std::optional<std::int64_t> ReportedDatasetSize(const rules::RuleTable& table) {
  if (table.dataset_size) return table.dataset_size;
  return rules::ImpliedDatasetSize(table, rules::StatedConsequenceCounts(table)).size;
}

Outcome PrintRules(const rules::RuleTable& table, const Options& options, LineWriter& out,
                   LineWriter& errors) {
  // A copy, because options is const and the dataset size is filled in below, before the query
  // runs.
  rules::RuleQuery query = options.query;
  const auto sink = [&out](std::string_view text) { out.WriteText(text); };
  rules::MeasurePlan plan = rules::PlanMeasures(query, options.measures);
  // Other tools' files hold supports and the measures of the counts; counted again, every
  // measure comes from the new counts.
  plan.measures =
      plan.measures || options.tool_format.has_value() || !table.data_consequence_count.empty();
  // The short way: without measures RunQuery needs only the table and a dataset size, and no
  // RuleMeasures is built.
  if (!plan.measures) {
    query.dataset_size = ReportedDatasetSize(table);
    rules::RuleColumns columns;
    columns.dataset_size = query.dataset_size;
    rules::WriteRules(table, rules::RunQuery(table, query), options.format, sink, columns);
    return {};
  }
  rules::RuleMeasures measures(table, query.adjust);
  ReportConflicts(measures, errors);
  if (!measures.dataset_size()) {
    errors.WriteLine(
        "quorvel-cli: the dataset size is unknown (no --dataset-size, no \"Instances:\" line, "
        "and the log implies none): the measures that need it have no value");
  }
  // Flushed before the first record is written, so that the warnings come ahead of the output they
  // concern.
  errors.Flush();
  // Must come before RunQuery and the writers, which read the same measures object.
  if (plan.adjusted) measures.ComputeAdjusted();
  query.dataset_size = measures.dataset_size();
  rules::RuleColumns columns{query.dataset_size, &measures, options.measures};
  const std::vector<rules::Row> rows = rules::RunQuery(table, query, &measures);
  if (!options.tool_format) {
    rules::WriteRules(table, rows, options.format, sink, columns);
    return {};
  }
  // Checked before anything is written, so a selection that the tool's format cannot hold leaves
  // out untouched and ends with code 1.
  if (auto problem = rules::ToolFileProblem(table, rows, *options.tool_format)) {
    return {1, std::move(*problem)};
  }
  rules::WriteToolFile(table, rows, *options.tool_format, sink, columns);
  return {};
}

void PrintItems(const rules::RuleTable& table, const Options& options, LineWriter& out) {
  const rules::RuleQuery& query = options.query;
  // Of the query only the side and top take part here; the rule filters are not applied, since
  // AllRows passes the whole table.
  auto counts = rules::CountItems(table, rules::AllRows(table), query.filter.side);
  // The comparison keeps resize from growing the list: with top 10 and 5 items all 5 stay, with
  // top 3 the first 3 stay.
  if (query.top && *query.top < counts.size()) counts.resize(*query.top);
  rules::WriteItems(table, counts, options.format,
                    [&out](std::string_view text) { out.WriteText(text); });
}

/// The rules that options' filters select, in table order, with the measures they needed.
struct Selection {
  // Empty when neither the query nor recounted data called for measures.
  std::optional<rules::RuleMeasures> measures;
  std::vector<rules::Row> rows;
  // Points into this object, so the result is valid only while the Selection lives; null when
  // there are no measures.
  const rules::RuleMeasures* Measures() const { return measures ? &*measures : nullptr; }
};

// Takes the same steps as PrintRules up to the query, but leaves the writing to the caller.
Selection SelectRules(const rules::RuleTable& table, const Options& options, LineWriter& errors) {
  rules::RuleQuery query = options.query;
  query.dataset_size = ReportedDatasetSize(table);
  query.top.reset();  // --top keeps records, not rules
  Selection selection;
  // The empty span says that no measure columns are wanted, so only the query itself can call for
  // measures here.
  const auto plan = rules::PlanMeasures(query, std::span<const rules::CountMeasure>{});
  // Counted again, conf, lift, lev and conv come from the new counts.
  if (plan.measures || !table.data_consequence_count.empty()) {
    selection.measures.emplace(table, query.adjust);
    ReportConflicts(*selection.measures, errors);
    errors.Flush();
    if (plan.adjusted) selection.measures->ComputeAdjusted();
    // Replaces the size set above, so that the query and the measures work with the same one.
    query.dataset_size = selection.measures->dataset_size();
  }
  selection.rows = rules::RunQuery(table, query, selection.Measures());
  return selection;
}

void PrintPairs(const rules::RuleTable& table, const Options& options, LineWriter& out,
                LineWriter& errors) {
  const Selection selection = SelectRules(table, options, errors);
  auto pairs = rules::CountItemPairs(table, selection.rows, selection.Measures());
  // The cut comes after counting, so top limits the pairs shown while their counts still cover
  // every selected rule.
  if (options.query.top && *options.query.top < pairs.size()) pairs.resize(*options.query.top);
  rules::WritePairs(table, pairs, options.format,
                    [&out](std::string_view text) { out.WriteText(text); });
}

void PrintGroups(const rules::RuleTable& table, const Options& options, LineWriter& out,
                 LineWriter& errors) {
  const Selection selection = SelectRules(table, options, errors);
  const auto groups =
      rules::GroupPremises(table, selection.rows, options.grouping, selection.Measures());
  rules::WriteGroups(table, groups, options.format,
                     [&out](std::string_view text) { out.WriteText(text); });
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
  // Swapping with an empty temporary frees the log's storage at once, whereas clear() may keep the
  // capacity. Nothing below may read log.
  std::string().swap(log);  // the records hold copies of what they need
  // Returning here leaves the RuleFile alternative for the std::get below.
  if (const auto* unknown = std::get_if<rules::UnknownFormat>(&read)) {
    return {1, unknown->Message()};
  }
  rules::RuleFile& file = std::get<rules::RuleFile>(read);
  ReportBadLines(file.bad_lines, errors);
  errors.Flush();
  DataSummaries data;
  // Runs before the size check and the printing, since both depend on the table's counts. A
  // failure ends the command with its own outcome.
  if (auto failure = CountInData(file.table, options, errors, data)) return std::move(*failure);
  // Items print no supports and --info should still describe such a log, so neither is held to the
  // size check.
  const bool selects = options.command == Command::Rules || options.command == Command::Pairs ||
                       options.command == Command::Groups;
  if (selects && !options.info && file.table.dataset_size) {
    // With a dataset size below a rule's count, supports would pass 1.
    if (const auto above = rules::FindCountAboveSize(file.table, *file.table.dataset_size)) {
      return {2, "the dataset size " + std::to_string(*file.table.dataset_size) +
                     " is smaller than the " + (above->premise ? "premise count " : "count ") +
                     std::to_string(above->count) + " of rule " +
                     std::to_string(file.table.rule_number[above->row])};
    }
  }
  if (options.command == Command::Rules && options.info) {
    PrintInfo(file, rules::RuleMeasures(file.table, options.query.adjust), data, out);
  } else if (options.command == Command::Rules) {
    // The only branch with an outcome of its own, because a tool file can be refused; the others
    // fall through to the empty outcome.
    return PrintRules(file.table, options, out, errors);
  } else if (options.command == Command::Pairs) {
    PrintPairs(file.table, options, out, errors);
  } else if (options.command == Command::Groups) {
    PrintGroups(file.table, options, out, errors);
  } else {
    PrintItems(file.table, options, out);
  }
  return {};
}

}  // namespace quorvel::cli
