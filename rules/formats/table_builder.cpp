#include "table_builder.h"

namespace quorvel::rules {

TableBuilder::TableBuilder(RuleTable& table, InputFormat format, std::size_t expected_rules)
    : table_(table) {
  table_.source = format;
  for (auto* column :
       {&table.rule_number, &table.line, &table.premise_count, &table.count, &table.lev_count}) {
    column->reserve(expected_rules);
  }
  for (auto& column : table.measures) column.reserve(expected_rules);
  for (auto* column :
       {&table.stated_support, &table.stated_coverage, &table.stated_consequence_support}) {
    column->reserve(expected_rules);
  }
  table.ranked_by.reserve(expected_rules);
  table.item_offset.reserve(2 * expected_rules + 1);
}

void TableBuilder::Add(const RuleFields& fields) {
  table_.items.insert(table_.items.end(), premise_.begin(), premise_.end());
  table_.item_offset.push_back(static_cast<std::uint32_t>(table_.items.size()));
  table_.items.insert(table_.items.end(), consequence_.begin(), consequence_.end());
  table_.item_offset.push_back(static_cast<std::uint32_t>(table_.items.size()));
  Discard();

  const std::size_t row = table_.rule_number.size();
  if (row == 0) table_.source = fields.source;
  if (fields.source != table_.source && table_.row_source.empty()) {
    table_.row_source.assign(row, static_cast<std::uint8_t>(table_.source));
  }
  if (!table_.row_source.empty()) {
    table_.row_source.push_back(static_cast<std::uint8_t>(fields.source));
  }
  table_.rule_number.push_back(fields.rule_number);
  table_.line.push_back(fields.line);
  table_.premise_count.push_back(fields.premise_count);
  table_.count.push_back(fields.count);
  for (std::size_t m = 0; m < kMeasureCount; ++m) table_.measures[m].push_back(fields.measures[m]);
  table_.lev_count.push_back(fields.lev_count);
  table_.ranked_by.push_back(fields.ranked_by);
  table_.stated_support.push_back(fields.support);
  table_.stated_coverage.push_back(fields.coverage);
  table_.stated_consequence_support.push_back(fields.consequence_support);
  any_support_ = any_support_ || !std::isnan(fields.support);
  any_coverage_ = any_coverage_ || !std::isnan(fields.coverage);
  any_consequence_support_ = any_consequence_support_ || !std::isnan(fields.consequence_support);
}

void TableBuilder::Finish() {
  const auto drop_unused = [](std::vector<double>& column, bool used) {
    if (!used) std::vector<double>().swap(column);
  };
  drop_unused(table_.stated_support, any_support_);
  drop_unused(table_.stated_coverage, any_coverage_);
  drop_unused(table_.stated_consequence_support, any_consequence_support_);
}

}  // namespace quorvel::rules
