#pragma once

#include <cstddef>
#include <string_view>

#include "line_buffer.h"
#include "tokenizer.h"
#include "workspace.h"

namespace quorvel {

/// Adds every line of source to the frequency table: a known name's count grows by 1, a new name
/// is stored in the first free slot. Counts are not set to 0 first.
void CountTokens(Workspace& ws, const LineBuffer& source, FrequencyTable& table,
                 const KnownLines& known = {});

/// Copies every slot of the frequency table into the ranked table.
void CopyToRanked(const FrequencyTable& table, RankedTable& ranked);

/// Sorts slots lo to hi by descending count, moving the names along: the quicksort whose tie
/// order the printed lists and the ranks depend on.
void SortByCount(const Workspace& ws, CountColumn& counts, TextColumn& names, std::size_t lo,
                 std::size_t hi);
/// SortByCount over every slot of the ranked table.
void SortByCount(const Workspace& ws, RankedTable& ranked);

struct PrintOptions {
  int threshold = 2;             ///< a name is printed when its count is greater
  bool skip_confidence = false;  ///< confidence tokens print nothing
};

/// Adds the header, then "name: count" for every slot from 0 while the count is above 0.
void PrintRanked(const Workspace& ws, LineBuffer& target, std::string_view header,
                 const TextColumn& names, const CountColumn& counts, const PrintOptions& options);

}  // namespace quorvel
