#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <future>
#include <string>

#include "sink.h"

namespace quorvel::rules {

/// Formats count entries in blocks, each into a text of its own, and hands the texts to the sink
/// in order. While one block is formatted the next one is too, on a second thread: formatting
/// numbers is most of the work of a big export. format_block(begin, end, text) appends entries
/// [begin, end) to text; it only reads what the entries refer to.
template <typename FormatBlock>
void FormatInBlocks(std::size_t count, const FormatBlock& format_block, const Sink& sink) {
  constexpr std::size_t kBlockEntries = std::size_t{1} << 14;
  // Blocks are much alike: each reserves a little more than the largest one so far rather than
  // growing its text by doubling, which copies it and touches fresh memory every time.
  std::atomic<std::size_t> largest{0};
  const auto block = [&](std::size_t begin) {
    std::string text;
    const std::size_t room = largest.load(std::memory_order_relaxed);
    text.reserve(room + room / 8);
    format_block(begin, std::min(begin + kBlockEntries, count), text);
    std::size_t seen = largest.load(std::memory_order_relaxed);
    while (text.size() > seen &&
           !largest.compare_exchange_weak(seen, text.size(), std::memory_order_relaxed)) {
    }
    return text;
  };
  if (count <= kBlockEntries) {
    if (count) sink(block(0));
    return;
  }
  std::future<std::string> next = std::async(std::launch::async, block, 0);
  for (std::size_t begin = 0; begin < count; begin += kBlockEntries) {
    std::future<std::string> after;
    if (begin + kBlockEntries < count)
      after = std::async(std::launch::async, block, begin + kBlockEntries);
    sink(next.get());
    next = std::move(after);
  }
}

}  // namespace quorvel::rules
