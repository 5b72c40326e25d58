/*
 * Renders a value as bare text by its kind. Nothing is escaped here; the CSV and TSV writers do
 * that, and the text table adds its own padding.
 */
#include "record_values.h"

#include "field_writers.h"

namespace quorvel::rules {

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
      out.append(value.text());
      break;
    case Value::Kind::Items:
      AppendItemSet(out, *value.table, value.items());
      break;
  }
}

}  // namespace quorvel::rules
