#pragma once

#include <optional>

namespace quorvel {

/// glibc's two thresholds, in bytes: a block of map_from or more gets pages of its own, and the
/// heap gives memory back to the system once trim_from bytes at its top are free.
struct MallocThresholds {
  int map_from = 0;
  int trim_from = 0;
  bool operator==(const MallocThresholds&) const = default;
};

/// Sets both thresholds for the whole process. From then on glibc no longer adjusts them itself.
/// While a MappedLargeAllocations lives, the thresholds take effect when the last one ends.
void SetMallocThresholds(MallocThresholds thresholds);

/// The thresholds in force, as set through this module; none while glibc adjusts its own
/// (nothing was set, or the memory policy is off).
std::optional<MallocThresholds> MallocThresholdsInForce();

/// While one lives, the C library gives every allocation of a megabyte or more pages of its own.
/// A text document of a million lines grows arrays of tens of megabytes by doubling; from the
/// heap, each doubling copies its array into fresh memory (up to 100 ms on a 10^6-line log),
/// while pages of their own grow where they are. And pages of their own go back to the system as
/// soon as their block is freed, where a freed block of the heap stays resident until something
/// fits into it. Elsewhere the heap is the better place: it hands out pages that are there
/// already, where fresh ones cost page faults.
///
/// The thresholds belong to the whole process, and the window's thread and its worker each make
/// one: the first to begin sets the mapping thresholds, the last to end puts back the ones in
/// force before the first began, in whatever order and on whatever threads they end. Where no
/// thresholds were set through this module, glibc's own adjustment could not be put back, so
/// nothing changes.
class MappedLargeAllocations {
 public:
  MappedLargeAllocations();
  ~MappedLargeAllocations();
  MappedLargeAllocations(const MappedLargeAllocations&) = delete;
  MappedLargeAllocations& operator=(const MappedLargeAllocations&) = delete;

 private:
  bool counted_ = false;  ///< whether this one changed or holds the thresholds
};

}  // namespace quorvel
