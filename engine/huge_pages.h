#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorvel {

/// Large buffers are filled right after they are reserved. Asking for transparent huge pages
/// before the first write spares the kernel a page fault for every 4 KiB of a log-sized text.
inline void PreferHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (bytes < 2 * kHuge) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (start + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (start + bytes) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

/// Reserves room for n elements of a vector or string, preferring huge pages for it.
template <typename Container>
void ReserveLarge(Container& c, std::size_t n) {
  if (n <= c.capacity()) return;
  c.reserve(n);
  PreferHugePages(c.data(), c.capacity() * sizeof(*c.data()));
}

}  // namespace quorvel
