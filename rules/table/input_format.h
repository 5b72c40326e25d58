#pragma once

// The rule file formats Quorvel reads: the miner's log and the files of other rule tools.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel::rules {

enum class InputFormat : std::uint8_t {
  Miner,
  Spmf,
  Arules,
  Mlxtend,
  Spark,
  EfficientApriori,
  Json,
};
inline constexpr std::size_t kInputFormatCount = 7;

/// "miner", "spmf", "arules", "mlxtend", "spark", "efficient-apriori", "json"
std::string_view InputFormatName(InputFormat format);
std::optional<InputFormat> InputFormatFromName(std::string_view name);
/// Every format, in the order above.
const std::array<InputFormat, kInputFormatCount>& InputFormats();

}  // namespace quorvel::rules
