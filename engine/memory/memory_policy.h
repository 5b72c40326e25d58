#pragma once

namespace quorvel {

/// The environment variable that turns the whole memory policy off when it reads "off": no
/// allocator settings, no huge-page advice, no thresholds changed during a command. The programs
/// then allocate as the C library does by default; their output stays the same.
inline constexpr char kMemoryPolicyVariable[] = "QUORVEL_MEMORY_POLICY";

/// False when QUORVEL_MEMORY_POLICY is "off". Read on the first call only.
bool MemoryPolicyOn();

/// The programs whose allocator ApplyMemoryPolicy sets up.
enum class Program {
  kCommandLine,  ///< quorvel-cli, and the suites that time what it runs
  kWindow,       ///< quorvel, and the benchmarks that drive its windows
};

/// Sets the C library's allocator up for the program. Call it first in main(), before any thread
/// starts: glibc fixes the number of heaps when the first thread asks for one.
void ApplyMemoryPolicy(Program program);

/// Hands the free memory at the heap's top and in its free blocks back to the system, after a
/// large text was let go of at once (a cancelled paste). Nothing with the memory policy off.
void ReturnFreedMemory();

}  // namespace quorvel
