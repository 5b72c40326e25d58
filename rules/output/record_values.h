#pragma once

// One record's field values, whatever the format it is written in: the rule, item and diff
// writers fill a Record, and the format writers (record_writer.h) print it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "rule_table.h"

namespace quorvel::rules {

/// A field's value: absent, an integer, a number, a text or an item list.
struct Value {
  enum class Kind : std::uint8_t { Absent, Integer, Number, Text, Items };
  Kind kind = Kind::Absent;
  /// JSON: an infinite number is the string "inf" or "-inf" (else null, as JSON has none).
  bool infinity_as_text = false;
  std::int64_t integer = 0;
  double number = 0;
  std::string_view text;
  const RuleTable* table = nullptr;  ///< the table that names the items
  std::span<const ItemId> items;

  static Value Integer(std::int64_t value);
  static Value Count(std::optional<std::int64_t> value);
  static Value Number(std::optional<double> value, bool infinity_as_text = false);
  /// A measure: NaN is absent, an infinity is written "inf" / "-inf" in every format.
  static Value Measured(double value);
  static Value Text(std::string_view value);
  static Value Items(const RuleTable& table, std::span<const ItemId> items);
};

/// The values of one record, in field order; a fixed array, so a record costs no allocation.
class Record {
 public:
  static constexpr std::size_t kMaxFields = 48;

  void Clear() { size_ = 0; }
  void Add(const Value& value) { values_[size_++] = value; }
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
