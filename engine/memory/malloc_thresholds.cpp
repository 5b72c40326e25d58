#include "malloc_thresholds.h"

#include <mutex>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace quorvel {

namespace {

constexpr MallocThresholds kMapLargeBlocks{1 << 20, 2 << 20};

// mallopt takes the main heap's lock, and with the window's one heap every allocation takes it
// too, so each threshold changes whole for every thread. This mutex keeps the count of living
// MappedLargeAllocations and the thresholds they put back in step with the calls.
std::mutex g_mutex;
std::optional<MallocThresholds> g_set;  ///< set through SetMallocThresholds, none before
int g_mapping = 0;                      ///< MappedLargeAllocations living

void Apply([[maybe_unused]] MallocThresholds thresholds) {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
  mallopt(M_MMAP_THRESHOLD, thresholds.map_from);
  mallopt(M_TRIM_THRESHOLD, thresholds.trim_from);
#endif
}

}  // namespace

void SetMallocThresholds(MallocThresholds thresholds) {
  const std::lock_guard lock(g_mutex);
  g_set = thresholds;
  if (g_mapping == 0) Apply(thresholds);
}

std::optional<MallocThresholds> MallocThresholdsInForce() {
  const std::lock_guard lock(g_mutex);
  if (g_set && g_mapping > 0) return kMapLargeBlocks;
  return g_set;
}

MappedLargeAllocations::MappedLargeAllocations() {
  const std::lock_guard lock(g_mutex);
  if (!g_set) return;
  counted_ = true;
  if (g_mapping++ == 0) Apply(kMapLargeBlocks);
}

MappedLargeAllocations::~MappedLargeAllocations() {
  if (!counted_) return;
  const std::lock_guard lock(g_mutex);
  if (--g_mapping == 0) Apply(*g_set);
}

}  // namespace quorvel
