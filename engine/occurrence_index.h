#pragma once

#include <cstdint>

#include "line_buffer.h"
#include "workspace.h"

namespace quorvel {

/// Fills index from slot 0 with one entry per occurrence in list of every ranked name, grouped
/// by rank and in list order within a rank. current_rule is the rule number carried between
/// calls: set by every rule marker met, read by every entry recorded.
void BuildIndex(Workspace& ws, const TextColumn& ranked_names, const TextColumn& list,
                IndexTable& index, bool colon_exclusion, std::int32_t& current_rule);

/// Appends "item -> line !~ rank" for every entry in use.
void PrintIndex(const Workspace& ws, const IndexTable& index, LineBuffer& pane);

}  // namespace quorvel
