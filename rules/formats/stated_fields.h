#pragma once

// What the fields of the rule files state, as data: each reader names its format's fields in a
// table (name -> StatedField), and one setter puts a value where it belongs in a rule.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "json_records.h"
#include "table_builder.h"

namespace quorvel::rules {

enum class StatedField : std::uint8_t {
  Other,  ///< a field the table does not keep
  Count,
  Support,
  Coverage,
  ConsequenceSupport,
  Conf,
  Lift,
  Lev,
  Conv,
};

/// A field's name in one format and what it states.
struct NamedField {
  std::string_view name;
  StatedField field;
};

/// What the field called name states in a format whose fields are fields (Other if none).
StatedField FieldNamed(std::span<const NamedField> fields, std::string_view name);

/// Puts value where field belongs in rule (a count is set when value is a whole number; NaN
/// leaves it absent).
void SetField(RuleFields& rule, StatedField field, double value);

/// The members a JSON record reader keeps for a format whose records hold two item arrays
/// (premise, consequence) and fields: the arrays first, then the fields in their order.
std::vector<std::string_view> RecordKeys(std::string_view premise, std::string_view consequence,
                                         std::span<const NamedField> fields);
/// Sets each of fields from a record read with the keys of RecordKeys.
void SetRecordFields(RuleFields& rule, std::span<const NamedField> fields,
                     const std::vector<JsonValue>& values);
/// Where RecordKeys puts the item arrays.
inline constexpr std::size_t kPremiseKey = 0;
inline constexpr std::size_t kConsequenceKey = 1;

// The fields of each tool's rule file.
inline constexpr NamedField kArulesFields[] = {
    {"support", StatedField::Support},   {"confidence", StatedField::Conf},
    {"coverage", StatedField::Coverage}, {"lift", StatedField::Lift},
    {"count", StatedField::Count},       {"leverage", StatedField::Lev},
    {"conviction", StatedField::Conv},
};
inline constexpr NamedField kMlxtendFields[] = {
    {"antecedent support", StatedField::Coverage},
    {"consequent support", StatedField::ConsequenceSupport},
    {"support", StatedField::Support},
    {"confidence", StatedField::Conf},
    {"lift", StatedField::Lift},
    {"leverage", StatedField::Lev},
    {"conviction", StatedField::Conv},
};
inline constexpr NamedField kSparkFields[] = {
    {"confidence", StatedField::Conf},
    {"lift", StatedField::Lift},
    {"support", StatedField::Support},
};
/// SPMF's "#NAME: value" fields after #SUP:, the count, which its reader takes first.
inline constexpr NamedField kSpmfFields[] = {
    {"CONF", StatedField::Conf},
    {"LIFT", StatedField::Lift},
};
inline constexpr NamedField kEfficientAprioriFields[] = {
    {"conf", StatedField::Conf},
    {"supp", StatedField::Support},
    {"lift", StatedField::Lift},
    {"conv", StatedField::Conv},
};

}  // namespace quorvel::rules
