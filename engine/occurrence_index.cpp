#include "occurrence_index.h"

#include <optional>
#include <string>
#include <vector>

#include "int_conversion.h"
#include "token_classes.h"
#include "tokenizer.h"

namespace quorvel {

namespace {

// The positions in the side list of every text that can get an index entry, grouped by text
// (compressed rows: the positions of text id lie in positions[first[id]] .. first[id + 1]).
struct Occurrences {
  std::vector<std::size_t> first;
  std::vector<std::size_t> positions;
};

Occurrences GroupOccurrences(const std::vector<bool>& indexable, const TextColumn& list,
                             std::size_t length, std::size_t pool_size) {
  Occurrences occ;
  occ.first.assign(pool_size + 1, 0);
  for (std::size_t t = 0; t < length; ++t)
    if (indexable[t]) ++occ.first[list[t] + 1];
  for (std::size_t id = 0; id < pool_size; ++id) occ.first[id + 1] += occ.first[id];
  occ.positions.resize(occ.first[pool_size]);
  std::vector<std::size_t> next(occ.first.begin(), occ.first.end() - 1);
  for (std::size_t t = 0; t < length; ++t)
    if (indexable[t]) occ.positions[next[list[t]]++] = t;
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

  // The rule number each position sees from the markers before it in the list.
  std::vector<std::optional<std::int32_t>> rule_at(length);
  std::vector<bool> indexable(length, false);
  std::optional<std::int32_t> last_marker;
  for (std::size_t t = 0; t < length; ++t) {
    const std::string_view text = pool.View(list[t]);
    if (!text.empty() && text[0] == '&') {
      if (IsRuleMarker(text)) last_marker = RuleNumberOf(text);
    } else {
      indexable[t] = !(colon_exclusion && HasColonFifth(text));
    }
    rule_at[t] = last_marker;
  }
  const Occurrences occ = GroupOccurrences(indexable, list, length, pool.Size());

  // Entries before every marker take the number carried into the scan of their rank: the one
  // given for the first rank, the list's last marker (if any) for the others.
  const std::int32_t carried_later = last_marker.value_or(current_rule);
  std::size_t k = 0;
  for (std::size_t r = 0; r < ranked; ++r) {
    const TextId name = ranked_names[r];
    if (name >= pool.Size()) continue;
    const std::int32_t carried = r == 0 ? current_rule : carried_later;
    for (std::size_t p = occ.first[name]; p < occ.first[name + 1]; ++p) {
      const std::size_t t = occ.positions[p];
      index.Set(k++, IndexEntry{name, rule_at[t].value_or(carried), static_cast<std::int32_t>(r + 1)});
    }
  }
  current_rule = carried_later;
}

void PrintIndex(const Workspace& ws, const IndexTable& index, LineBuffer& pane) {
  const std::size_t length = index.ListLength();
  std::string line;
  for (std::size_t k = 0; k < length; ++k) {
    const IndexEntry& entry = index[k];
    line.assign(ws.tables.pool.View(entry.item));
    line += " -> ";
    line += IntToStr(entry.line);
    line += " !~ ";
    line += IntToStr(entry.rank);
    pane.Add(line);
  }
}

}  // namespace quorvel
