#include "huge_page_heap.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace quorvel {

// AddressSanitizer brings its own allocator, which the tunable does not reach.
#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define QUORVEL_HUGE_PAGE_RESTART 1
#endif

#if defined(QUORVEL_HUGE_PAGE_RESTART)
namespace {

constexpr char kTunables[] = "GLIBC_TUNABLES";
constexpr char kHugePageHeap[] = "glibc.malloc.hugetlb=1";
/// Carries the GLIBC_TUNABLES the program was started with across the restart: "=" and its value,
/// or empty when there was none.
constexpr char kStartedWith[] = "QUORVEL_STARTED_WITH_TUNABLES";

bool HugePagesAvailable() {
  std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(enabled, modes);
  return !modes.empty() && modes.find("[never]") == std::string::npos;
}

void RestoreTunables(const std::string& started_with) {
  if (started_with.starts_with('='))
    setenv(kTunables, started_with.c_str() + 1, 1);
  else
    unsetenv(kTunables);
  unsetenv(kStartedWith);
}

}  // namespace
#endif

void RestartWithHugePageHeap([[maybe_unused]] char** argv) {
#if defined(QUORVEL_HUGE_PAGE_RESTART)
  if (const char* started_with = std::getenv(kStartedWith)) {
    RestoreTunables(started_with);  // the restarted program
    return;
  }
  const char* tunables = std::getenv(kTunables);
  if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.hugetlb") != nullptr) return;
  if (!HugePagesAvailable()) return;
  const std::string started_with = tunables != nullptr ? std::string("=") + tunables : "";
  const std::string with_heap = tunables != nullptr && *tunables != '\0'
                                    ? std::string(tunables) + ":" + kHugePageHeap
                                    : std::string(kHugePageHeap);
  setenv(kStartedWith, started_with.c_str(), 1);
  setenv(kTunables, with_heap.c_str(), 1);
  execv("/proc/self/exe", argv);
  RestoreTunables(started_with);  // not started again: go on as started
#endif
}

}  // namespace quorvel
