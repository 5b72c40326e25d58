#include "metadata.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "occurrence_index.h"
#include "parallel_tokenizer.h"
#include "ranking.h"
#include "run_both.h"

namespace quorvel {

void BusyStart(Workspace& ws, bool blink) {
  Host& host = ws.host();
  host.SetStatusVisible(true);
  host.SetStatusText(kBusyText);
  if (blink) host.SetTimerEnabled(true);
}

void BusyEnd(Workspace& ws, std::string_view end_text) {
  Host& host = ws.host();
  host.SetStatusText(end_text);
  host.SetStatusVisible(true);
  host.SetTimerEnabled(false);
}

const LineBuffer& LoadLog(Workspace& ws) {
  ws.analysed_log = ws.Memo_input;
  ws.memo_temp.ClearKeepingStorage();
  // memo_buffer only holds the log for the marking, and the split replaces it right after: the
  // marking reads the log where it is when SetText would not change it.
  if (ws.Memo_input.HasOnlyLineBreakPairs()) return ws.Memo_input;
  ws.memo_buffer.SetText(ws.Memo_input.GetText());
  return ws.memo_buffer;
}

void CollectLines(Workspace& ws, const LineBuffer& source, TextColumn& column) {
  const std::size_t n = source.Count();
  column.Reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    ws.CheckStop();
    column.Set(i, ws.tables.pool.Intern(source.Line(static_cast<std::int64_t>(i))));
  }
}

KnownLines ListInto(Workspace& ws, const TextColumn& column, LineBuffer& target) {
  const TextPool& pool = ws.tables.pool;
  const std::size_t length = column.ListLength();
  std::size_t bytes = 0;
  for (std::size_t s = 0; s < length; ++s) bytes += pool.View(column[s]).size() + 2;
  target.Reserve(bytes, length);

  // On a text that ends with a line break (or is empty) every entry takes one line: entries are
  // lines themselves and hold no line break.
  const std::string& text = target.GetText();
  const bool one_line_each = text.empty() || text.ends_with("\r\n");
  const std::size_t first = target.Count();
  for (std::size_t s = 0; s < length; ++s) {
    ws.CheckStop();
    target.Add(pool.View(column[s]));
  }
  if (!one_line_each) return {};
  return {first, &column, length};
}

namespace {

// ListInto for a pane that the pass empties again before it ends: when every entry would take a
// line of its own, the entries are only taken as lines that follow the pane's own.
KnownLines ListPassingThrough(Workspace& ws, const TextColumn& column, LineBuffer& target) {
  const std::string& text = target.GetText();
  if (!(text.empty() || text.ends_with("\r\n"))) return ListInto(ws, column, target);
  return {target.Count(), &column, column.ListLength()};
}

}  // namespace

void TokenizeInto(Workspace& ws, const LineBuffer& log, TextColumn& column) {
  column.Reserve(MarkedTokenCount(log, ' '));
  std::size_t k = 0;
  ForEachMarkedToken(
      log, ' ', [&](std::string_view token) { column.Set(k++, ws.tables.pool.Intern(token)); },
      [&] { ws.CheckStop(); });
}

void CopyList(const TextColumn& list, TextColumn& column) {
  const std::size_t length = list.ListLength();
  column.Reserve(length);
  for (std::size_t s = 0; s < length; ++s) column.Set(s, list[s]);
}

namespace {

// The premise pass up to its tokens: prem_tokens, and the known names of the log (returned).
KnownNames TokenizePremises(Workspace& ws, const LineBuffer& log, bool side_list_stays) {
  WorkTables& t = ws.tables;
  if (!side_list_stays) {
    // The marked log and its premise tokens stand in memo_temp and memo_buffer only until the
    // consequence pass replaces them: the tokens go straight to the table.
    return TokenizeFindingNames(ws, log, t.prem_tokens);
  }
  MarkRules(ws, log, ws.memo_temp);
  SplitInto(ws, ws.memo_buffer, ws.memo_temp.GetText(), ' ');
  CollectLines(ws, ws.memo_buffer, t.prem_tokens);
  // The names come from the log alone, not from what memo_result held before it.
  return FindKnownNames(ws, t.prem_tokens);
}

// The premise pass up to its side list: the tokens of the log, its known names (returned) and
// the premise side list.
KnownNames SelectPremiseSide(Workspace& ws, const LineBuffer& log, bool side_list_stays) {
  KnownNames names = TokenizePremises(ws, log, side_list_stays);
  const KnownLines tokens = ListPassingThrough(ws, ws.tables.prem_tokens, ws.memo_result);
  SelectSide(ws, ws.memo_result, Side::Premise, tokens, &names);
  return names;
}

// A side list counted and ranked; source holds its lines (or they follow it, side_list).
void CountAndRank(Workspace& ws, const LineBuffer& source, const KnownLines& side_list,
                  FrequencyTable& freq, RankedTable& ranked) {
  CountTokens(ws, source, freq, side_list);
  freq.ReleaseLookup();
  CopyToRanked(freq, ranked);
  SortByCount(ws, ranked);
}

// The premise side list listed into memo_temp on its way to the counting, and memo_result
// emptied for the ranked lists.
KnownLines ListPremiseSide(Workspace& ws, bool side_list_stays) {
  WorkTables& t = ws.tables;
  ws.memo_temp.ClearKeepingStorage();
  const KnownLines side_list = side_list_stays ? ListInto(ws, t.prem_list, ws.memo_temp)
                                               : ListPassingThrough(ws, t.prem_list, ws.memo_temp);
  ws.memo_result.Clear();
  return side_list;
}

// The rest of the premise pass: the side list counted and ranked.
void CountPremiseSide(Workspace& ws, bool side_list_stays) {
  const KnownLines side_list = ListPremiseSide(ws, side_list_stays);
  CountAndRank(ws, ws.memo_temp, side_list, ws.tables.prem_freq, ws.tables.prem_ranked);
}

}  // namespace

KnownNames RankPremises(Workspace& ws, const LineBuffer& log, bool side_list_stays) {
  KnownNames names = SelectPremiseSide(ws, log, side_list_stays);
  CountPremiseSide(ws, side_list_stays);
  return names;
}

void PrintPremises(Workspace& ws, int threshold) {
  const RankedTable& ranked = ws.tables.prem_ranked;
  PrintRanked(ws, ws.memo_result, kPremiseHeader, ranked.names, ranked.counts,
              {.threshold = threshold, .skip_confidence = false});
  ws.memo_result.Add("");
}

// When the token list holds just the buffer's own lines, the buffer's text is already the result
// (its lines, each followed by a line break), and stays.
void RelistTokens(Workspace& ws, const TextColumn& tokens) {
  const std::size_t length = tokens.ListLength();
  const std::string& text = ws.memo_buffer.GetText();
  if (length == ws.memo_buffer.Count() && (text.empty() || text.ends_with("\r\n"))) return;
  ws.memo_buffer.Clear();
  ListInto(ws, tokens, ws.memo_buffer);
}

namespace {

// The consequence pass up to its side list; false when the pass ends there (nothing of the
// side list is asked for).
bool SelectConsequenceSide(Workspace& ws, const LineBuffer& log,
                           const ConsequenceOptions& options) {
  WorkTables& t = ws.tables;
  // The marked log stands in memo_temp only until the split: build the split directly, and only
  // when someone reads it.
  if (options.token_lines)
    ws.memo_buffer.AdoptText(MarkedSplitText(ws, log, ' '));
  else
    ws.memo_buffer.Clear();
  if (!options.side_list_lines && !options.ranking) return false;
  const TextColumn* tokens = &t.cons_tokens;  // the consequence tokens, wherever they stand
  std::optional<KnownNames> own_names;
  if (options.tokens_from_premises && options.token_table)
    CopyList(t.prem_tokens, t.cons_tokens);
  else if (options.tokens_from_premises)
    tokens = &t.prem_tokens;
  else if (options.token_lines)
    CollectLines(ws, ws.memo_buffer, t.cons_tokens);
  else
    own_names = TokenizeFindingNames(ws, log, t.cons_tokens);
  if (options.token_lines) RelistTokens(ws, *tokens);
  const KnownNames* names = options.names;
  if (!names) {
    if (!own_names) own_names = FindKnownNames(ws, *tokens);
    names = &*own_names;
  }
  SelectSide(ws, ws.memo_buffer, Side::Consequence, {0, tokens, tokens->ListLength()}, names);
  if (!options.premise_tokens_stay) t.prem_tokens.Reset(t.starting_slots);
  return true;
}

// The consequence side list listed into memo_temp, kept there or on its way to the counting.
KnownLines ListConsequenceSide(Workspace& ws, const ConsequenceOptions& options) {
  WorkTables& t = ws.tables;
  ws.memo_temp.Clear();
  return options.side_list_lines ? ListInto(ws, t.cons_list, ws.memo_temp)
                                 : ListPassingThrough(ws, t.cons_list, ws.memo_temp);
}

// The rest of the consequence pass: the side list, counted and ranked when asked.
void CountConsequenceSide(Workspace& ws, const ConsequenceOptions& options) {
  const KnownLines side_list = ListConsequenceSide(ws, options);
  if (!options.ranking) return;
  CountAndRank(ws, ws.memo_temp, side_list, ws.tables.cons_freq, ws.tables.cons_ranked);
}

// SelectPremiseSide, SelectConsequenceSide, CountPremiseSide and CountConsequenceSide of a run
// that lists neither side list nor the tokens, the two sides at once on a large log: both
// selections read the same tokens and names, and each counting its own list. memo_temp, which
// each side's counting reads, is emptied for both first: nothing is listed into it.
void RankBothSides(Workspace& ws, const LineBuffer& log, const ConsequenceOptions& options) {
  WorkTables& t = ws.tables;
  const bool at_once = ws.InParallel(log);
  KnownNames names = TokenizePremises(ws, log, false);
  ws.host().SetStatusVisible(true);
  ws.host().SetStatusText(kBusyText);
  LoadLog(ws);
  ws.memo_buffer.Clear();
  const KnownLines premise_tokens = ListPassingThrough(ws, t.prem_tokens, ws.memo_result);
  const KnownLines consequence_tokens{0, &t.prem_tokens, t.prem_tokens.ListLength()};
  SelectBothSides(ws, {ws.memo_result, premise_tokens}, {ws.memo_buffer, consequence_tokens}, names,
                  at_once);
  t.prem_tokens.Reset(t.starting_slots);

  const KnownLines premise_list = ListPremiseSide(ws, false);
  const KnownLines consequence_list = ListConsequenceSide(ws, options);
  RunBoth(
      at_once, [&] { CountAndRank(ws, ws.memo_temp, premise_list, t.prem_freq, t.prem_ranked); },
      [&] { CountAndRank(ws, ws.memo_temp, consequence_list, t.cons_freq, t.cons_ranked); });
  PrintPremises(ws, 2);
}

}  // namespace

void RankConsequences(Workspace& ws, const LineBuffer& log, const ConsequenceOptions& options) {
  if (SelectConsequenceSide(ws, log, options)) CountConsequenceSide(ws, options);
}

void PrintConsequences(Workspace& ws, int threshold) {
  const RankedTable& ranked = ws.tables.cons_ranked;
  PrintRanked(ws, ws.memo_result, kConsequenceHeader, ranked.names, ranked.counts,
              {.threshold = threshold, .skip_confidence = true});
}

void IndexStage(Workspace& ws, bool print_lines) {
  WorkTables& t = ws.tables;
  std::int32_t current_rule = 0;
  BuildIndex(ws, t.prem_ranked.names, t.prem_list, t.prem_index, false, current_rule);
  BuildIndex(ws, t.cons_ranked.names, t.cons_list, t.cons_index, true, current_rule);
  ws.memo_result.Add("");
  if (!print_lines) return;
  PrintIndex(ws, t.prem_index, ws.Memo_DELETEME);
  PrintIndex(ws, t.cons_index, ws.Memo_DELETEME2);
}

void GenerateMetadata(Workspace& ws, const RunOutputs& outputs) {
  BusyStart(ws, true);
  ws.deferred.Build(DeferredOutput::kIndexLines);
  ws.deferred.DropAll();
  ResetWorkTables(ws.tables);
  const bool ranking = outputs.ranked_lists || outputs.index || outputs.index_lines;
  // Every line of the log gets a rule marker of its own, and a rule line begins with its number;
  // the items and printed values add a few more. Growing the pool past the reserve would copy
  // its table and leave the old one behind in the heap.
  const std::size_t lines = ws.Memo_input.Count();
  ws.tables.pool.Reserve(2 * lines + lines / 16);

  // Nothing of the run reads the premise tokens once both sides are selected: unless a token
  // output is built now, they go before the consequence counting adds its tables. And when
  // nothing is listed into memo_temp either, both sides are selected before either is counted,
  // so that they go before any counting table comes (the passes' steps share no table and no
  // pane then, and the pool gets its texts in the same order).
  const bool premise_tokens_go = ranking && !outputs.token_tables && !outputs.token_lines;
  const bool select_both_first = premise_tokens_go && !outputs.consequence_list;
  KnownNames names;
  const ConsequenceOptions consequences{.tokens_from_premises = ranking,
                                        .token_table = outputs.token_tables,
                                        .token_lines = outputs.token_lines,
                                        .side_list_lines = outputs.consequence_list,
                                        .ranking = ranking,
                                        .premise_tokens_stay = !premise_tokens_go,
                                        .names = ranking ? &names : nullptr};
  // Between the passes and before the index stage the busy label is shown again, whatever phase
  // of its blink it was in.
  if (select_both_first) {
    RankBothSides(ws, LoadLog(ws), consequences);
  } else {
    if (ranking) {
      names = SelectPremiseSide(ws, LoadLog(ws), false);
      CountPremiseSide(ws, false);
      PrintPremises(ws, 2);
    }
    ws.host().SetStatusVisible(true);
    ws.host().SetStatusText(kBusyText);
    RankConsequences(ws, LoadLog(ws), consequences);
  }
  if (ranking) PrintConsequences(ws, 2);

  ws.host().SetStatusText(kBusyText);
  ws.host().SetStatusVisible(true);
  if (outputs.index || outputs.index_lines)
    IndexStage(ws, outputs.index_lines);
  else if (ranking)
    ws.memo_result.Add("");

  if (ranking) {
    const std::pair<DeferredOutput, bool> left_out[] = {
        {DeferredOutput::kIndex, !outputs.index && !outputs.index_lines},
        {DeferredOutput::kIndexLines, !outputs.index_lines},
        {DeferredOutput::kTokenLines, !outputs.token_lines},
        {DeferredOutput::kTokenTables, !outputs.token_tables},
        {DeferredOutput::kConsequenceList, !outputs.consequence_list},
        {DeferredOutput::kPremiseTokens, premise_tokens_go}};
    for (const auto& [output, left] : left_out)
      if (left) ws.deferred.Defer(output);
  }

  BusyEnd(ws, "Done.");
  for (QueryButton button :
       {QueryButton::CharFreq, QueryButton::FilterPreCon, QueryButton::FilterConfidence})
    ws.host().EnableButton(button);
}

void BuildDeferredIndex(Workspace& ws) {
  ws.deferred.Build(DeferredOutput::kIndex);
}

void BuildDeferredTokenLines(Workspace& ws) {
  ws.deferred.Build(DeferredOutput::kTokenLines);
}

void BuildDeferredConsequenceList(Workspace& ws) {
  ws.deferred.Build(DeferredOutput::kConsequenceList);
}

void BuildAllDeferred(Workspace& ws) {
  ws.deferred.BuildAll();
}

}  // namespace quorvel
