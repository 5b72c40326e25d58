#pragma once

// How many transactions hold each of many item sets. Two ways, with the same answers:
//
//   Bitmaps     one compressed bitmap of transaction ids per item (CRoaring); the sets, sorted,
//               are walked as a prefix tree, so a set costs one intersection with the bitmap of
//               its longest listed prefix, and the last one only counts (no bitmap is built);
//   PrefixTree  the sets as a prefix tree, and each transaction walks down it once, counting
//               every node whose items it holds.
//
// Bitmaps is the default: its work grows with the sets, not with the sets times the transactions
// that hold them (see the recount benchmark in README.md).

#include <cstdint>
#include <span>
#include <vector>

#include "transactions.h"

namespace quorvel::rules {

/// Item sets of data ids: set s holds items[offsets[s] .. offsets[s + 1]), ascending, each once.
struct ItemSets {
  std::vector<std::uint32_t> offsets{0};
  std::vector<std::uint32_t> items;

  std::size_t size() const { return offsets.size() - 1; }
  std::span<const std::uint32_t> operator[](std::size_t set) const {
    return {items.data() + offsets[set], items.data() + offsets[set + 1]};
  }
  void Add(std::span<const std::uint32_t> set) {
    items.insert(items.end(), set.begin(), set.end());
    offsets.push_back(static_cast<std::uint32_t>(items.size()));
  }
};

enum class CountingMethod : std::uint8_t { Bitmaps, PrefixTree };

/// The number of transactions of data that hold every item of each set (the empty set: all).
std::vector<std::int64_t> CountItemSets(const ItemSets& sets, const Transactions& data,
                                        CountingMethod method = CountingMethod::Bitmaps);

}  // namespace quorvel::rules
