#pragma once

// Numbers as rule tools write them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel::rules {

/// "0.75", "0,75" (a comma as the decimal separator), "1e-3", "inf", "-Inf", "Infinity"; a
/// written-out missing value ("", "NA", "NaN", "null", "None") is NaN. nullopt when text is not
/// a number.
std::optional<double> ParseDecimal(std::string_view text);

/// A whole number, optionally signed; nullopt for anything else.
std::optional<std::int64_t> ParseWhole(std::string_view text);

/// The integer within 1e-6 of value, if there is one (a count computed from a support).
std::optional<std::int64_t> NearInteger(double value);

}  // namespace quorvel::rules
