#include "item_filter.h"

#include <cstdint>
#include <string>

#include "int_conversion.h"

namespace quorvel {

namespace {

std::string QuotedLine(std::string_view before, std::string_view item, std::string_view after) {
  std::string line;
  line.reserve(before.size() + item.size() + after.size() + 2);
  line.append(before).append("\"").append(item).append("\"").append(after);
  return line;
}

/// Adds the header, then the rule line of every entry of index whose item is the filter text.
void ScanSide(Workspace& ws, const IndexTable& index, std::string_view header_start,
              std::string_view item, std::int32_t& matches) {
  ws.memo_sRules.Add(QuotedLine(header_start, item, "="));
  // Equal texts have equal ids; a text the pool lacks stands in no entry.
  const TextId id = ws.tables.pool.Find(item);
  if (id == kFreeSlot) return;
  const std::size_t entries = index.ListLength();
  for (std::size_t slot = 0; slot < entries; ++slot) {
    const IndexEntry& entry = index[slot];
    if (entry.item != id) continue;
    ws.memo_sRules.Add(ws.Memo_input.Line(entry.line));
    ++matches;
  }
}

}  // namespace

void FilterItem(Workspace& ws, std::string_view item, bool premise, bool consequence) {
  std::int32_t matches = 0;
  if (premise) ScanSide(ws, ws.tables.prem_index, "=Premisses with ", item, matches);
  if (consequence) ScanSide(ws, ws.tables.cons_index, "=Consequences with ", item, matches);
  ws.memo_result.Add("");
  ws.memo_result.Add(QuotedLine("Lines with ", item, ": " + IntToStr(matches)));
}

}  // namespace quorvel
