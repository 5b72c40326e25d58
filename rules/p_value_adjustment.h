#pragma once

// Adjusting a family of p-values for the number of tests.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvel::rules {

enum class Adjust : std::uint8_t { None, Bonferroni, Holm, Bh };
std::optional<Adjust> AdjustFromName(std::string_view name);  ///< none|bonferroni|holm|bh
const std::vector<std::string_view>& AdjustNames();

/// The adjusted p-values of the family p, in the same order.
std::vector<double> AdjustPValues(const std::vector<double>& p, Adjust method);

}  // namespace quorvel::rules
