// The process's memory policy: the thresholds a large command changes and puts back, from any
// thread, and the switch that turns the policy off. Where an allocation lands (its own mapping or
// the heap) shows which thresholds glibc really holds; AddressSanitizer's allocator has none.

#include "memory_policy.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "huge_pages.h"
#include "malloc_thresholds.h"

namespace {

using quorvel::MallocThresholds;
using quorvel::MallocThresholdsInForce;
using quorvel::MappedLargeAllocations;
using quorvel::SetMallocThresholds;

constexpr int kMiB = 1 << 20;
constexpr MallocThresholds kMapped{1 * kMiB, 2 * kMiB};  // what MappedLargeAllocations sets
// Its mapping threshold is below the 4 MiB block of ExpectAllocatorHolds, and glibc's settled one
// (32 MiB) above it: a scope that put back those fixed values instead would let the block come
// from the heap.
constexpr MallocThresholds kBefore{2 * kMiB, 1 << 30};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kGlibcAllocator = false;
#else
constexpr bool kGlibcAllocator = true;
#endif

/// Whether a block of `bytes` gets a mapping of its own under the thresholds in force. glibc
/// looks at the mapping threshold only when the free top of the heap is too small for a block,
/// so the top goes back to the system first.
bool GetsOwnMapping(std::size_t bytes) {
  malloc_trim(0);
  const std::size_t mapped_before = mallinfo2().hblks;
  void* volatile block = std::malloc(bytes);  // volatile: the compiler may not drop the pair
  const bool own = mallinfo2().hblks > mapped_before;
  std::free(block);
  return own;
}

/// A block between kMapped's and kBefore's mapping thresholds maps only under kMapped; one above
/// both maps under either.
void ExpectAllocatorHolds(const MallocThresholds& thresholds) {
  if (!kGlibcAllocator) return;
  constexpr std::size_t kBetween = std::size_t{3} << 19;  // 1.5 MiB
  constexpr std::size_t kAbove = std::size_t{4} << 20;
  EXPECT_EQ(GetsOwnMapping(kBetween), thresholds == kMapped);
  EXPECT_TRUE(GetsOwnMapping(kAbove));
}

TEST(MallocThresholds, AScopePutsBackTheThresholdsInForceBeforeIt) {
  SetMallocThresholds(kBefore);
  ExpectAllocatorHolds(kBefore);
  {
    const MappedLargeAllocations mapped;
    EXPECT_EQ(MallocThresholdsInForce(), kMapped);
    ExpectAllocatorHolds(kMapped);
    {
      const MappedLargeAllocations nested;
      EXPECT_EQ(MallocThresholdsInForce(), kMapped);
    }
    EXPECT_EQ(MallocThresholdsInForce(), kMapped);
    ExpectAllocatorHolds(kMapped);
  }
  EXPECT_EQ(MallocThresholdsInForce(), kBefore);
  ExpectAllocatorHolds(kBefore);
}

// The window's thread and its worker each make one; they may end in either order. Thresholds
// set meanwhile take effect once the last has ended.
TEST(MallocThresholds, ScopesOfTwoThreadsEndInAnyOrder) {
  SetMallocThresholds({32 * kMiB, 64 * kMiB});
  auto first = std::make_unique<MappedLargeAllocations>();
  std::unique_ptr<MappedLargeAllocations> second;
  std::thread([&] { second = std::make_unique<MappedLargeAllocations>(); }).join();
  SetMallocThresholds(kBefore);
  EXPECT_EQ(MallocThresholdsInForce(), kMapped);
  first.reset();
  EXPECT_EQ(MallocThresholdsInForce(), kMapped);
  ExpectAllocatorHolds(kMapped);
  std::thread([&] { second.reset(); }).join();
  EXPECT_EQ(MallocThresholdsInForce(), kBefore);
  ExpectAllocatorHolds(kBefore);
}

TEST(MallocThresholds, ScopesBeginningAndEndingTogetherLeaveTheThresholdsAsTheyWere) {
  SetMallocThresholds(kBefore);
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 2000; ++i) {
        const MappedLargeAllocations mapped;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(MallocThresholdsInForce(), kBefore);
  ExpectAllocatorHolds(kBefore);
}

// The cases below need a process of their own: the policy is read once, and thresholds once set
// stay set. A death test of the "threadsafe" style runs its statement in a new process.
class FreshProcess : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  void TearDown() override { unsetenv(quorvel::kMemoryPolicyVariable); }
};

// glibc's own adjustment of its thresholds cannot be put back once a threshold is set: without
// thresholds of the program (a test that did not apply the policy), a scope leaves them alone.
TEST_F(FreshProcess, AScopeChangesNothingWhereNoThresholdsWereSet) {
  EXPECT_EXIT(
      {
        const MappedLargeAllocations mapped;
        std::exit(MallocThresholdsInForce().has_value() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

/// Whether the kernel was asked for huge pages for the memory at `address` (the "hg" flag of
/// its mapping in /proc/self/smaps).
bool AdvisedHugePages(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> begin >> dash >> end && dash == '-') {
      inside = begin <= at && at < end;
    } else if (inside && line.starts_with("VmFlags:")) {
      return line.find(" hg") != std::string::npos;
    }
  }
  return false;
}

/// Exits 0 when the program's setup and the huge-page advice match `on`.
[[noreturn]] void ExitWithPolicyCheck(bool on) {
  quorvel::ApplyMemoryPolicy(quorvel::Program::kWindow);
  std::vector<char> table;
  quorvel::ReserveLarge(table, std::size_t{16} * kMiB);
  const bool set = MallocThresholdsInForce().has_value();
  const bool advised = AdvisedHugePages(table.data() + table.capacity() / 2);
  std::exit(
      quorvel::MemoryPolicyOn() == on && set == on && (advised == on || !kGlibcAllocator) ? 0 : 1);
}

TEST_F(FreshProcess, TheProgramsSetUpTheirMemory) {
  if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) GTEST_SKIP();
  EXPECT_EXIT(ExitWithPolicyCheck(true), testing::ExitedWithCode(0), "");
}

TEST_F(FreshProcess, TheSwitchTurnsAllOfItOff) {
  setenv(quorvel::kMemoryPolicyVariable, "off", 1);
  EXPECT_EXIT(ExitWithPolicyCheck(false), testing::ExitedWithCode(0), "");
}

}  // namespace
