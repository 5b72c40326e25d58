#include "memory_policy.h"

#include <cstdlib>
#include <cstring>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include "malloc_thresholds.h"

namespace quorvel {

namespace {

// A command's stages each fill tables of tens of megabytes, and on virtual machines the page
// faults of fresh memory (one every 4 KiB) outweigh the work on it. 32 MiB is the largest mapping
// threshold glibc takes: blocks up to it come from the heap, a freed one serves the next, and the
// heap is not trimmed while the command runs.
constexpr MallocThresholds kKeepFreedMemory{32 << 20, 1 << 30};

// Where glibc's own adjustment of the thresholds ends up once large blocks have come and gone
// (a fixed lower mapping threshold would trim the heap at every large free). Set from the start,
// they are known, so that a command that changes them can put them back.
constexpr MallocThresholds kWindowThresholds{32 << 20, 64 << 20};

// By default glibc gives each new thread a heap of its own, built from 64 MiB mappings that go
// back to the system as soon as their top is free: the window's worker, which parses and
// analyses a million rules, then paid a page fault for most of what it allocated, again on every
// job. The window's threads rarely allocate at the same time, so one heap costs no waiting to
// speak of.
void UseOneHeapForAllThreads() {
#ifdef M_ARENA_MAX
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace

bool MemoryPolicyOn() {
  static const bool on = [] {
    const char* value = std::getenv(kMemoryPolicyVariable);
    return value == nullptr || std::strcmp(value, "off") != 0;
  }();
  return on;
}

void ApplyMemoryPolicy(Program program) {
  if (!MemoryPolicyOn()) return;
  switch (program) {
    case Program::kCommandLine:
      SetMallocThresholds(kKeepFreedMemory);
      break;
    case Program::kWindow:
      UseOneHeapForAllThreads();
      SetMallocThresholds(kWindowThresholds);
      break;
  }
}

void ReturnFreedMemory() {
#if __has_include(<malloc.h>) && defined(__GLIBC__)
  if (MemoryPolicyOn()) malloc_trim(0);
#endif
}

}  // namespace quorvel
