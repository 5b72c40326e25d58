#pragma once

#include <cstdio>

namespace quorvel::fuzz {

/// Stops the run with a crash that libFuzzer records, naming the broken invariant.
[[noreturn]] inline void Violation(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  __builtin_trap();
}

inline void Require(bool holds, const char* what) {
  if (!holds) Violation(what);
}

}  // namespace quorvel::fuzz
