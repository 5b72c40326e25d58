/*
 * Reads this process's memory figures from Linux's /proc text files, opening them afresh on every
 * call, so no state is kept between calls.
 */
#include "process_memory.h"

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace quorvel::bench {

namespace {

/// A "Key:   1234 kB" field of /proc/self/status, in bytes.
std::int64_t StatusField(std::string_view key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The colon test stops a key from matching a longer field name that starts with it.
    if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 ||
        line[key.size()] != ':') {
      continue;
    }
    std::istringstream fields(line.substr(key.size() + 1));
    std::int64_t kilobytes = 0;
    fields >> kilobytes;
    return kilobytes * 1024;
  }
  return 0;
}

}  // namespace

std::int64_t ResidentBytes() {
  return StatusField("VmRSS");
}

std::int64_t PeakResidentBytes() {
  return StatusField("VmHWM");
}

bool ResetPeakResident() {
  std::ofstream clear_refs("/proc/self/clear_refs");
  clear_refs << "5";
  // Flushing here brings a failed write to light before the stream state is returned.
  clear_refs.flush();
  return static_cast<bool>(clear_refs);
}

}  // namespace quorvel::bench
