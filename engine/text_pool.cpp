#include "text_pool.h"

#include <algorithm>
#include <cstring>

#include "huge_pages.h"
#include "token_classes.h"

namespace quorvel {

namespace {
// Blocks double from the first size up to the largest, so a small analysis allocates little and a
// large one few blocks. The hash table starts small too: it is made anew with every workspace and
// every reset, and a run reserves what its log needs.
constexpr std::size_t kFirstBlockSize = 1 << 12;
constexpr std::size_t kLargestBlockSize = 16 << 20;
constexpr std::size_t kInitialSlots = 1 << 6;

// Every token of a log is hashed, and most are a few characters long: eight bytes at a time,
// inline, with a final mix that spreads every byte into the low bits that place a slot.
std::uint32_t HashOf(std::string_view text) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const char* p = text.data();
  std::size_t n = text.size();
  std::uint64_t h = n * kMul;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  if (n > 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, n);
    h = (h ^ word) * 0x94D049BB133111EBull;
  }
  h ^= h >> 29;
  h *= kMul;
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}
}  // namespace

TextPool::TextPool() {
  Clear();
}

void TextPool::Clear() {
  blocks_.clear();
  views_.clear();
  bits_.clear();
  slots_.assign(kInitialSlots, Slot{});
  Intern("");
}

std::size_t TextPool::SlotOf(std::string_view text, std::uint32_t tag) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = tag & mask;
  while (slots_[slot].id != kFreeSlot &&
         !(slots_[slot].hash == tag && views_[slots_[slot].id] == text))
    slot = (slot + 1) & mask;
  return slot;
}

TextId TextPool::Find(std::string_view text) const {
  const std::uint32_t tag = HashOf(text);
  return slots_[SlotOf(text, tag)].id;
}

TextId TextPool::Intern(std::string_view text) {
  const std::uint32_t tag = HashOf(text);
  const std::size_t slot = SlotOf(text, tag);
  if (slots_[slot].id != kFreeSlot) return slots_[slot].id;

  // Copy the text into the current block, or a new one when it does not fit; a block is never
  // appended past its capacity, so views into it stay valid.
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < text.size()) {
    const std::size_t size = blocks_.empty()
                                 ? kFirstBlockSize
                                 : std::min(blocks_.back().capacity() * 2, kLargestBlockSize);
    blocks_.emplace_back();
    ReserveLarge(blocks_.back(), std::max(size, text.size()));
  }
  std::string& block = blocks_.back();
  const std::size_t offset = block.size();
  block.append(text);
  const TextId id = static_cast<TextId>(views_.size());
  if (views_.size() == views_.capacity()) ReserveLarge(views_, views_.size() * 2 + 32);
  views_.emplace_back(block.data() + offset, text.size());
  if (bits_.size() == bits_.capacity()) ReserveLarge(bits_, bits_.size() * 2 + 32);
  bits_.push_back(TokenBitsOf(text));
  slots_[slot] = Slot{id, tag};
  if (views_.size() * 2 > slots_.size()) Rehash(slots_.size() * 2);
  return id;
}

void TextPool::Reserve(std::size_t texts) {
  const std::size_t total = views_.size() + texts;
  ReserveLarge(views_, total);
  ReserveLarge(bits_, total);
  std::size_t slots = slots_.size();
  while (total * 2 > slots) slots *= 2;
  if (slots > slots_.size()) Rehash(slots);
}

void TextPool::Rehash(std::size_t slots) {
  std::vector<Slot> old;
  ReserveLarge(old, slots);
  old.resize(slots);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& entry : old) {
    if (entry.id == kFreeSlot) continue;
    std::size_t slot = entry.hash & mask;
    while (slots_[slot].id != kFreeSlot) slot = (slot + 1) & mask;
    slots_[slot] = entry;
  }
}

}  // namespace quorvel
