#pragma once

// The transactions a rule file was mined from, as item ids: what the data readers produce and
// what recounting a rule reads.

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::rules {

/// Transaction t holds items[offsets[t] .. offsets[t + 1]): each id once, ascending. An id's
/// name is the item as the data names it ("age=Young"), distinct across ids.
struct Transactions {
  std::vector<std::string> item_names;
  std::vector<std::uint32_t> offsets{0};
  std::vector<std::uint32_t> items;

  std::size_t size() const { return offsets.size() - 1; }
};

}  // namespace quorvel::rules
