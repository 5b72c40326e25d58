/*
 * Maps a format's field names to their meaning and stores the values in a RuleFields. Text readers
 * look each field up with FieldNamed and pass it to SetField. JSON readers go by position instead:
 * RecordKeys fixes the order of the keys and SetRecordFields walks the same order, so both must
 * get the same field table.
 */
#include "stated_fields.h"

#include <cmath>

namespace quorvel::rules {

namespace {

/// Names are a few letters, met once per field of every rule: compared in place rather than
/// through a call to memcmp.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

// The match is exact and case-sensitive: "CONF" is found in kSpmfFields, "conf" is not.
StatedField FieldNamed(std::span<const NamedField> fields, std::string_view name) {
  for (const NamedField& named : fields) {
    if (SameName(named.name, name)) return named.field;
  }
  return StatedField::Other;
}

void SetField(RuleFields& rule, StatedField field, double value) {
  switch (field) {
    case StatedField::Other:
      break;
    case StatedField::Count:
      // 3.0 is stored as 3; 3.5, NaN and infinities leave the count as it was. The bound keeps the
      // cast defined.
      if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9e15)
        rule.count = static_cast<std::int64_t>(value);
      break;
    case StatedField::Support:
      rule.support = value;
      break;
    case StatedField::Coverage:
      rule.coverage = value;
      break;
    case StatedField::ConsequenceSupport:
      rule.consequence_support = value;
      break;
    case StatedField::Conf:
      rule.measure(Measure::Conf) = value;
      break;
    case StatedField::Lift:
      rule.measure(Measure::Lift) = value;
      break;
    case StatedField::Lev:
      rule.measure(Measure::Lev) = value;
      break;
    case StatedField::Conv:
      rule.measure(Measure::Conv) = value;
      break;
  }
}

std::vector<std::string_view> RecordKeys(std::string_view premise, std::string_view consequence,
                                         std::span<const NamedField> fields) {
  std::vector<std::string_view> keys{premise, consequence};
  for (const NamedField& named : fields) keys.push_back(named.name);
  return keys;
}

void SetRecordFields(RuleFields& rule, std::span<const NamedField> fields,
                     const std::vector<JsonValue>& values) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Skips the two item arrays: for Spark, confidence is values[2], lift values[3] and support
    // values[4].
    SetField(rule, fields[i].field, JsonNumber(values[kConsequenceKey + 1 + i]));
  }
}

}  // namespace quorvel::rules
