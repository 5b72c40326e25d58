#pragma once

namespace quorvel::ui {

/// While one lives, the C library gives every allocation of a megabyte or more pages of its own.
/// A text document of a million lines grows arrays of tens of megabytes by doubling; from the
/// heap, each doubling copies its array into fresh memory on the window's thread (up to 100 ms
/// on a 10^6-line log), while pages of their own grow where they are. And pages of their own go
/// back to the system as soon as their block is freed, where a freed block of the heap stays
/// resident until something fits into it. Elsewhere the heap is the better place: it hands out
/// pages that are there already, where fresh ones cost page faults.
class MappedLargeAllocations {
 public:
  MappedLargeAllocations();
  ~MappedLargeAllocations();
  MappedLargeAllocations(const MappedLargeAllocations&) = delete;
  MappedLargeAllocations& operator=(const MappedLargeAllocations&) = delete;
};

}  // namespace quorvel::ui
