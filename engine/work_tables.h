#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text_pool.h"

namespace quorvel {

/// Slots every table has after a reset; a writer that needs more makes its table grow.
inline constexpr std::size_t TableSlots = 40000;

/// A column of texts. Writers fill consecutive slots from slot 0 and never write an end mark:
/// a list is read from slot 0 up to the first free slot, so a shorter list written without a
/// reset still reads as the longer one before it.
class TextColumn {
 public:
  explicit TextColumn(TextId fill = kFreeSlot) : slots_(TableSlots, fill) {}

  std::size_t Size() const { return slots_.size(); }
  TextId operator[](std::size_t slot) const { return slots_[slot]; }
  /// Writes a slot, growing the column (with free slots) when it lies past the end.
  void Set(std::size_t slot, TextId text);
  /// Slots from 0 up to, not including, the first free one.
  std::size_t ListLength() const;
  /// Grows the column (with free slots) to at least slots slots at once.
  void Reserve(std::size_t slots);
  /// Back to TableSlots slots, all holding fill.
  void Reset(TextId fill = kFreeSlot);

  std::vector<TextId>& Slots() { return slots_; }
  const std::vector<TextId>& Slots() const { return slots_; }

 private:
  std::vector<TextId> slots_;
};

/// A column of counts, 0 when not in use.
using CountColumn = std::vector<std::int32_t>;

/// One occurrence of a ranked item: the item, the rule number of the occurrence and the item's
/// 1-based rank. An entry whose item is kFreeSlot is free.
struct IndexEntry {
  TextId item = kFreeSlot;
  std::int32_t line = 0;
  std::int32_t rank = 0;
};

/// An occurrence index: entries from slot 0 up to the first free one.
class IndexTable {
 public:
  IndexTable() : entries_(TableSlots) {}
  std::size_t Size() const { return entries_.size(); }
  const IndexEntry& operator[](std::size_t slot) const { return entries_[slot]; }
  void Set(std::size_t slot, const IndexEntry& entry);
  /// Grows the table (with free entries) to at least slots entries at once.
  void Reserve(std::size_t slots);
  /// Entries from 0 up to, not including, the first free one.
  std::size_t ListLength() const;
  void Reset();

 private:
  std::vector<IndexEntry> entries_;
};

/// A frequency table: each distinct name once, in order of first occurrence, with its count.
/// Keeps a lookup from name to slot so that counting takes one hash lookup per token.
struct FrequencyTable {
  TextColumn names;
  CountColumn counts = CountColumn(TableSlots, 0);

  /// Slot of name among the names in use, or -1.
  std::int64_t Find(TextId name) const;
  /// Adds 1 to the count of name, storing it in the first free slot when it is new.
  void AddOccurrence(TextId name);
  /// Number of names in use: the first free slot.
  std::size_t Used() const { return used_; }
  void Reset();

 private:
  std::vector<std::int32_t> slot_of_;  ///< indexed by TextId; -1 when absent
  std::size_t used_ = 0;
};

/// A ranked table: a frequency table's slots, all of them, reordered by descending count.
/// Before the first ranking it holds empty texts and zero counts.
struct RankedTable {
  TextColumn names{TextPool::kEmptyText};
  CountColumn counts = CountColumn(TableSlots, 0);
};

/// Every table of one analysis, and the pool their texts live in.
struct WorkTables {
  TextPool pool;

  TextColumn prem_tokens, cons_tokens;
  TextColumn prem_list, cons_list;
  FrequencyTable prem_freq, cons_freq;
  RankedTable prem_ranked, cons_ranked;
  IndexTable prem_index, cons_index;
};

/// Puts every table but the ranked ones into its start state: free slots, zero counts,
/// TableSlots slots. The ranked tables keep their content.
void ResetWorkTables(WorkTables& tables);

}  // namespace quorvel
