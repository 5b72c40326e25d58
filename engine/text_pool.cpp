#include "text_pool.h"

#include <algorithm>
#include <functional>

namespace quorvel {

namespace {
constexpr std::size_t kBlockSize = 1 << 20;
constexpr std::size_t kInitialSlots = 1 << 16;
}  // namespace

TextPool::TextPool() { Clear(); }

void TextPool::Clear() {
  blocks_.clear();
  views_.clear();
  hashes_.clear();
  slots_.assign(kInitialSlots, kFreeSlot);
  Intern("");
}

TextId TextPool::Intern(std::string_view text) {
  const std::uint64_t hash = std::hash<std::string_view>{}(text);
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  while (slots_[slot] != kFreeSlot) {
    const TextId id = slots_[slot];
    if (hashes_[id] == hash && views_[id] == text) return id;
    slot = (slot + 1) & mask;
  }

  // Copy the text into the current block, or a new one when it does not fit; a block is never
  // appended past its capacity, so views into it stay valid.
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < text.size()) {
    blocks_.emplace_back();
    blocks_.back().reserve(std::max(kBlockSize, text.size()));
  }
  std::string& block = blocks_.back();
  const std::size_t offset = block.size();
  block.append(text);
  const TextId id = static_cast<TextId>(views_.size());
  views_.emplace_back(block.data() + offset, text.size());
  hashes_.push_back(hash);
  slots_[slot] = id;
  if (views_.size() * 2 > slots_.size()) Grow();
  return id;
}

void TextPool::Grow() {
  slots_.assign(slots_.size() * 2, kFreeSlot);
  const std::size_t mask = slots_.size() - 1;
  for (TextId id = 0; id < views_.size(); ++id) {
    std::size_t slot = hashes_[id] & mask;
    while (slots_[slot] != kFreeSlot) slot = (slot + 1) & mask;
    slots_[slot] = id;
  }
}

}  // namespace quorvel
