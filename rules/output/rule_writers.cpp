/*
 * Turns rules, item counts, item pairs and grouped-matrix cells into records and hands them to
 * WriteRecords, which gets a layout, a record count, a callback, the format and the sink. The
 * layout names the fields and says how the text table treats them, while the callback adds the
 * values of record i. Nothing but position ties a value to its name, so a layout and its callback
 * must agree in number and order. The rule layout is built per call, as its columns depend on the
 * measures asked for and on held-out data; the others are fixed statics. Stream overloads wrap the
 * stream in a sink and forward.
 */
#include "rule_writers.h"

#include <cmath>

#include "consequence_counts.h"

namespace quorvel::rules {

namespace {

/// The field of an added measure: nx1 is a count, where it came from a text.
Value AddedValue(const RuleMeasures& measures, Row row, CountMeasure added) {
  switch (added) {
    case CountMeasure::ConsequenceCount:
      return Value::Count(measures.CountsOf(row).nx1);
    case CountMeasure::ConsequenceCountFrom: {
      const CountFrom from = measures.ConsequenceCountFrom(row);
      // None gives an empty field rather than a text, so the record keeps its number of fields.
      return from == CountFrom::None ? Value{} : Value::Text(CountFromName(from));
    }
    default:
      return Value::Measured(measures.Value(row, added));
  }
}

/// The consequent's support as the file states it, else nx1 / N where the measures know nx1,
/// else worked back from conf / lift.
std::optional<double> ConsequenceSupportOf(const RuleTable& table, Row row,
                                           const RuleColumns& columns) {
  // The vector is empty when the table has no stated supports, so that is tested before indexing;
  // NaN marks a single row without one.
  const bool stated = !table.stated_consequence_support.empty() &&
                      !std::isnan(table.stated_consequence_support[row]);
  // N must be present and above 0, since it is the divisor below. A stated value skips this branch
  // even when the counts could give one.
  if (!stated && columns.measures && columns.dataset_size && *columns.dataset_size > 0) {
    if (const auto nx1 = columns.measures->CountsOf(row).nx1) {
      // Both sides are cast because integer division would cut the share to 0: nx1 = 30 and N =
      // 120 give 0.25.
      return static_cast<double>(*nx1) / static_cast<double>(*columns.dataset_size);
    }
  }
  return table.ConsequenceSupport(row);
}

/// The fields of one rule, in output order.
void AddRuleValues(const RuleTable& table, Row row, const RuleColumns& columns, Record& record) {
  const auto lev_count = table.LevCount(row);
  const auto ranked = table.RankedBy(row);
  const RuleMeasures* measures = columns.measures;
  // Without measures the number comes from the table itself. With them the cast picks the
  // CountMeasure of the same numeric value, so conf, lift, lev and conv must keep equal values in
  // both enums.
  const auto measure = [&](Measure m) {
    if (!measures) return Value::Number(table.MeasureOf(row, m));
    return Value::Measured(measures->Value(row, static_cast<CountMeasure>(m)));
  };
  // The order here must match RuleFieldNames. A value that is missing still takes its place as an
  // empty field, as ranked_by does when the rule has none.
  for (const Value& value :
       {Value::Integer(table.rule_number[row]), Value::Integer(table.line[row]),
        Value::Items(table, table.Premise(row)), Value::Items(table, table.Consequence(row)),
        Value::Count(table.PremiseCount(row)), Value::Count(table.Count(row)),
        measure(Measure::Conf), measure(Measure::Lift), measure(Measure::Lev),
        Value::Count(lev_count), measure(Measure::Conv),
        ranked ? Value::Text(MeasureName(*ranked)) : Value{},
        Value::Number(table.Support(row, columns.dataset_size)),
        Value::Number(table.Coverage(row, columns.dataset_size)),
        Value::Number(ConsequenceSupportOf(table, row, columns)),
        // Where the rule came from and N, so that an export tells all a spreadsheet needs.
        Value::Text(InputFormatName(table.SourceOf(row))), Value::Count(columns.dataset_size)}) {
    record.Add(value);
  }
  // The added measures come after dataset_size, and are ignored when measures is null. RuleLayout
  // makes the same test, so names and values stay paired.
  if (measures) {
    for (const CountMeasure added : columns.added) record.Add(AddedValue(*measures, row, added));
  }
  if (!table.holdout) return;
  for (const Key key : HoldoutKeys()) {
    const auto value = KeyValue(table, row, key, std::nullopt);
    const bool count = key == Key::HoldoutPremiseCount || key == Key::HoldoutCount ||
                       key == Key::HoldoutConsequenceCount || key == Key::HoldoutDatasetSize;
    if (count) {
      record.Add(Value::Integer(static_cast<std::int64_t>(*value)));
    } else {
      // An absent value still adds a field, otherwise the held-out values after it would move one
      // column to the left.
      record.Add(value ? Value::Measured(*value) : Value{});
    }
  }
}

/// The rule fields, then the measures asked for and the fields of held-out data; in the text table
/// rule, premise_count and count always, and not line, source and dataset_size.
RecordLayout RuleLayout(const RuleTable& table, const RuleColumns& columns) {
  RecordLayout layout;
  for (const std::string_view name : RuleFieldNames()) layout.push_back({name});
  // Roles are set by index into RuleFieldNames, counted from 0: 15 is source and 16 dataset_size.
  // A name inserted before them shifts these indices, which must then be changed too. Fields not
  // set here keep the default role.
  const auto role = [&](std::size_t field, TextRole text) { layout[field].text = text; };
  role(0, TextRole::Always);
  role(1, TextRole::Hidden);
  role(2, TextRole::Premise);
  role(3, TextRole::Consequence);
  role(4, TextRole::Always);
  role(5, TextRole::Always);
  role(15, TextRole::Hidden);
  role(16, TextRole::Hidden);
  // From here on the columns must follow the conditions and order of AddRuleValues: first the
  // added measures, then the held-out keys.
  if (columns.measures) {
    for (const CountMeasure added : columns.added) layout.push_back({InfoOf(added).name});
  }
  if (table.holdout) {
    for (const Key key : HoldoutKeys()) layout.push_back({KeyName(key)});
  }
  return layout;
}

// Built on the first call and then shared. The order is that of the Add calls in WriteItems.
const RecordLayout& ItemLayout() {
  static const RecordLayout layout{{"item", TextRole::Label},
                                   {"premise", TextRole::Always},
                                   {"consequence", TextRole::Always},
                                   {"rules", TextRole::Always}};
  return layout;
}

const RecordLayout& PairLayout() {
  static const RecordLayout layout{{"premise_item", TextRole::Label},
                                   {"consequence_item", TextRole::Label},
                                   {"rules", TextRole::Always},
                                   {"max_conf", TextRole::Always},
                                   {"max_lift", TextRole::Always}};
  return layout;
}

const RecordLayout& GroupLayout() {
  static const RecordLayout layout{
      {"group", TextRole::Always},          {"group_label", TextRole::Label},
      {"group_premises", TextRole::Always}, {"consequence", TextRole::Label},
      {"rules", TextRole::Always},          {"mean_conf", TextRole::Always},
      {"mean_lift", TextRole::Always}};
  return layout;
}

// Returns views, not copies of the text, so the names must outlive the result; both callers pass a
// static layout.
std::vector<std::string_view> FieldNames(const RecordLayout& layout) {
  std::vector<std::string_view> names;
  for (const FieldSpec& field : layout) names.push_back(field.name);
  return names;
}

// The sink holds a reference to the stream and must not outlive it. The piece is written by its
// length, as a string_view need not end in a null.
Sink StreamSink(std::ostream& out) {
  return [&out](std::string_view text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  };
}

}  // namespace

std::string GroupLabel(const RuleTable& table, const PremiseGroup& group) {
  std::string label;
  AppendItemSet(label, table, group.label_items, ", ");
  // The label items stand for one premise, so only the others are counted: 32 premises give " +31
  // premises", 2 give " +1 premise", and 1 adds nothing.
  if (group.premises > 1) {
    const std::int64_t more = group.premises - 1;
    label += " +" + std::to_string(more) + (more == 1 ? " premise" : " premises");
  }
  return label;
}

std::string ColumnLabel(const RuleTable& table, const MatrixColumn& column) {
  // Tested first, so the consequence of an "other" column is never read.
  if (column.other) return "other";
  std::string label;
  AppendItemSet(label, table, column.consequence, ", ");
  return label;
}

// This list sets the column order for rules: RuleLayout starts from it, and AddRuleValues has to
// add its values in the same order.
const std::vector<std::string_view>& RuleFieldNames() {
  static const std::vector<std::string_view> names{
      "rule",   "line",        "premise", "consequence", "premise_count",
      "count",  "conf",        "lift",    "lev",         "lev_count",
      "conv",   "ranked_by",   "support", "coverage",    "consequence_support",
      "source", "dataset_size"};
  return names;
}

// Taken from the layout, so the published names cannot drift from the columns written.
const std::vector<std::string_view>& ItemFieldNames() {
  static const std::vector<std::string_view> names = FieldNames(ItemLayout());
  return names;
}

const std::vector<std::string_view>& PairFieldNames() {
  static const std::vector<std::string_view> names = FieldNames(PairLayout());
  return names;
}

void WriteRules(const RuleTable& table, const std::vector<Row>& rows, Format format,
                const Sink& sink) {
  // measures stays null, so conf, lift, lev and conv are the table's own and no measures are
  // added.
  RuleColumns columns;
  columns.dataset_size = table.dataset_size;
  WriteRules(table, rows, format, sink, columns);
}

void WriteRules(const RuleTable& table, const std::vector<Row>& rows, Format format,
                const Sink& sink, const RuleColumns& columns) {
  const RecordLayout layout = RuleLayout(table, columns);
  WriteRecords(
      layout, rows.size(),
      [&](std::size_t i, Record& record) { AddRuleValues(table, rows[i], columns, record); },
      format, sink);
}

void WriteItems(const RuleTable& table, const std::vector<ItemCount>& counts, Format format,
                const Sink& sink) {
  WriteRecords(
      ItemLayout(), counts.size(),
      [&](std::size_t i, Record& record) {
        const ItemCount& count = counts[i];
        record.Add(Value::Text(table.ItemName(count.item)));
        record.Add(Value::Integer(count.premise));
        record.Add(Value::Integer(count.consequence));
        record.Add(Value::Integer(count.rules));
      },
      format, sink);
}

void WritePairs(const RuleTable& table, const std::vector<ItemPair>& pairs, Format format,
                const Sink& sink) {
  WriteRecords(
      PairLayout(), pairs.size(),
      [&](std::size_t i, Record& record) {
        const ItemPair& pair = pairs[i];
        record.Add(Value::Text(table.ItemName(pair.premise)));
        record.Add(Value::Text(table.ItemName(pair.consequence)));
        record.Add(Value::Integer(pair.rules));
        record.Add(Value::Measured(pair.max_conf));
        record.Add(Value::Measured(pair.max_lift));
      },
      format, sink);
}

void WriteGroups(const RuleTable& table, const PremiseGroups& groups, Format format,
                 const Sink& sink) {
  // Labels are made once per group and column, as several cells can share one. They are stored in
  // the order of groups.groups and groups.columns, so a cell's indices find them directly.
  std::vector<std::string> group_labels, column_labels;
  for (const PremiseGroup& group : groups.groups) group_labels.push_back(GroupLabel(table, group));
  for (const MatrixColumn& column : groups.columns) {
    column_labels.push_back(ColumnLabel(table, column));
  }
  WriteRecords(
      GroupLayout(), groups.cells.size(),
      [&](std::size_t i, Record& record) {
        const MatrixCell& cell = groups.cells[i];
        // Group numbers are written from 1, while the lookups below use the index from 0:
        // cell.group 0 is written as 1 and labelled by group_labels[0].
        record.Add(Value::Integer(static_cast<std::int64_t>(cell.group) + 1));
        record.Add(Value::Text(group_labels[cell.group]));
        record.Add(Value::Integer(groups.groups[cell.group].premises));
        record.Add(Value::Text(column_labels[cell.column]));
        record.Add(Value::Integer(cell.rules));
        record.Add(Value::Measured(cell.mean_conf));
        record.Add(Value::Measured(cell.mean_lift));
      },
      format, sink);
}

void WriteRules(const RuleTable& table, const std::vector<Row>& rows, Format format,
                std::ostream& out) {
  WriteRules(table, rows, format, StreamSink(out));
}

void WriteItems(const RuleTable& table, const std::vector<ItemCount>& counts, Format format,
                std::ostream& out) {
  WriteItems(table, counts, format, StreamSink(out));
}

}  // namespace quorvel::rules
