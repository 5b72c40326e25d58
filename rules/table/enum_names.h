#pragma once

// The one lookup from a name to an enumerator, for enums whose names stand in a list in the
// order of their values (names[i] names the enumerator of value i).

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

namespace quorvel::rules {

template <typename Enum, typename Names>
std::optional<Enum> EnumFromName(const Names& names, std::string_view name) {
  const auto found = std::find(std::begin(names), std::end(names), name);
  if (found == std::end(names)) return std::nullopt;
  return static_cast<Enum>(std::distance(std::begin(names), found));
}

}  // namespace quorvel::rules
