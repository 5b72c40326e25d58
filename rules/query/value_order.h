#pragma once

// The one stable sort by a value that rules and diff records share: descending or ascending,
// equal values in their order, absent values (NaN) last, optionally only the first `keep`.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel::rules {

/// The positions 0..count-1 ordered by value_of(position) (a double, NaN when absent).
template <typename ValueOf>
std::vector<std::uint32_t> StableValueOrder(std::size_t count, const ValueOf& value_of,
                                            bool ascending, std::size_t keep) {
  // Sort (value, position) pairs: the position makes equal values keep their order, so a
  // partial sort for the first few gives the same result as a full stable sort.
  struct Entry {
    double value;
    std::uint32_t position;
  };
  std::vector<Entry> entries(count);
  for (std::size_t i = 0; i < count; ++i) {
    entries[i] = {value_of(i), static_cast<std::uint32_t>(i)};
  }
  const auto before = [ascending](const Entry& a, const Entry& b) {
    const bool a_absent = std::isnan(a.value);
    const bool b_absent = std::isnan(b.value);
    if (a_absent != b_absent) return b_absent;
    if (!a_absent && a.value != b.value) return ascending ? a.value < b.value : a.value > b.value;
    return a.position < b.position;
  };
  if (keep < entries.size()) {
    std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(keep),
                      entries.end(), before);
    entries.resize(keep);
  } else if (!std::is_sorted(entries.begin(), entries.end(), before)) {
    // A log comes ranked by a measure, and rows by number are in order: those need no sort.
    std::sort(entries.begin(), entries.end(), before);
  }
  std::vector<std::uint32_t> order(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) order[i] = entries[i].position;
  return order;
}

/// Reorders items by order (positions into items).
template <typename Item>
void ApplyOrder(std::vector<Item>& items, const std::vector<std::uint32_t>& order) {
  std::vector<Item> ordered(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) ordered[i] = items[order[i]];
  items = std::move(ordered);
}

}  // namespace quorvel::rules
