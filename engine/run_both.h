#pragma once

#include <exception>
#include <thread>

namespace quorvel {

/// Runs first on this thread and second on a thread of its own at the same time, and returns
/// once both have ended; with at_once false, one after the other on this thread. An exception of
/// either is thrown again here (the first's when both throw), after both have ended.
template <typename First, typename Second>
void RunBoth(bool at_once, First&& first, Second&& second) {
  if (!at_once) {
    first();
    second();
    return;
  }
  std::exception_ptr second_error;
  std::thread other([&] {
    try {
      second();
    } catch (...) {
      second_error = std::current_exception();
    }
  });
  std::exception_ptr first_error;
  try {
    first();
  } catch (...) {
    first_error = std::current_exception();
  }
  other.join();
  if (first_error) std::rethrow_exception(first_error);
  if (second_error) std::rethrow_exception(second_error);
}

}  // namespace quorvel
