#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "memory_policy.h"

namespace quorvel {

/// Large buffers are filled right after they are reserved. Asking for transparent huge pages
/// before the first write spares the kernel a page fault for every 4 KiB of a log-sized text.
/// Nothing is asked with the memory policy off.
inline void PreferHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (bytes < 2 * kHuge || !MemoryPolicyOn()) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (start + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (start + bytes) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

/// Reserves room for n elements of a vector or string, preferring huge pages for it. The
/// elements move to the new storage only after the advice, so that their copy already lands
/// on huge pages.
template <typename Container>
void ReserveLarge(Container& c, std::size_t n) {
  if (n <= c.capacity()) return;
  Container grown;
  grown.reserve(n);
  PreferHugePages(grown.data(), grown.capacity() * sizeof(*grown.data()));
  grown.insert(grown.end(), std::make_move_iterator(c.begin()), std::make_move_iterator(c.end()));
  c.swap(grown);
}

}  // namespace quorvel
