/*
 * Counts the rules of a table in the data they are said to come from: the text is read into
 * transactions, the rules' item sets are found, and both go to CountRules. The file also copies a
 * rule table column by column and words the error for data that shares no item with the rules.
 */
#include "data_recount.h"

namespace quorvel::rules {

DataCounts CountRulesInData(const RuleTable& table, std::string_view text,
                            const DataReadOptions& options) {
  std::optional<RuleItemSets> sets;
  return CountRulesInData(table, sets, text, options);
}

// The caller keeps sets between calls: an empty one is filled here and a filled one is used as it
// is, so it must have been built from this same table.
DataCounts CountRulesInData(const RuleTable& table, std::optional<RuleItemSets>& sets,
                            std::string_view text, const DataReadOptions& options) {
  DataFile data = ReadDataFile(text, options);
  DataCounts result;
  result.skipped = std::move(data.skipped);
  if (!sets) sets = FindRuleItemSets(table);
  // DataItemName translates the rules' quoted item names into the bare names the data uses;
  // without it, quoted items would not match.
  result.counts = CountRules(table, *sets, data.transactions, DataItemName);
  // A table without items finds none in any data, so it is not reported as unrelated.
  result.unrelated = result.counts.items_found == 0 && table.ItemCount() > 0;
  return result;
}

// Every column is named by hand, so a field added to RuleTable must be added here too or copies
// will lack it.
RuleTable CopyOf(const RuleTable& table) {
  RuleTable copy;
  // Interned in id order, the items keep their ids.
  for (ItemId id = 0; id < table.ItemCount(); ++id) copy.Intern(table.ItemName(id));
  copy.dataset_size = table.dataset_size;
  copy.dataset_size_from = table.dataset_size_from;
  copy.rule_number = table.rule_number;
  copy.line = table.line;
  copy.read_line = table.read_line;
  copy.premise_count = table.premise_count;
  copy.count = table.count;
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    copy.measures[m] = table.measures[m];
    copy.decimals[m] = table.decimals[m];
  }
  copy.lev_count = table.lev_count;
  copy.ranked_by = table.ranked_by;
  copy.item_offset = table.item_offset;
  copy.items = table.items;
  copy.source = table.source;
  copy.row_source = table.row_source;
  copy.stated_support = table.stated_support;
  copy.stated_coverage = table.stated_coverage;
  copy.stated_consequence_support = table.stated_consequence_support;
  copy.data_consequence_count = table.data_consequence_count;
  copy.holdout = table.holdout;
  return copy;
}

std::string UnrelatedDataMessage(std::string_view source) {
  return "no item of the rules occurs in " + std::string(source) +
         ": the data is not the one the rules came from";
}

}  // namespace quorvel::rules
