#include "memory_setup.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace quorvel::cli {

void KeepFreedMemory() {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
  // 32 MiB is the largest threshold glibc takes: blocks up to it come from the heap, and a
  // freed one serves the next; the heap is not trimmed while the command runs.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

}  // namespace quorvel::cli
