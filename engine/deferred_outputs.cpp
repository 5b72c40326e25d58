#include "deferred_outputs.h"

#include <cstddef>
#include <cstdint>
#include <span>

#include "metadata.h"
#include "occurrence_index.h"
#include "tokenizer.h"
#include "workspace.h"

namespace quorvel {

namespace {

// What an output reads that the run may have left out too.
std::span<const DeferredOutput> Needs(DeferredOutput output) {
  static constexpr DeferredOutput kIndex[] = {DeferredOutput::kIndex};
  static constexpr DeferredOutput kPremiseTokens[] = {DeferredOutput::kPremiseTokens};
  switch (output) {
    case DeferredOutput::kIndexLines:
      return kIndex;
    case DeferredOutput::kTokenLines:
    case DeferredOutput::kTokenTables:
      return kPremiseTokens;
    default:
      return {};
  }
}

constexpr DeferredOutput kEveryOutput[] = {
    DeferredOutput::kPremiseTokens, DeferredOutput::kIndex,           DeferredOutput::kIndexLines,
    DeferredOutput::kTokenLines,    DeferredOutput::kConsequenceList, DeferredOutput::kTokenTables};

// The log as the run's passes read it (see LoadLog): with_pairs holds it when the analysed log
// has line breaks other than CR LF pairs.
const LineBuffer& RunLog(const Workspace& ws, LineBuffer& with_pairs) {
  if (ws.analysed_log.HasOnlyLineBreakPairs()) return ws.analysed_log;
  with_pairs.SetText(ws.analysed_log.GetText());
  return with_pairs;
}

// The index lines go after what the panes hold. Stopped or failed halfway, the panes lose again
// what was added, so that building them later does not add it twice.
void PrintIndexLines(Workspace& ws) {
  const std::size_t premise_end = ws.Memo_DELETEME.GetText().size();
  const std::size_t consequence_end = ws.Memo_DELETEME2.GetText().size();
  try {
    PrintIndex(ws, ws.tables.prem_index, ws.Memo_DELETEME);
    PrintIndex(ws, ws.tables.cons_index, ws.Memo_DELETEME2);
  } catch (...) {
    ws.Memo_DELETEME.CutBackTo(premise_end);
    ws.Memo_DELETEME2.CutBackTo(consequence_end);
    throw;
  }
}

}  // namespace

void DeferredOutputs::Drop(std::initializer_list<DeferredOutput> outputs) {
  for (const DeferredOutput output : outputs) pending_ &= static_cast<std::uint8_t>(~Bit(output));
}

void DeferredOutputs::Build(DeferredOutput output) {
  if (!Pending(output)) return;
  for (const DeferredOutput need : Needs(output)) Build(need);
  BuildItself(output);
  pending_ &= static_cast<std::uint8_t>(~Bit(output));
}

void DeferredOutputs::BuildAll() {
  for (const DeferredOutput output : kEveryOutput) Build(output);
}

// The run's own steps, on the tables it left: the consequence pass took its tokens from the
// premise pass, and the index stage numbers rules from 0 on. Each step may run again after a
// stop: it starts from the tables, or from an empty pane.
void DeferredOutputs::BuildItself(DeferredOutput output) {
  WorkTables& t = ws_.tables;
  switch (output) {
    case DeferredOutput::kPremiseTokens: {
      // The pool holds every token of the log, so they get the ids they had.
      LineBuffer with_pairs;
      t.prem_tokens.Reset(t.starting_slots);
      TokenizeInto(ws_, RunLog(ws_, with_pairs), t.prem_tokens);
      return;
    }
    case DeferredOutput::kIndex: {
      std::int32_t current_rule = 0;
      BuildIndex(ws_, t.prem_ranked.names, t.prem_list, t.prem_index, false, current_rule);
      BuildIndex(ws_, t.cons_ranked.names, t.cons_list, t.cons_index, true, current_rule);
      return;
    }
    case DeferredOutput::kIndexLines:
      PrintIndexLines(ws_);
      return;
    case DeferredOutput::kTokenLines: {
      LineBuffer with_pairs;
      ws_.memo_buffer.AdoptText(MarkedSplitText(ws_, RunLog(ws_, with_pairs), ' '));
      RelistTokens(ws_, Pending(DeferredOutput::kTokenTables) ? t.prem_tokens : t.cons_tokens);
      return;
    }
    case DeferredOutput::kConsequenceList:
      // The run left memo_temp empty, and listed nothing into it since: the list goes in as the
      // run would have put it.
      ws_.memo_temp.Clear();
      ListInto(ws_, t.cons_list, ws_.memo_temp);
      return;
    case DeferredOutput::kTokenTables:
      CopyList(t.prem_tokens, t.cons_tokens);
      return;
  }
}

}  // namespace quorvel
