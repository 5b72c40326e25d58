#include "occurrence_index.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "huge_pages.h"
#include "int_conversion.h"
#include "token_classes.h"
#include "tokenizer.h"

namespace quorvel {

namespace {

// The positions in the side list of every text that can get an index entry, grouped by text
// (compressed rows: the positions of text id lie in positions[first[id]] .. first[id + 1]).
struct Occurrences {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> positions;
};

Occurrences GroupOccurrences(const std::vector<bool>& indexable, const TextColumn& list,
                             std::size_t length, std::size_t pool_size) {
  Occurrences occ;
  ReserveLarge(occ.first, pool_size + 1);
  occ.first.assign(pool_size + 1, 0);
  for (std::size_t t = 0; t < length; ++t)
    if (indexable[t]) ++occ.first[list[t] + 1];
  for (std::size_t id = 0; id < pool_size; ++id) occ.first[id + 1] += occ.first[id];
  ReserveLarge(occ.positions, occ.first[pool_size]);
  occ.positions.resize(occ.first[pool_size]);
  std::vector<std::uint32_t> next;
  ReserveLarge(next, pool_size);
  next.assign(occ.first.begin(), occ.first.end() - 1);
  for (std::size_t t = 0; t < length; ++t)
    if (indexable[t]) occ.positions[next[list[t]]++] = static_cast<std::uint32_t>(t);
  return occ;
}

}  // namespace

// Same entries, in the same order and with the same rule numbers, as scanning the whole side list
// once per ranked name; but each occurrence is looked up once.
void BuildIndex(Workspace& ws, const TextColumn& ranked_names, const TextColumn& list,
                IndexTable& index, bool colon_exclusion, std::int32_t& current_rule) {
  const std::size_t ranked = ranked_names.ListLength();
  if (ranked == 0) return;
  const TextPool& pool = ws.tables.pool;
  const std::size_t length = list.ListLength();

  // The rule number each position sees from the markers before it; positions before
  // first_marker see none.
  std::vector<std::int32_t> rule_at;
  ReserveLarge(rule_at, length);
  rule_at.resize(length);
  std::vector<bool> indexable(length, false);
  std::size_t first_marker = length;
  std::int32_t last_marker = 0;
  for (std::size_t t = 0; t < length; ++t) {
    const std::string_view text = pool.View(list[t]);
    if (IsRuleMarker(text)) {
      last_marker = RuleNumberOf(text);
      first_marker = std::min(first_marker, t);
    } else {
      indexable[t] = !(colon_exclusion && HasColonFifth(text));
    }
    rule_at[t] = last_marker;
  }
  const Occurrences occ = GroupOccurrences(indexable, list, length, pool.Size());
  index.Reserve(occ.positions.size());

  // Entries before every marker take the number carried into the scan of their rank: the one
  // given for the first rank, the list's last marker (if any) for the others.
  const std::int32_t carried_later = first_marker < length ? last_marker : current_rule;
  std::size_t k = 0;
  for (std::size_t r = 0; r < ranked; ++r) {
    ws.CheckStop();
    const TextId name = ranked_names[r];
    if (name >= pool.Size()) continue;
    const std::int32_t carried = r == 0 ? current_rule : carried_later;
    for (std::size_t p = occ.first[name]; p < occ.first[name + 1]; ++p) {
      const std::size_t t = occ.positions[p];
      const std::int32_t line = t < first_marker ? carried : rule_at[t];
      index.Set(k++, IndexEntry{name, line, static_cast<std::int32_t>(r + 1)});
    }
  }
  current_rule = carried_later;
}

namespace {

// The number of the last rule marker among the slots [from, to) of list, looking back from to.
std::optional<std::int32_t> LastMarker(const TextPool& pool, const TextColumn& list,
                                       std::size_t from, std::size_t to) {
  for (std::size_t t = to; t-- > from;) {
    const std::string_view text = pool.View(list[t]);
    if (IsRuleMarker(text)) return RuleNumberOf(text);
  }
  return std::nullopt;
}

// The rule number that BuildIndex of a side leaves in current_rule for the next side.
std::int32_t RuleCarriedOn(const TextPool& pool, const TextColumn& ranked_names,
                           const TextColumn& list, std::int32_t current_rule) {
  if (ranked_names.ListLength() == 0) return current_rule;
  return LastMarker(pool, list, 0, list.ListLength()).value_or(current_rule);
}

}  // namespace

void BuildItemIndex(Workspace& ws, const TextColumn& ranked_names, const TextColumn& list,
                    TextId item, IndexTable& index, bool colon_exclusion,
                    std::int32_t& current_rule) {
  const std::size_t ranked = ranked_names.ListLength();
  if (ranked == 0) return;
  const TextPool& pool = ws.tables.pool;
  const std::size_t length = list.ListLength();
  const std::int32_t carried_first = current_rule;
  const std::int32_t carried_later = RuleCarriedOn(pool, ranked_names, list, current_rule);
  current_rule = carried_later;

  const std::vector<TextId>& names = ranked_names.Slots();
  const std::size_t rank = std::find(names.begin(), names.begin() + ranked, item) - names.begin();
  if (rank == ranked || item >= pool.Size()) return;
  const std::string_view text = pool.View(item);
  if (IsRuleMarker(text) || (colon_exclusion && HasColonFifth(text))) return;

  // The rule number of an occurrence is that of the nearest marker before it: looking back only
  // as far as the previous occurrence reads every slot at most once.
  const std::vector<TextId>& slots = list.Slots();
  const auto end = slots.begin() + static_cast<std::ptrdiff_t>(length);
  std::optional<std::int32_t> rule;
  std::size_t searched = 0;  // slots below it have been looked at for markers
  std::size_t k = 0;
  for (auto at = std::find(slots.begin(), end, item); at != end;
       at = std::find(at + 1, end, item)) {
    ws.CheckStop();
    const std::size_t t = at - slots.begin();
    if (const auto nearer = LastMarker(pool, list, searched, t)) rule = nearer;
    searched = t + 1;
    const std::int32_t line = rule.value_or(rank == 0 ? carried_first : carried_later);
    index.Set(k++, IndexEntry{item, line, static_cast<std::int32_t>(rank + 1)});
  }
}

void IndexItem(Workspace& ws, std::string_view item, bool premise, bool consequence) {
  WorkTables& t = ws.tables;
  t.prem_index.Reset(t.starting_slots);
  t.cons_index.Reset(t.starting_slots);
  // No entry names a text that the pool lacks.
  const TextId id = t.pool.Find(item);
  if (id == kFreeSlot || !(premise || consequence)) return;
  // The consequence side carries on the rule number the premise side leaves, with or without
  // its entries.
  std::int32_t current_rule = 0;
  if (premise)
    BuildItemIndex(ws, t.prem_ranked.names, t.prem_list, id, t.prem_index, false, current_rule);
  else
    current_rule = RuleCarriedOn(t.pool, t.prem_ranked.names, t.prem_list, current_rule);
  if (consequence)
    BuildItemIndex(ws, t.cons_ranked.names, t.cons_list, id, t.cons_index, true, current_rule);
}

void PrintIndex(const Workspace& ws, const IndexTable& index, LineBuffer& pane) {
  const TextPool& pool = ws.tables.pool;
  const std::size_t length = index.ListLength();
  std::size_t bytes = 0;
  for (std::size_t k = 0; k < length; ++k) bytes += pool.View(index[k].item).size() + 20;
  pane.Reserve(bytes, length);
  // Index lines are never empty, so adding a block of them joined by line breaks adds the same
  // lines as adding them one by one.
  constexpr std::size_t kBlockBytes = 1 << 20;
  std::string block;
  block.reserve(std::min(bytes, kBlockBytes) + 256);
  for (std::size_t k = 0; k < length; ++k) {
    const IndexEntry& entry = index[k];
    if (!block.empty()) block += "\r\n";
    block += pool.View(entry.item);
    block += " -> ";
    block += IntToStr(entry.line);
    block += " !~ ";
    block += IntToStr(entry.rank);
    if (block.size() >= kBlockBytes) {
      ws.CheckStop();
      pane.Add(block);
      block.clear();
    }
  }
  if (!block.empty()) pane.Add(block);
}

}  // namespace quorvel
