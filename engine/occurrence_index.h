#pragma once

#include <cstdint>
#include <string_view>

#include "line_buffer.h"
#include "workspace.h"

namespace quorvel {

/// Fills index from slot 0 with one entry per occurrence in list of every ranked name, grouped
/// by rank and in list order within a rank. current_rule is the rule number carried between
/// calls: set by every rule marker met, read by every entry recorded.
void BuildIndex(Workspace& ws, const TextColumn& ranked_names, const TextColumn& list,
                IndexTable& index, bool colon_exclusion, std::int32_t& current_rule);

/// The entries BuildIndex gives item, and no other: the same entries in the same order, with the
/// same rule numbers and rank, and current_rule carried on alike. Reads the side list once and
/// resolves a rule number only where item occurs.
void BuildItemIndex(Workspace& ws, const TextColumn& ranked_names, const TextColumn& list,
                    TextId item, IndexTable& index, bool colon_exclusion,
                    std::int32_t& current_rule);

/// The index stage for one item: prem_index (when premise) and cons_index (when consequence) hold
/// the entries the full stage gives item on that side, the other index empty. All that the item
/// filter reads for item on those sides, without indexing every ranked name.
void IndexItem(Workspace& ws, std::string_view item, bool premise, bool consequence);

/// Appends "item -> line !~ rank" for every entry in use.
void PrintIndex(const Workspace& ws, const IndexTable& index, LineBuffer& pane);

}  // namespace quorvel
