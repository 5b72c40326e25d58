#pragma once

// One record's field values, whatever the format it is written in: the rule, item and diff
// writers fill a Record, and the format writers (record_writer.h) print it.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "rule_table.h"

namespace quorvel::rules {

/// A field's value: absent, an integer, a number, a text or an item list. Its parts are plain
/// scalars, so that a value made and added to a record stays in registers.
struct Value {
  enum class Kind : std::uint8_t { Absent, Integer, Number, Text, Items };
  Kind kind = Kind::Absent;
  /// JSON: an infinite number is the string "inf" or "-inf" (else null, as JSON has none).
  bool infinity_as_text = false;
  std::int64_t integer = 0;          ///< Integer
  double number = 0;                 ///< Number
  const void* data = nullptr;        ///< Text: the characters; Items: the item ids
  std::size_t size = 0;              ///< their number
  const RuleTable* table = nullptr;  ///< Items: the table that names them

  std::string_view text() const { return {static_cast<const char*>(data), size}; }
  std::span<const ItemId> items() const { return {static_cast<const ItemId*>(data), size}; }

  static Value Integer(std::int64_t value) {
    Value v;
    v.kind = Kind::Integer;
    v.integer = value;
    return v;
  }
  static Value Count(std::optional<std::int64_t> value) {
    return value ? Integer(*value) : Value{};
  }
  static Value Number(std::optional<double> value, bool infinity_as_text = false) {
    Value v;
    if (!value) return v;
    v.kind = Kind::Number;
    v.number = *value;
    v.infinity_as_text = infinity_as_text;
    return v;
  }
  /// A measure: NaN is absent, an infinity is written "inf" / "-inf" in every format.
  static Value Measured(double value) {
    if (std::isnan(value)) return {};
    return Number(value, true);
  }
  static Value Text(std::string_view value) {
    Value v;
    v.kind = Kind::Text;
    v.data = value.data();
    v.size = value.size();
    return v;
  }
  static Value Items(const RuleTable& table, std::span<const ItemId> items) {
    Value v;
    v.kind = Kind::Items;
    v.data = items.data();
    v.size = items.size();
    v.table = &table;
    return v;
  }
};

/// The values of one record, in field order; a fixed array, so a record costs no allocation.
class Record {
 public:
  /// The most fields of a kind of record: the rule fields, every added measure and the fields of
  /// held-out data are 48.
  static constexpr std::size_t kMaxFields = 48;

  void Clear() { size_ = 0; }
  void Add(const Value& value) {
    // Member by member: a copy of the whole would read what was just written to a
    // temporary in wider loads than its stores, which stalls.
    Value& slot = values_[size_++];
    slot.kind = value.kind;
    slot.infinity_as_text = value.infinity_as_text;
    slot.integer = value.integer;
    slot.number = value.number;
    slot.data = value.data;
    slot.size = value.size;
    slot.table = value.table;
  }
  std::size_t size() const { return size_; }
  const Value& operator[](std::size_t i) const { return values_[i]; }

 private:
  std::array<Value, kMaxFields> values_;
  std::size_t size_ = 0;
};

/// The plain text of a value (absent: nothing); item sets as "{a,b}", as other rule tools
/// write them.
void AppendPlain(std::string& out, const Value& value);

}  // namespace quorvel::rules
