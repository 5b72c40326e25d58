#include "large_allocations.h"

#include <atomic>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace quorvel::ui {

namespace {

std::atomic<int> g_living{0};

void SetThresholds([[maybe_unused]] int map_from, [[maybe_unused]] int trim_from) {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
  mallopt(M_MMAP_THRESHOLD, map_from);
  mallopt(M_TRIM_THRESHOLD, trim_from);
#endif
}

}  // namespace

MappedLargeAllocations::MappedLargeAllocations() {
  if (g_living++ == 0) SetThresholds(1 << 20, 2 << 20);
}

MappedLargeAllocations::~MappedLargeAllocations() {
  // Back to where glibc's own thresholds end up once large blocks have come and gone: a fixed
  // mapping threshold would leave the heap trimmed at every large free.
  if (--g_living == 0) SetThresholds(32 << 20, 64 << 20);
}

}  // namespace quorvel::ui
