/*
 * Flattens each chosen record of a rule diff into a row of values and has WriteRecords print the
 * rows in the requested format. AddDiffValues supplies the values and DiffLayout the field names;
 * they are matched by position alone, so a new field must go into both at the same place. The
 * callback in WriteDiff runs on two threads at once, so it only reads.
 */
#include "diff_writers.h"

namespace quorvel::rules {

namespace {

bool IsCount(Quantity quantity) {
  return quantity == Quantity::Count || quantity == Quantity::PremiseCount;
}

/// Counts print as integers; any number that is infinite prints "inf" / "-inf", as the
/// rules' measures do.
Value Numeric(std::optional<double> value, bool integer) {
  // An absent value skips the cast and stays absent. The cast drops any fraction and keeps the
  // sign: a delta of -3.0 prints as -3.
  if (value && integer) return Value::Integer(static_cast<std::int64_t>(*value));
  return Value::Number(value, true);
}

void AddDiffValues(const DiffTables& tables, const DiffRecord& record, Record& values) {
  values.Add(Value::Text(DiffStatusName(record.status)));
  const auto rule_number = [](const RuleTable& table, Row row) {
    return row == kNoRow ? Value{} : Value::Integer(table.rule_number[row]);
  };
  values.Add(rule_number(tables.old_table, record.old_row));
  values.Add(rule_number(tables.new_table, record.new_row));
  // Table and row must come from the same side of the diff, since the table names the item ids.
  // Value::Items keeps pointers only, so the table has to outlive the record.
  const RuleTable& table = tables.TableOf(record);
  const Row row = tables.RowOf(record);
  values.Add(Value::Items(table, table.Premise(row)));
  values.Add(Value::Items(table, table.Consequence(row)));
  const auto all = AllValuesOf(tables, record);
  for (std::size_t q = 0; q < kQuantityCount; ++q) {
    const bool integer = IsCount(static_cast<Quantity>(q));
    values.Add(Numeric(all[q].old_value, integer));
    values.Add(Numeric(all[q].new_value, integer));
    values.Add(Numeric(all[q].delta, integer));
  }
  values.Add(Numeric(DiffValue(tables, record, DiffField::ChangeP), false));
  values.Add(Numeric(DiffValue(tables, record, DiffField::ChangePAdjusted), false));
}

/// The diff's fields; in the text table status first, then the fields some record has.
const RecordLayout& DiffLayout() {
  static const RecordLayout layout = [] {
    RecordLayout fields{{"status", TextRole::Label},
                        {"old_rule"},
                        {"new_rule"},
                        {"premise", TextRole::Premise},
                        {"consequence", TextRole::Consequence}};
    // Field 5 + 3 * q + part: q = 1 with part = 2 is field 10, which AddDiffValues fills with that
    // quantity's delta.
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
      for (std::size_t part = 0; part < 3; ++part) {
        fields.push_back(
            {DiffFieldName(QuantityField(static_cast<Quantity>(q), static_cast<DiffPart>(part)))});
      }
    }
    fields.push_back({DiffFieldName(DiffField::ChangeP)});
    fields.push_back({DiffFieldName(DiffField::ChangePAdjusted)});
    return fields;
  }();
  return layout;
}

}  // namespace

const std::vector<std::string_view>& DiffRecordFieldNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> list;
    for (const FieldSpec& field : DiffLayout()) list.push_back(field.name);
    return list;
  }();
  return names;
}

void WriteDiff(const DiffTables& tables, const RuleDiff& diff,
               const std::vector<std::size_t>& records, Format format, const Sink& sink) {
  WriteRecords(
      DiffLayout(), records.size(),
      [&](std::size_t i, Record& values) {
        AddDiffValues(tables, diff.records[records[i]], values);
      },
      format, sink);
}

}  // namespace quorvel::rules
