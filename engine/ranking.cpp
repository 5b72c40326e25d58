#include "ranking.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "int_conversion.h"
#include "token_classes.h"

namespace quorvel {

void CountTokens(Workspace& ws, const LineBuffer& source, FrequencyTable& table,
                 const KnownLines& known) {
  const std::size_t n = LineCount(source, known);
  for (std::size_t i = 0; i < n; ++i) {
    ws.CheckStop();
    table.AddOccurrence(LineId(ws, source, i, known));
  }
}

void CopyToRanked(const FrequencyTable& table, RankedTable& ranked) {
  ranked.names.Slots() = table.names.Slots();
  ranked.counts = table.counts;
  ranked.counts.resize(ranked.names.Size(), 0);
}

namespace {

bool IsUniform(const CountColumn& counts, const std::vector<TextId>& names, std::int64_t l,
               std::int64_t h) {
  for (std::int64_t s = l + 1; s <= h; ++s)
    if (counts[s] != counts[l] || names[s] != names[l]) return false;
  return true;
}

}  // namespace

void SortByCount(const Workspace& ws, CountColumn& counts, TextColumn& names, std::size_t lo,
                 std::size_t hi) {
  std::vector<TextId>& name_slots = names.Slots();
  // Each range is partitioned exactly as the recursive quicksort does it; the two parts of a
  // range are disjoint, so sorting them from an explicit stack (smaller part first, which bounds
  // the stack) gives the same result.
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges{{lo, hi}};
  while (!ranges.empty()) {
    const auto [l, h] = ranges.back();
    ranges.pop_back();
    // A range of equal slots (the free tail of a table, mostly) would only exchange equal
    // slots with each other: leave it as it is.
    if (IsUniform(counts, name_slots, l, h)) continue;
    const std::int32_t pivot = counts[(l + h) / 2];
    std::int64_t i = l;
    std::int64_t j = h;
    ws.CheckStop();
    do {
      while (counts[i] > pivot) ++i;
      while (counts[j] < pivot) --j;
      if (i <= j) {
        std::swap(counts[i], counts[j]);
        std::swap(name_slots[i], name_slots[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    const bool left = j > l;
    const bool right = i < h;
    if (left && right && j - l < h - i) {
      ranges.emplace_back(i, h);
      ranges.emplace_back(l, j);
    } else {
      if (left) ranges.emplace_back(l, j);
      if (right) ranges.emplace_back(i, h);
    }
  }
}

void SortByCount(const Workspace& ws, RankedTable& ranked) {
  if (ranked.counts.empty()) return;
  SortByCount(ws, ranked.counts, ranked.names, 0, ranked.counts.size() - 1);
}

void PrintRanked(const Workspace& ws, LineBuffer& target, std::string_view header,
                 const TextColumn& names, const CountColumn& counts, const PrintOptions& options) {
  target.Add(header);
  const std::size_t slots = std::min(names.Size(), counts.size());
  std::string line;
  for (std::size_t s = 0; s < slots && counts[s] > 0; ++s) {
    ws.CheckStop();
    const std::string_view name = ws.tables.pool.View(names[s]);
    if (options.skip_confidence && IsConfidenceToken(name)) continue;
    if (counts[s] <= options.threshold) continue;
    line.assign(name);
    line += ": ";
    line += IntToStr(counts[s]);
    target.Add(line);
  }
}

}  // namespace quorvel
