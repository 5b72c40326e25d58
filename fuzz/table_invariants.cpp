/*
 * Checks the engine's tables in two ways: by rules they must keep among themselves, and against
 * the plain reference run. CheckTables follows each side from its list through the frequency and
 * ranked tables to the index, in an order that has text ids checked against the pool before they
 * serve as subscripts. CheckAgainstReference compares tables and panes with the reference, and
 * CheckItemIndex does so for an index restricted to one item. The outputs requested decide which
 * tables are examined, and the workspace is only read.
 */
#include "table_invariants.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_checks.h"

namespace quorvel::fuzz {

namespace {

// Borrows the tables of one side, so that one set of checks serves both. It holds references and
// must not outlive the WorkTables it was made from.
struct SideTables {
  const TextColumn& list;
  const FrequencyTable& frequency;
  const RankedTable& ranked;
  const IndexTable& index;
  bool colon_exclusion;
};

void CheckList(const TextPool& pool, const TextColumn& list) {
  const std::size_t length = list.ListLength();
  for (std::size_t s = 0; s < length; ++s) {
    // The range test comes before View, which is given the id on the next line.
    Require(list[s] < pool.Size(), "a side list slot holds a pooled text");
    const std::string_view t = pool.View(list[s]);
    Require(IsMarker(t) || IsItem(t), "a side list holds only rule markers and items");
  }
}

/// Occurrences of every text in the side list, indexed by text id.
std::vector<std::int64_t> Occurrences(const TextPool& pool, const TextColumn& list) {
  // One counter for each pooled text, so the list's ids can be used as subscripts directly.
  // CheckList must have passed first, since no id is tested here.
  std::vector<std::int64_t> occurrences(pool.Size(), 0);
  const std::size_t length = list.ListLength();
  for (std::size_t s = 0; s < length; ++s) ++occurrences[list[s]];
  return occurrences;
}

// Ties each name in use to an independent count of the side list, then closes the gap from the
// other end, so that no list entry can be left without a name.
void CheckFrequency(const TextPool& pool, const SideTables& side,
                    const std::vector<std::int64_t>& occurrences, std::size_t starting_slots) {
  const FrequencyTable& table = side.frequency;
  const std::size_t used = table.Used();
  const std::size_t slots = table.names.Size();
  Require(table.counts.size() == slots, "names and counts of a frequency table have one size");
  Require(used <= slots, "a frequency table holds its names");
  // With 4 starting slots, 3 or 4 names must leave exactly 4 slots, while 5 names need at least 5.
  // The exact size after growth is left to CompareSide, which compares the ranked table's size
  // with the reference.
  Require(used <= starting_slots ? slots == starting_slots : slots >= used,
          "a frequency table grows only when its slots run out");
  std::vector<bool> seen(pool.Size(), false);
  std::int64_t sum = 0;
  for (std::size_t s = 0; s < used; ++s) {
    const TextId name = table.names[s];
    Require(name < pool.Size(), "a name in use is a pooled text");
    Require(!seen[name], "the names in use are distinct");
    seen[name] = true;
    Require(table.counts[s] > 0, "a name in use is counted");
    Require(table.counts[s] == occurrences[name], "a count is the name's occurrences");
    Require(table.Find(name) == static_cast<std::int64_t>(s), "lookup finds a name's slot");
    sum += table.counts[s];
  }
  for (std::size_t s = used; s < slots; ++s)
    Require(table.names[s] == kFreeSlot && table.counts[s] == 0, "slots past the names are free");
  const std::size_t length = side.list.ListLength();
  // A list of a marker, a, b and a again gives counts 1, 2 and 1, which add up to its length of 4.
  Require(sum == static_cast<std::int64_t>(length),
          "the counts add up to the length of the side list");
  for (std::size_t s = 0; s < length; ++s)
    Require(seen[side.list[s]], "every side list entry is named in the frequency table");
}

// Shows that the ranked table is a reordering of the frequency table: as many names, all distinct,
// each with its old count. The order among equal counts is not tested here, as that needs the
// reference.
void CheckRanked(const TextPool& pool, const SideTables& side) {
  const FrequencyTable& table = side.frequency;
  const RankedTable& ranked = side.ranked;
  const std::size_t used = table.Used();
  Require(ranked.names.Size() == table.names.Size() && ranked.counts.size() == ranked.names.Size(),
          "a ranked table has every slot of its frequency table");
  std::vector<bool> seen(pool.Size(), false);
  for (std::size_t s = 0; s < ranked.counts.size(); ++s) {
    if (s > 0) Require(ranked.counts[s - 1] >= ranked.counts[s], "ranked counts never increase");
    const TextId name = ranked.names[s];
    // Names in use have counts of at least 1 and free slots have 0, so descending order puts the
    // free slots last. With 3 names in 4 slots only the last one is free.
    if (s >= used) {
      Require(name == kFreeSlot && ranked.counts[s] == 0, "ranked slots past the names are free");
      continue;
    }
    Require(name < pool.Size() && !seen[name], "ranked names are distinct texts");
    seen[name] = true;
    // A negative slot means the name was not found, so the sign is tested before the slot is used
    // as a subscript.
    const std::int64_t slot = table.Find(name);
    Require(slot >= 0 && table.counts[slot] == ranked.counts[s],
            "a ranked name keeps its frequency count");
  }
  Require(ranked.names.ListLength() == used, "the ranked names in use are the counted ones");
}

// Markers never enter an index. With the exclusion on, neither does a text whose fifth character
// is a colon: "abcd:x" is left out and "abc:x" stays. The size test keeps t[4] within the text.
bool Indexable(std::string_view t, bool colon_exclusion) {
  return !IsMarker(t) && !(colon_exclusion && t.size() >= 5 && t[4] == ':');
}

// Rebuilds what the index must contain in two passes over the side list, first counting and then
// filling, and then matches the entries against it. It relies on CheckList and CheckRanked having
// passed for the same side.
void CheckIndex(const TextPool& pool, const SideTables& side) {
  const std::size_t used = side.frequency.Used();
  const TextColumn& list = side.list;

  // Each text's indexable positions in the side list, in order, with the marker before each:
  // those of text id are rules[first[id]] .. rules[first[id + 1]].
  const std::size_t length = list.ListLength();
  // Counts are stored one place up, at id + 1, so that the running sum turns them into starting
  // positions. Counts of 2, 0 and 3 for ids 0 to 2 become 0, 2, 2, 5, and the last element is the
  // total.
  std::vector<std::size_t> first(pool.Size() + 1, 0);
  for (std::size_t s = 0; s < length; ++s)
    if (Indexable(pool.View(list[s]), side.colon_exclusion)) ++first[list[s] + 1];
  for (std::size_t id = 0; id < pool.Size(); ++id) first[id + 1] += first[id];
  const std::size_t indexable = first[pool.Size()];
  std::vector<std::optional<std::int32_t>> rules(indexable);
  // A write position for each text, copied so that first keeps the range bounds needed again
  // below.
  std::vector<std::size_t> next(first.begin(), first.end() - 1);
  // Stays empty until the first marker, so items standing before it are recorded without a rule.
  std::optional<std::int32_t> rule;
  for (std::size_t s = 0; s < length; ++s) {
    const std::string_view t = pool.View(list[s]);
    // The rule number is the marker's text after its first character. The result is dereferenced
    // untested, so whatever IsMarker accepts must parse as a 32-bit integer.
    if (IsMarker(t)) rule = *ReferenceStrToInt(t.substr(1));
    // For a marker numbered 7, a, b, a marker numbered 9 and a again, the rules of a are 7 and 9
    // and that of b is 7.
    if (Indexable(t, side.colon_exclusion)) rules[next[list[s]]++] = rule;
  }

  const IndexTable& index = side.index;
  const std::size_t entries = index.ListLength();
  Require(entries == indexable, "one index entry per indexable side list occurrence");
  std::vector<std::size_t> seen(pool.Size(), 0);
  for (std::size_t k = 0; k < entries; ++k) {
    const IndexEntry& e = index[k];
    Require(e.rank >= 1 && static_cast<std::size_t>(e.rank) <= used, "ranks are in range");
    // Ranks count from 1, hence the subtraction. Equality with a ranked name in use also proves
    // e.item to be a pooled text, which the subscripts below depend on.
    Require(side.ranked.names[e.rank - 1] == e.item, "an entry names the item of its rank");
    if (k > 0) Require(index[k - 1].rank <= e.rank, "entries are grouped in rank order");
    // The n-th entry of an item is paired with its n-th occurrence in the side list, so entries of
    // one item must keep list order.
    const std::size_t n = seen[e.item]++;
    // Keeps the lookup in rules inside this item's own range. Since the totals are equal as well,
    // no item can have too few entries either.
    Require(n < first[e.item + 1] - first[e.item], "an item has no more entries than occurrences");
    // For an item before the first marker there is no rule to compare with, and its line is left
    // untested here; CompareSide compares it with the reference.
    if (const auto& before = rules[first[e.item] + n])
      Require(e.line == *before, "an entry takes the rule of the marker before it");
  }
  for (std::size_t k = entries; k < index.Size(); ++k)
    Require(index[k].item == kFreeSlot, "index slots past the entries are free");
}

// The order matters: Occurrences needs the ids checked by CheckList, CheckRanked looks names up in
// the frequency table, and CheckIndex uses ranked names as subscripts.
void CheckSide(const TextPool& pool, const SideTables& side, std::size_t starting_slots,
               bool index) {
  CheckList(pool, side.list);
  CheckFrequency(pool, side, Occurrences(pool, side.list), starting_slots);
  CheckRanked(pool, side);
  if (index) CheckIndex(pool, side);
}

template <typename Texts>
void CheckColumn(const TextPool& pool, const TextColumn& column, const Texts& expected,
                 const char* what) {
  // Equal lengths are required first, so the loop stays within both sequences.
  Require(column.ListLength() == expected.size(), what);
  for (std::size_t s = 0; s < expected.size(); ++s)
    Require(pool.View(column[s]) == expected[s], what);
}

// Stricter than CheckSide, as it fixes the exact order of names, ties and entries. Texts are
// compared rather than ids, because the reference holds views and has no pool.
void CompareSide(const TextPool& pool, const SideTables& side, const ReferenceSide& reference,
                 bool index) {
  CheckColumn(pool, side.list, reference.List(), "the side list is as selected");
  const Views& names = reference.frequency.names;
  Require(side.frequency.Used() == names.size(), "the frequency table has every distinct entry");
  for (std::size_t s = 0; s < names.size(); ++s) {
    Require(pool.View(side.frequency.names[s]) == names[s], "names stand in order of first use");
    Require(side.frequency.counts[s] == reference.frequency.counts[s], "counts are as counted");
  }
  const RankedTable& ranked = side.ranked;
  Require(ranked.counts.size() == reference.ranked.counts.size(), "ranked sizes agree");
  for (std::size_t s = 0; s < ranked.counts.size(); ++s) {
    // The id is a position in names, not a pool id. It is negative for a free slot, in which case
    // names is not subscripted.
    const std::int64_t id = reference.ranked.ids[s];
    Require(ranked.counts[s] == reference.ranked.counts[s], "ranked counts are in sort order");
    Require(id < 0 ? ranked.names[s] == kFreeSlot : pool.View(ranked.names[s]) == names[id],
            "ranked names are in the quicksort's order, ties included");
  }
  if (!index) return;
  const std::size_t entries = side.index.ListLength();
  Require(entries == reference.index.size(), "the index has the scan's number of entries");
  for (std::size_t k = 0; k < entries; ++k) {
    const IndexEntry& e = side.index[k];
    const ReferenceEntry& r = reference.index[k];
    Require(pool.View(e.item) == r.item && e.line == r.line && e.rank == r.rank,
            "index entries are those of the scan per ranked name, rule numbers carried");
  }
}

SideTables Premise(const WorkTables& t) {
  return {t.prem_list, t.prem_freq, t.prem_ranked, t.prem_index, false};
}
// Only this side turns the colon exclusion on, which affects which items CheckIndex expects.
SideTables Consequence(const WorkTables& t) {
  return {t.cons_list, t.cons_freq, t.cons_ranked, t.cons_index, true};
}

/// Whether text is before followed by after, without joining them.
bool IsFollowedBy(std::string_view text, std::string_view before, std::string_view after) {
  // The length test must come first: it ensures that before is no longer than text, without which
  // the second substr could throw.
  return text.size() == before.size() + after.size() && text.substr(0, before.size()) == before &&
         text.substr(before.size()) == after;
}

// Each of these outputs is enough for the ranked tables to be checked.
bool Ranks(const RunOutputs& outputs) {
  return outputs.ranked_lists || outputs.index || outputs.index_lines;
}

}  // namespace

// Returns early for a run without ranked output, whose tables are not held to these rules. Index
// lines alone are enough to have the index tables checked too.
void CheckTables(const Workspace& ws, const RunOutputs& outputs) {
  if (!Ranks(outputs)) return;
  const WorkTables& t = ws.tables;
  const bool index = outputs.index || outputs.index_lines;
  CheckSide(t.pool, Premise(t), t.starting_slots, index);
  CheckSide(t.pool, Consequence(t), t.starting_slots, index);
  Require(ws.memo_result.GetText().starts_with("=Most Frequently Premisses=\r\n"),
          "memo_result starts with the premise header");
  Require(ws.memo_result.GetText().ends_with("\r\n"), "memo_result ends with a line break");
}

// The two "before" texts are what the index line panes held ahead of the run, needed because the
// run adds to those panes instead of replacing their text.
void CheckAgainstReference(const Workspace& ws, const ReferenceRun& reference,
                           std::string_view premise_lines_before,
                           std::string_view consequence_lines_before, const RunOutputs& outputs) {
  const WorkTables& t = ws.tables;
  const Views& input_lines = reference.InputLines();
  Require(ws.Memo_input.Count() == input_lines.size(), "the log has its lines");
  for (std::size_t i = 0; i < input_lines.size(); ++i)
    Require(ws.Memo_input.Line(static_cast<std::int64_t>(i)) == input_lines[i],
            "the log's lines are cut at CR LF, CR and LF");
  // A run that builds no token output lets go of the premise tokens (a later command cuts them
  // again).
  if (Ranks(outputs) && (outputs.token_tables || outputs.token_lines))
    CheckColumn(t.pool, t.prem_tokens, reference.premise.Tokens(),
                "premise tokens split at blanks");
  if (outputs.token_tables && (Ranks(outputs) || outputs.consequence_list))
    CheckColumn(t.pool, t.cons_tokens, reference.consequence.Tokens(),
                "consequence tokens split at blank");
  if (Ranks(outputs)) {
    // Index entries are compared one by one only when outputs.index is set; for index lines alone,
    // the text of the lines is compared at the end.
    CompareSide(t.pool, Premise(t), reference.premise, outputs.index);
    CompareSide(t.pool, Consequence(t), reference.consequence, outputs.index);
    Require(ws.memo_result.GetText() == reference.memo_result,
            "memo_result holds the ranked lists");
  }
  if (outputs.token_lines)
    Require(ws.memo_buffer.GetText() == reference.MemoBuffer(), "memo_buffer holds the tokens");
  // This output can be requested without any ranked one, and CompareSide is then skipped, so the
  // list is compared here as well.
  if (outputs.consequence_list) {
    CheckColumn(t.pool, t.cons_list, reference.consequence.List(), "the side list is as selected");
    Require(ws.memo_temp.GetText() == reference.MemoTemp(), "memo_temp holds the consequence list");
  }
  if (!outputs.index_lines) return;
  Require(
      IsFollowedBy(ws.Memo_DELETEME.GetText(), premise_lines_before, reference.premise_index_lines),
      "the premise index lines are appended");
  Require(IsFollowedBy(ws.Memo_DELETEME2.GetText(), consequence_lines_before,
                       reference.consequence_index_lines),
          "the consequence index lines are appended");
}

// The flags premise and consequence tell which sides were searched for item. Expected entries are
// those of the full index filtered by item, with their order, rule numbers and ranks unchanged.
void CheckItemIndex(const Workspace& ws, std::string_view item, bool premise, bool consequence,
                    const ReferenceRun& reference) {
  const TextPool& pool = ws.tables.pool;
  const auto compare = [&](const IndexTable& index, const std::vector<ReferenceEntry>& expected,
                           bool searched) {
    std::size_t k = 0;
    if (searched) {
      for (const ReferenceEntry& r : expected) {
        if (r.item != item) continue;
        // Tested before the entry is read, so an index that is too short fails here and is not
        // read past its list.
        Require(k < index.ListLength(), "the item's index has every entry of the full index");
        const IndexEntry& e = index[k++];
        Require(pool.View(e.item) == r.item && e.line == r.line && e.rank == r.rank,
                "the item's index entries are those of the full index");
      }
    }
    // If the full index holds a, a and b, a search for a ends with k at 2. For a side that was not
    // searched k stays 0, so its index must be empty.
    Require(index.ListLength() == k, "the item's index holds no other entry");
  };
  compare(ws.tables.prem_index, reference.premise.index, premise);
  compare(ws.tables.cons_index, reference.consequence.index, consequence);
}

}  // namespace quorvel::fuzz
