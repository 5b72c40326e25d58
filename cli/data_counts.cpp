#include "data_counts.h"

#include <filesystem>
#include <utility>

#include "data_readers.h"
#include "log_reader.h"
#include "recount.h"

namespace quorvel::cli {

namespace {

/// The transactions of path, or why there are none.
std::variant<rules::DataFile, Outcome> ReadData(const std::string& path, const Options& options) {
  try {
    const std::string text = ReadLog(path);
    return rules::ReadDataFile(text, options.data_read);
  } catch (const rules::DataFormatError& error) {
    return Outcome{1, path + ": " + error.what()};
  } catch (const LogReadError& error) {
    return Outcome{1, error.what()};
  }
}

/// The counts of table's rules in the data of path, with what the reading reported. The rules'
/// item sets are found on the first file read and kept in sets for the next.
std::variant<rules::RuleCounts, Outcome> CountIn(const rules::RuleTable& table,
                                                 std::optional<rules::RuleItemSets>& sets,
                                                 const std::string& path, const Options& options,
                                                 LineWriter& errors, DataSummary& summary) {
  auto read = ReadData(path, options);
  if (auto* failure = std::get_if<Outcome>(&read)) return std::move(*failure);
  rules::DataFile data = std::get<rules::DataFile>(std::move(read));
  summary.name = std::filesystem::path(path).filename().string();
  summary.skipped_lines = data.skipped.size();
  for (const auto& skipped : data.skipped) {
    errors.WriteLine("quorvel-cli: " + path + " line " + std::to_string(skipped.line) +
                     " skipped: " + skipped.reason);
  }
  if (!sets) sets = rules::FindRuleItemSets(table);
  rules::RuleCounts counts =
      rules::CountRules(table, *sets, data.transactions, rules::DataItemName);
  summary.dataset_size = counts.dataset_size;
  if (counts.items_found == 0 && table.ItemCount() > 0) {
    return Outcome{1, "no item of the rules occurs in " + path +
                          ": the data is not the one the rules came from"};
  }
  for (const auto& missing : counts.missing) {
    errors.WriteLine("quorvel-cli: the item " + missing.name + " of " +
                     std::to_string(missing.rules) + (missing.rules == 1 ? " rule" : " rules") +
                     " occurs in no transaction of " + path + "; its item sets count 0");
  }
  return counts;
}

}  // namespace

std::optional<Outcome> CountInData(rules::RuleTable& table, const Options& options,
                                   LineWriter& errors, DataSummaries& summaries) {
  // The data's counts replace only counts, never items: the holdout counts the same sets.
  std::optional<rules::RuleItemSets> sets;
  if (!options.data.empty()) {
    DataSummary summary;
    auto counted = CountIn(table, sets, options.data, options, errors, summary);
    if (auto* failure = std::get_if<Outcome>(&counted)) return std::move(*failure);
    auto& counts = std::get<rules::RuleCounts>(counted);
    summary.differing_rules = rules::RulesDifferingFrom(table, counts);
    rules::ReplaceCounts(table, std::move(counts));
    summaries.data = std::move(summary);
  }
  if (!options.holdout.empty()) {
    DataSummary summary;
    auto counted = CountIn(table, sets, options.holdout, options, errors, summary);
    if (auto* failure = std::get_if<Outcome>(&counted)) return std::move(*failure);
    rules::SetHoldout(table, std::get<rules::RuleCounts>(counted), options.query.adjust);
    summaries.holdout = std::move(summary);
  }
  errors.Flush();
  return std::nullopt;
}

}  // namespace quorvel::cli
