/*
 * Appends rules to a column-wise RuleTable. A reader first hands over a rule's items, which wait
 * in the builder, then calls Add to write them and the figures as one row, or Discard to drop
 * them. Dense columns get an entry per row; sparse ones stay empty until some rule has a value, so
 * their users must test for empty first.
 */
#include "table_builder.h"

#include <algorithm>
#include <type_traits>

#include "huge_pages.h"

namespace quorvel::rules {

TableBuilder::TableBuilder(RuleTable& table, InputFormat format, std::size_t expected_rules,
                           std::size_t text_size)
    : table_(table), expected_rules_(expected_rules) {
  table_.source = format;
  for (auto* column : {&table.rule_number, &table.line, &table.premise_count, &table.count}) {
    ReserveLarge(*column, expected_rules);
  }
  for (const Measure m : {Measure::Conf, Measure::Lift}) {
    ReserveLarge(table.measures[static_cast<std::size_t>(m)], expected_rules);
  }
  for (auto& column : table.decimals) ReserveLarge(column, expected_rules);
  ReserveLarge(table.ranked_by, expected_rules);
  // Each rule has two end offsets, premise and consequence, plus one for the start of the first.
  ReserveLarge(table.item_offset, 2 * expected_rules + 1);
  ReserveLarge(table.items, text_size / 2);
}

// Must be called for every row in order, with row the number of rows already added. If row 3
// brings the first value, three absent entries go in before it.
template <typename Value>
void TableBuilder::AddSparse(std::vector<Value>& column, Value value, Value absent,
                             std::size_t row) {
  if (column.empty()) {
    // NaN equals nothing, itself included, so the comparison with absent misses it and value !=
    // value has to catch it.
    if (value == absent || (std::is_floating_point_v<Value> && value != value)) return;
    ReserveLarge(column, std::max(expected_rules_, row + 1));
    column.assign(row, absent);
  }
  column.push_back(value);
}

void TableBuilder::Add(const RuleFields& fields) {
  table_.items.insert(table_.items.end(), premise_.begin(), premise_.end());
  table_.item_offset.push_back(static_cast<std::uint32_t>(table_.items.size()));
  table_.items.insert(table_.items.end(), consequence_.begin(), consequence_.end());
  table_.item_offset.push_back(static_cast<std::uint32_t>(table_.items.size()));
  Discard();

  // Taken before rule_number grows below, so it is this rule's index.
  const std::size_t row = table_.rule_number.size();
  if (row == 0) table_.source = fields.source;
  // Sources are kept per row only once two differ; the earlier rows are then filled with the
  // table's own.
  if (fields.source != table_.source && table_.row_source.empty()) {
    table_.row_source.assign(row, static_cast<std::uint8_t>(table_.source));
  }
  if (!table_.row_source.empty()) {
    table_.row_source.push_back(static_cast<std::uint8_t>(fields.source));
  }
  table_.rule_number.push_back(fields.rule_number);
  table_.line.push_back(fields.line);
  // Zero stands for a rule read from its own line.
  const std::int64_t read_line = fields.read_line != 0 ? fields.read_line : fields.line;
  if (read_line != fields.line || !table_.read_line.empty()) {
    // The first rule read from elsewhere than its line: the rules before it were not.
    if (table_.read_line.empty())
      table_.read_line.assign(table_.line.begin(), table_.line.end() - 1);
    table_.read_line.push_back(read_line);
  }
  table_.premise_count.push_back(fields.premise_count);
  table_.count.push_back(fields.count);
  for (const Measure m : {Measure::Conf, Measure::Lift}) {
    table_.measures[static_cast<std::size_t>(m)].push_back(
        fields.measures[static_cast<std::size_t>(m)]);
  }
  for (const Measure m : {Measure::Lev, Measure::Conv}) {
    AddSparse(table_.measures[static_cast<std::size_t>(m)],
              fields.measures[static_cast<std::size_t>(m)], double{NAN}, row);
  }
  AddSparse(table_.lev_count, fields.lev_count, RuleTable::kAbsentCount, row);
  // The printed digits of a measure bound the miner's counts; other tools' values do not.
  for (auto& column : table_.decimals) column.push_back(RuleTable::kUnknownDecimals);
  table_.ranked_by.push_back(fields.ranked_by);
  AddSparse(table_.stated_support, fields.support, double{NAN}, row);
  AddSparse(table_.stated_coverage, fields.coverage, double{NAN}, row);
  AddSparse(table_.stated_consequence_support, fields.consequence_support, double{NAN}, row);
}

}  // namespace quorvel::rules
