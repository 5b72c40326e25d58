#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text_pool.h"

namespace quorvel {

/// Slots every table of the product has after a reset; a writer that needs more makes its table
/// grow. The tables take their starting size as a parameter so that the fuzzer can start them
/// small and make them grow on every input.
inline constexpr std::size_t TableSlots = 40000;

/// A column of texts. Writers fill consecutive slots from slot 0 and never write an end mark:
/// a list is read from slot 0 up to the first free slot, so a shorter list written without a
/// reset still reads as the longer one before it.
class TextColumn {
 public:
  explicit TextColumn(std::size_t size, TextId fill = kFreeSlot) : slots_(size, fill) {}

  std::size_t Size() const { return slots_.size(); }
  TextId operator[](std::size_t slot) const { return slots_[slot]; }
  /// Writes a slot, growing the column (with free slots) when it lies past the end.
  void Set(std::size_t slot, TextId text);
  /// Slots from 0 up to, not including, the first free one.
  std::size_t ListLength() const;
  /// Grows the column (with free slots) at once to a size of at least slots.
  void Reserve(std::size_t slots);
  /// Back to a size of slots, every slot holding fill.
  void Reset(std::size_t slots, TextId fill = kFreeSlot);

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
  explicit IndexTable(std::size_t size) : entries_(size) {}
  std::size_t Size() const { return entries_.size(); }
  const IndexEntry& operator[](std::size_t slot) const { return entries_[slot]; }
  void Set(std::size_t slot, const IndexEntry& entry);
  /// Grows the table (with free entries) at once to a size of at least slots.
  void Reserve(std::size_t slots);
  /// Entries from 0 up to, not including, the first free one.
  std::size_t ListLength() const;
  void Reset(std::size_t slots);

 private:
  std::vector<IndexEntry> entries_;
};

/// A frequency table: each distinct name once, in order of first occurrence, with its count.
/// Keeps a lookup from name to slot so that counting takes one hash lookup per token.
struct FrequencyTable {
  explicit FrequencyTable(std::size_t size) : names(size), counts(size, 0) {}

  TextColumn names;
  CountColumn counts;

  /// Slot of name among the names in use, or -1.
  std::int64_t Find(TextId name) const;
  /// Adds 1 to the count of name, storing it in the first free slot when it is new.
  void AddOccurrence(TextId name);
  /// Number of names in use: the first free slot.
  std::size_t Used() const { return used_; }
  void Reset(std::size_t slots);
  /// Lets go of the lookup, as large as the pool, once the counting is done; the next Find
  /// builds it again from the names.
  void ReleaseLookup();

 private:
  void RebuildLookup() const;

  // The lookup is a cache of the names: Find may build it again.
  mutable std::vector<std::int32_t> slot_of_;  ///< indexed by TextId; -1 when absent
  mutable bool lookup_released_ = false;       ///< slot_of_ is empty until RebuildLookup
  std::size_t used_ = 0;
};

/// A ranked table: a frequency table's slots, all of them, reordered by descending count.
/// Before the first ranking it holds empty texts and zero counts.
struct RankedTable {
  explicit RankedTable(std::size_t size) : names(size, TextPool::kEmptyText), counts(size, 0) {}

  TextColumn names;
  CountColumn counts;
};

/// Every table of one analysis, and the pool their texts live in.
struct WorkTables {
  /// starting_slots (at least 1): the slots of every table after a reset; the product always
  /// uses TableSlots, since the tie order of the ranking depends on the size of the table.
  explicit WorkTables(std::size_t starting_slots = TableSlots);

  const std::size_t starting_slots;
  TextPool pool;

  TextColumn prem_tokens, cons_tokens;
  TextColumn prem_list, cons_list;
  FrequencyTable prem_freq, cons_freq;
  RankedTable prem_ranked, cons_ranked;
  IndexTable prem_index, cons_index;
};

/// Puts every table but the ranked ones into its start state: free slots, zero counts,
/// starting_slots slots. The ranked tables keep their content.
void ResetWorkTables(WorkTables& tables);

}  // namespace quorvel
