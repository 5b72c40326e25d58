#include "item_filter.h"

#include <cstdint>
#include <string>

#include "errors.h"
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
    ws.CheckStop();
    const IndexEntry& entry = index[slot];
    if (entry.item != id) continue;
    ws.memo_sRules.Add(ws.analysed_log.Line(entry.line));
    ++matches;
  }
}

/// What the copied rule lines of one side add to memo_sRules.
struct Copied {
  std::size_t bytes = 0;
  std::size_t lines = 0;
};

Copied CopiedLines(const Workspace& ws, const IndexTable& index, std::string_view item) {
  Copied copied;
  const TextId id = ws.tables.pool.Find(item);
  if (id == kFreeSlot) return copied;
  const std::size_t entries = index.ListLength();
  for (std::size_t slot = 0; slot < entries; ++slot) {
    if (index[slot].item != id) continue;
    copied.bytes += ws.analysed_log.Line(index[slot].line).size() + 2;
    ++copied.lines;
  }
  return copied;
}

}  // namespace

void FilterItem(Workspace& ws, std::string_view item, bool premise, bool consequence) {
  // Every occurrence copies its whole rule line, so an item repeated all along a long line copies
  // that line many times over. A result the pane cannot hold is refused before anything is added,
  // rather than filling the memory on the way to that error.
  const Copied prem = premise ? CopiedLines(ws, ws.tables.prem_index, item) : Copied{};
  const Copied cons = consequence ? CopiedLines(ws, ws.tables.cons_index, item) : Copied{};
  const std::size_t bytes = prem.bytes + cons.bytes;
  if (ws.memo_sRules.GetText().size() + bytes > LineBuffer::kCapacity)
    throw QuorvelError("Text exceeds memo capacity");
  // Room for the headers too (and a line break before the first), so that the pane never grows,
  // and copies what it holds, after most of the lines are in.
  const std::size_t headers = 2 * (item.size() + 32);
  ws.memo_sRules.Reserve(bytes + headers, prem.lines + cons.lines + 2);

  std::int32_t matches = 0;
  if (premise) ScanSide(ws, ws.tables.prem_index, "=Premisses with ", item, matches);
  if (consequence) ScanSide(ws, ws.tables.cons_index, "=Consequences with ", item, matches);
  ws.memo_result.Add("");
  ws.memo_result.Add(QuotedLine("Lines with ", item, ": " + IntToStr(matches)));
}

}  // namespace quorvel
