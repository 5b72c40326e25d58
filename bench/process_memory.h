#pragma once

#include <cstdint>

namespace quorvel::bench {

/// Resident set size of this process (VmRSS), in bytes; 0 where /proc/self/status is missing.
std::int64_t ResidentBytes();
/// High-water mark of the resident set size (VmHWM), in bytes; 0 where it cannot be read.
std::int64_t PeakResidentBytes();
/// Lowers the high-water mark to the current resident size, so that the next reading is the
/// peak of what runs in between. False where the kernel does not offer it (before Linux 4.0).
bool ResetPeakResident();

}  // namespace quorvel::bench
