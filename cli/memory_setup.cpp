#include "memory_setup.h"

#include <cstdlib>
#include <new>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include "huge_pages.h"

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

// Every large allocation of the command line asks for transparent huge pages: one page fault
// for 2 MiB instead of 512. The columns and buffers of a million-rule log are filled right after
// they are allocated, so the advice comes before their first touch. (glibc's own switch, the
// glibc.malloc.hugetlb tunable, is read from the environment only.) Sanitizer builds keep their
// own operator new.
#if !defined(__SANITIZE_ADDRESS__)

namespace {

// Below two huge pages a block holds no whole aligned huge page to advise.
constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

void* Allocate(std::size_t size) {
  void* data = std::malloc(size == 0 ? 1 : size);
  if (data == nullptr) throw std::bad_alloc();
  if (size >= kLargeBlock) quorvel::PreferHugePages(data, size);
  return data;
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* data) noexcept {
  std::free(data);
}
void operator delete[](void* data) noexcept {
  std::free(data);
}
void operator delete(void* data, std::size_t) noexcept {
  std::free(data);
}
void operator delete[](void* data, std::size_t) noexcept {
  std::free(data);
}

#endif
