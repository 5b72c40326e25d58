/*
 * Limits malloc to a single arena; without M_ARENA_MAX, does nothing.
 */
#include "one_heap.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace quorvel::ui {

void UseOneHeapForAllThreads() {
#ifdef M_ARENA_MAX
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace quorvel::ui
