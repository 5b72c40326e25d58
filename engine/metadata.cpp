#include "metadata.h"

#include <cstdint>

#include "occurrence_index.h"
#include "ranking.h"

namespace quorvel {

void BusyStart(Workspace& ws, bool blink) {
  Host& host = ws.host();
  host.SetStatusVisible(true);
  host.SetStatusText(kBusyText);
  host.Repaint();
  if (blink) host.SetTimerEnabled(true);
}

void BusyEnd(Workspace& ws, std::string_view end_text) {
  Host& host = ws.host();
  host.SetStatusText(end_text);
  host.SetStatusVisible(true);
  host.SetTimerEnabled(false);
}

void LoadLog(Workspace& ws) {
  ws.memo_temp.Clear();
  ws.memo_buffer.SetText(ws.Memo_input.GetText());
}

void CollectLines(Workspace& ws, const LineBuffer& source, TextColumn& column, bool step_each) {
  const std::size_t n = source.Count();
  for (std::size_t i = 0; i < n; ++i) {
    if (step_each) ws.Step();
    column.Set(i, ws.tables.pool.Intern(source.Line(static_cast<std::int64_t>(i))));
  }
}

void ListInto(Workspace& ws, const TextColumn& column, LineBuffer& target, bool step_each) {
  const std::size_t length = column.ListLength();
  for (std::size_t s = 0; s < length; ++s) {
    if (step_each) ws.Step();
    target.Add(ws.tables.pool.View(column[s]));
  }
}

void RankPremises(Workspace& ws) {
  WorkTables& t = ws.tables;
  MarkRules(ws, ws.memo_buffer, ws.memo_temp, StepAt::BeforeEach);
  SplitInto(ws, ws.memo_buffer, ws.memo_temp.GetText(), '.');
  SplitInto(ws, ws.memo_buffer, ws.memo_buffer.TakeText(), ' ');
  CollectLines(ws, ws.memo_buffer, t.prem_tokens, true);
  ListInto(ws, t.prem_tokens, ws.memo_result, true);
  SelectSide(ws, ws.memo_result, Side::Premise, true);
  ws.memo_temp.Clear();
  ListInto(ws, t.prem_list, ws.memo_temp, true);
  ws.memo_result.Clear();
  CountTokens(ws, ws.memo_temp, t.prem_freq, true);
  CopyToRanked(t.prem_freq, t.prem_ranked);
  SortByCount(ws, t.prem_ranked);
}

void PrintPremises(Workspace& ws, int threshold) {
  const RankedTable& ranked = ws.tables.prem_ranked;
  PrintRanked(ws, ws.memo_result, kPremiseHeader, ranked.names, ranked.counts,
              {.threshold = threshold, .skip_confidence = false, .step_each_slot = false});
  ws.memo_result.Add("");
}

void RankConsequences(Workspace& ws, const ConsequenceSteps& steps) {
  WorkTables& t = ws.tables;
  MarkRules(ws, ws.memo_buffer, ws.memo_temp, steps.marking);
  SplitInto(ws, ws.memo_buffer, ws.memo_temp.GetText(), ' ');
  CollectLines(ws, ws.memo_buffer, t.cons_tokens, true);
  ws.memo_buffer.Clear();
  ListInto(ws, t.cons_tokens, ws.memo_buffer, steps.relisting_tokens);
  SelectSide(ws, ws.memo_buffer, Side::Consequence, true);
  ws.memo_temp.Clear();
  ListInto(ws, t.cons_list, ws.memo_temp, true);
  CountTokens(ws, ws.memo_temp, t.cons_freq, true);
  CopyToRanked(t.cons_freq, t.cons_ranked);
  SortByCount(ws, t.cons_ranked);
}

void PrintConsequences(Workspace& ws, int threshold) {
  const RankedTable& ranked = ws.tables.cons_ranked;
  PrintRanked(ws, ws.memo_result, kConsequenceHeader, ranked.names, ranked.counts,
              {.threshold = threshold, .skip_confidence = true, .step_each_slot = true});
}

void IndexStage(Workspace& ws) {
  WorkTables& t = ws.tables;
  std::int32_t current_rule = 0;
  BuildIndex(ws, t.prem_ranked.names, t.prem_list, t.prem_index, false, current_rule);
  BuildIndex(ws, t.cons_ranked.names, t.cons_list, t.cons_index, true, current_rule);
  ws.memo_result.Add("");
  PrintIndex(ws, t.prem_index, ws.Memo_DELETEME);
  PrintIndex(ws, t.cons_index, ws.Memo_DELETEME2);
}

void GenerateMetadata(Workspace& ws) {
  BusyStart(ws, true);
  ResetWorkTables(ws.tables);

  LoadLog(ws);
  RankPremises(ws);
  PrintPremises(ws, 2);

  ws.host().SetStatusVisible(true);
  ws.host().SetStatusText(kBusyText);
  ws.host().Repaint();

  LoadLog(ws);
  RankConsequences(ws, {});
  PrintConsequences(ws, 2);

  // The index stage takes no responsiveness step; the label stays shown while it works.
  ws.host().SetStatusText(kBusyText);
  ws.host().SetStatusVisible(true);
  IndexStage(ws);

  BusyEnd(ws, "Done.");
  for (QueryButton button :
       {QueryButton::CharFreq, QueryButton::FilterPreCon, QueryButton::FilterConfidence})
    ws.host().EnableButton(button);
}

}  // namespace quorvel
