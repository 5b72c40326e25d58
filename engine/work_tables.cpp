/*
 * Storage behind the tables of one analysis: growth on write, counting of names, and the return to
 * a start state. A write past the end enlarges a table with free slots, so a list still ends at
 * its first free slot. Counting finds a name's slot through a lookup that can be dropped and is
 * rebuilt from the names at the next search. The tables share one pool of texts, and a reset
 * renumbers its ids, so each id that outlives the reset has to be rewritten.
 */
#include "work_tables.h"

#include <algorithm>
#include <string>

#include "huge_pages.h"

namespace quorvel {

namespace {

// Tables double when a writer runs past their end, so a log of any size fits.
std::size_t GrownSize(std::size_t size, std::size_t slot) {
  // With 4 slots, writing slot 4 gives 8 and writing slot 20 gives 21; slot + 1 also covers a
  // table of size 0.
  return std::max(size * 2, slot + 1);
}

}  // namespace

void TextColumn::Set(std::size_t slot, TextId text) {
  if (slot >= slots_.size()) Reserve(GrownSize(slots_.size(), slot));
  slots_[slot] = text;
}

void TextColumn::Reserve(std::size_t slots) {
  if (slots <= slots_.size()) return;
  ReserveLarge(slots_, slots);
  slots_.resize(slots, kFreeSlot);
}

std::size_t TextColumn::ListLength() const {
  // A column without a free slot counts in full, as find then returns the end.
  return std::find(slots_.begin(), slots_.end(), kFreeSlot) - slots_.begin();
}

void TextColumn::Reset(std::size_t slots, TextId fill) {
  slots_.assign(slots, fill);
  // assign keeps the capacity of a column that has grown; this asks for it back.
  slots_.shrink_to_fit();
}

void IndexTable::Set(std::size_t slot, const IndexEntry& entry) {
  if (slot >= entries_.size()) Reserve(GrownSize(entries_.size(), slot));
  entries_[slot] = entry;
}

void IndexTable::Reserve(std::size_t slots) {
  if (slots <= entries_.size()) return;
  ReserveLarge(entries_, slots);
  entries_.resize(slots);
}

std::size_t IndexTable::ListLength() const {
  return std::find_if(entries_.begin(), entries_.end(),
                      [](const IndexEntry& e) { return e.item == kFreeSlot; }) -
         entries_.begin();
}

void IndexTable::Reset(std::size_t slots) {
  entries_.assign(slots, IndexEntry{});
  entries_.shrink_to_fit();
}

std::int64_t FrequencyTable::Find(TextId name) const {
  if (lookup_released_) RebuildLookup();
  return name < slot_of_.size() ? slot_of_[name] : -1;
}

void FrequencyTable::ReleaseLookup() {
  slot_of_ = {};
  // Tells Find that the empty lookup now means unknown, not that every name is absent.
  lookup_released_ = true;
}

// Const because only the cache changes, but the Find that triggers it writes, so it must not
// overlap another Find.
void FrequencyTable::RebuildLookup() const {
  lookup_released_ = false;
  for (std::size_t slot = 0; slot < used_; ++slot) {
    const TextId name = names[slot];
    if (name >= slot_of_.size())
      slot_of_.resize(std::max<std::size_t>(name + 1, slot_of_.size() * 2), -1);
    slot_of_[name] = static_cast<std::int32_t>(slot);
  }
}

void FrequencyTable::AddOccurrence(TextId name) {
  std::int64_t slot = Find(name);
  if (slot < 0) {
    slot = static_cast<std::int64_t>(used_++);
    names.Set(slot, name);
    // counts follows names in size: a fifth name in a table of 4 grows both to 8.
    if (counts.size() < names.Size()) {
      ReserveLarge(counts, names.Size());
      counts.resize(names.Size(), 0);
    }
    if (name >= slot_of_.size()) {
      const std::size_t size = std::max<std::size_t>(name + 1, slot_of_.size() * 2);
      ReserveLarge(slot_of_, size);
      slot_of_.resize(size, -1);
    }
    slot_of_[name] = static_cast<std::int32_t>(slot);
  }
  ++counts[slot];
}

void FrequencyTable::Reset(std::size_t slots) {
  names.Reset(slots);
  counts.assign(slots, 0);
  counts.shrink_to_fit();
  slot_of_.clear();
  // With no names in use, the empty lookup is already right and needs no rebuild.
  lookup_released_ = false;
  used_ = 0;
}

namespace {

// The pool holds the texts of every table; after a reset only the ranked tables refer to it, so
// it is rebuilt from their names and does not grow from one analysis to the next.
void CompactPool(WorkTables& tables) {
  // Maps an old id to its position in kept: names 7, 3, 7 give kept_as[7] = 0 and kept_as[3] = 1.
  std::vector<TextId> kept_as(tables.pool.Size(), kFreeSlot);
  std::vector<std::string> kept;
  for (RankedTable* ranked : {&tables.prem_ranked, &tables.cons_ranked}) {
    for (TextId name : ranked->names.Slots()) {
      if (name == kFreeSlot || kept_as[name] != kFreeSlot) continue;
      kept_as[name] = static_cast<TextId>(kept.size());
      // Copies the text, since Clear comes before the texts are interned again.
      kept.emplace_back(tables.pool.View(name));
    }
  }
  tables.pool.Clear();
  std::vector<TextId> new_id(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) new_id[i] = tables.pool.Intern(kept[i]);
  for (RankedTable* ranked : {&tables.prem_ranked, &tables.cons_ranked}) {
    for (TextId& name : ranked->names.Slots())
      if (name != kFreeSlot) name = new_id[kept_as[name]];
  }
}

}  // namespace

WorkTables::WorkTables(std::size_t slots)
    : starting_slots(slots),
      prem_tokens(slots),
      cons_tokens(slots),
      prem_list(slots),
      cons_list(slots),
      prem_freq(slots),
      cons_freq(slots),
      prem_ranked(slots),
      cons_ranked(slots),
      prem_index(slots),
      cons_index(slots) {}

void ResetWorkTables(WorkTables& tables) {
  const std::size_t slots = tables.starting_slots;
  for (TextColumn* column :
       {&tables.prem_tokens, &tables.cons_tokens, &tables.prem_list, &tables.cons_list})
    column->Reset(slots);
  tables.prem_freq.Reset(slots);
  tables.cons_freq.Reset(slots);
  tables.prem_index.Reset(slots);
  tables.cons_index.Reset(slots);
  // Comes last, when the tables reset above no longer hold ids of the old pool.
  CompactPool(tables);
}

}  // namespace quorvel
