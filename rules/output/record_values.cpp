#include "record_values.h"

#include <cmath>

#include "field_writers.h"

namespace quorvel::rules {

Value Value::Integer(std::int64_t value) {
  Value v;
  v.kind = Kind::Integer;
  v.integer = value;
  return v;
}

Value Value::Count(std::optional<std::int64_t> value) {
  return value ? Integer(*value) : Value{};
}

Value Value::Number(std::optional<double> value, bool infinity_as_text) {
  if (!value) return {};
  Value v;
  v.kind = Kind::Number;
  v.number = *value;
  v.infinity_as_text = infinity_as_text;
  return v;
}

Value Value::Measured(double value) {
  if (std::isnan(value)) return {};
  return Number(value, true);
}

Value Value::Text(std::string_view value) {
  Value v;
  v.kind = Kind::Text;
  v.text = value;
  return v;
}

Value Value::Items(const RuleTable& table, std::span<const ItemId> items) {
  Value v;
  v.kind = Kind::Items;
  v.table = &table;
  v.items = items;
  return v;
}

namespace {

void AppendItemSet(std::string& out, const RuleTable& table, std::span<const ItemId> items) {
  out.push_back('{');
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out.push_back(',');
    out.append(table.ItemName(items[i]));
  }
  out.push_back('}');
}

}  // namespace

void AppendPlain(std::string& out, const Value& value) {
  switch (value.kind) {
    case Value::Kind::Absent:
      break;
    case Value::Kind::Integer:
      AppendInteger(out, value.integer);
      break;
    case Value::Kind::Number:
      AppendNumber(out, value.number);
      break;
    case Value::Kind::Text:
      out.append(value.text);
      break;
    case Value::Kind::Items:
      AppendItemSet(out, *value.table, value.items);
      break;
  }
}

}  // namespace quorvel::rules
