#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

/// Identifies an interned text; equal texts have equal ids.
using TextId = std::uint32_t;

/// The sentinel of a free table slot. It differs from every text, "null" included.
inline constexpr TextId kFreeSlot = 0xFFFFFFFFu;

/// Stores each distinct text once so that tables hold small ids and compare them in O(1).
class TextPool {
 public:
  TextPool();
  TextId Intern(std::string_view text);
  /// The id of text if the pool holds it, kFreeSlot otherwise.
  TextId Find(std::string_view text) const;
  /// The text of an id; a free slot reads as "null", the text that marks free slots on screen.
  std::string_view View(TextId id) const { return id == kFreeSlot ? "null" : views_[id]; }
  /// The token classes of an id's text (TokenBitsOf), taken when it was interned.
  std::uint8_t Bits(TextId id) const { return bits_[id]; }
  std::size_t Size() const { return views_.size(); }
  /// Makes room for texts more texts, so that interning them does not grow the table step by
  /// step.
  void Reserve(std::size_t texts);
  /// Drops every text; the empty text keeps id kEmptyText.
  void Clear();

  static constexpr TextId kEmptyText = 0;

 private:
  /// The slot that holds text (hashed to tag), or the free slot where it would go.
  std::size_t SlotOf(std::string_view text, std::uint32_t tag) const;
  void Rehash(std::size_t slots);

  std::deque<std::string> blocks_;       ///< storage; a block never reallocates once filled
  std::vector<std::string_view> views_;  ///< id -> text
  std::vector<std::uint8_t> bits_;       ///< id -> token classes of the text
  /// Open addressing; a slot keeps the low half of the hash, which places it and lets most
  /// probes skip the text comparison.
  struct Slot {
    TextId id = kFreeSlot;
    std::uint32_t hash = 0;
  };
  std::vector<Slot> slots_;
};

}  // namespace quorvel
