/*
 * Carries out the steps of the metadata run as separate commands on the tables and text buffers of
 * one Workspace. Each command works on what earlier ones left there: the selections read the
 * tokens that Collect lists in memo_result, and SimilarRules and DistinctItems read the occurrence
 * indexes, which Correlations builds. The caller therefore sets the order. PremisePass and
 * ConsequencePass handle a whole side in one call and restart its counts, whereas CountPremises
 * and CountConsequences add to the counts they find.
 */
#include "stage_commands.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "int_conversion.h"
#include "metadata.h"
#include "ranking.h"
#include "tokenizer.h"

namespace quorvel::stage {

namespace {

// The unsorted count of one side: the side list counted on top of the counts already there.
void CountSide(Workspace& ws, const TextColumn& list, FrequencyTable& table,
               std::string_view header, bool skip_confidence) {
  ws.memo_temp.Clear();
  ListInto(ws, list, ws.memo_temp);
  ws.memo_result.Clear();
  // Counting the same list twice doubles its counts: a name found 3 times shows 3, then 6.
  CountTokens(ws, ws.memo_temp, table);
  // The table is not sorted here, so names appear in slot order.
  PrintRanked(ws, ws.memo_result, header, table.names, table.counts,
              {.threshold = 1, .skip_confidence = skip_confidence});
}

// Both members are slots in the index tables, not text ids or rule numbers.
struct Pair {
  std::size_t premise;
  std::size_t consequence;
};

// Every (premise entry, consequence entry) of one rule, premise entries from the second on.
std::vector<Pair> PairByRule(const IndexTable& prem, const IndexTable& cons) {
  std::unordered_map<std::int32_t, std::vector<std::size_t>> cons_by_rule;
  const std::size_t cons_length = cons.ListLength();
  // Slots are pushed in ascending order, which fixes the pair order: premise rules 0, 0, 1 and
  // consequence rules 0, 1, 1 give (1,0), (2,1), (2,2).
  for (std::size_t c = 0; c < cons_length; ++c) cons_by_rule[cons[c].line].push_back(c);
  std::vector<Pair> pairs;
  const std::size_t prem_length = prem.ListLength();
  for (std::size_t a = 1; a < prem_length; ++a) {
    const auto same_rule = cons_by_rule.find(prem[a].line);
    if (same_rule == cons_by_rule.end()) continue;
    for (std::size_t c : same_rule->second) pairs.push_back({a, c});
  }
  return pairs;
}

// The 1-based line of every pair whose premise item and consequence item are paired in at
// least two different rules, in pair order.
std::vector<std::int64_t> SelectSimilar(const std::vector<Pair>& pairs, const IndexTable& prem,
                                        const IndexTable& cons) {
  struct Rules {
    std::int32_t first;
    bool several = false;
  };
  std::unordered_map<std::uint64_t, Rules> rules_of_combination;
  auto combination = [&](const Pair& p) {
    // The premise id fills the upper half of the key, so swapping the two items gives another
    // combination.
    return (std::uint64_t{prem[p.premise].item} << 32) | cons[p.consequence].item;
  };
  for (const Pair& p : pairs) {
    const std::int32_t rule = prem[p.premise].line;
    auto [it, inserted] = rules_of_combination.try_emplace(combination(p), Rules{rule});
    // Comparing with the first rule is enough: if two rules differ, at least one of them differs
    // from the first.
    if (!inserted && it->second.first != rule) it->second.several = true;
  }
  std::vector<std::int64_t> similar;
  // A second pass is needed because an early pair may only qualify through a later one. Repeated
  // lines stay in the result.
  for (const Pair& p : pairs)
    if (rules_of_combination[combination(p)].several)
      similar.push_back(std::int64_t{prem[p.premise].line} + 1);
  return similar;
}

}  // namespace

void CopyBuffer(Workspace& ws) {
  ws.analysed_log = ws.Memo_input;
  ws.memo_buffer.SetText(ws.Memo_input.GetText());
}

void MarkRulesAppend(Workspace& ws) {
  MarkRules(ws, ws.memo_buffer, ws.memo_temp);
}

void SplitLines(Workspace& ws) {
  // The number of passes is fixed whatever the buffer's length, and tokens are appended to the
  // buffer being read, so a later pass can meet them.
  for (std::int64_t i = 0; i < 1000; ++i) {
    SplitInto(ws, ws.memo_result, ws.memo_temp.Line(i), '.');
    SplitInto(ws, ws.memo_result, ws.memo_buffer.Line(i), ' ');
    const std::size_t n = ws.memo_result.Count();
    for (std::size_t j = 0; j < n; ++j)
      ws.memo_buffer.Add(ws.memo_result.Line(static_cast<std::int64_t>(j)));
  }
}

void SplitImplication(Workspace& ws) {
  SplitInto(ws, ws.memo_buffer, ws.memo_buffer.GetText(), ' ');
}

void Collect(Workspace& ws) {
  CollectLines(ws, ws.memo_buffer, ws.tables.prem_tokens);
  // memo_result is not emptied first, so the tokens follow the lines it already holds.
  ListInto(ws, ws.tables.prem_tokens, ws.memo_result);
}

void SelectPremises(Workspace& ws) {
  SelectSide(ws, ws.memo_result, Side::Premise);
}

void SelectConsequences(Workspace& ws) {
  SelectSide(ws, ws.memo_result, Side::Consequence);
}

void CountPremises(Workspace& ws) {
  CountSide(ws, ws.tables.prem_list, ws.tables.prem_freq, kPremiseHeader, false);
}

void CountConsequences(Workspace& ws) {
  CountSide(ws, ws.tables.cons_list, ws.tables.cons_freq, "=Most Frequently Implications=", true);
}

void PremisePass(Workspace& ws) {
  std::fill(ws.tables.prem_freq.counts.begin(), ws.tables.prem_freq.counts.end(), 0);
  const LineBuffer& log = LoadLog(ws);
  BusyStart(ws, true);
  // No consequence pass follows here, so the side list stays in memo_temp.
  RankPremises(ws, log, true);
  PrintPremises(ws, 1);
  BusyEnd(ws, "Done");
  ws.host().EnableButton(QueryButton::FilterConfidence);
}

void ConsequencePass(Workspace& ws) {
  const LineBuffer& log = LoadLog(ws);
  std::fill(ws.tables.cons_freq.counts.begin(), ws.tables.cons_freq.counts.end(), 0);
  BusyStart(ws, true);
  // The default options cut the tokens from the log again, since no premise pass needs to have run
  // on it.
  RankConsequences(ws, log);
  PrintConsequences(ws, 1);
  BusyEnd(ws, "Done");
}

void Correlations(Workspace& ws) {
  IndexStage(ws);
}

void SimilarRules(Workspace& ws) {
  BusyStart(ws, false);
  const IndexTable& prem = ws.tables.prem_index;
  const IndexTable& cons = ws.tables.cons_index;
  const std::vector<std::int64_t> similar = SelectSimilar(PairByRule(prem, cons), prem, cons);

  ws.memo_sRules.Add("=Similar Rules=");
  ws.memo_sRules.Add("");
  std::int32_t listed = 0;
  std::unordered_set<std::int64_t> seen;
  for (std::int64_t line : similar) {
    if (line < 1 || !seen.insert(line).second) continue;
    ws.CheckStop();
    ++listed;
    ws.memo_sRules.Add(ws.analysed_log.Line(line - 1));
  }
  ws.memo_result.Add("Most Similar Lines: " + IntToStr(listed));
  BusyEnd(ws, "Done.");
}

void DistinctItems(Workspace& ws) {
  BusyStart(ws, false);
  const IndexTable& prem = ws.tables.prem_index;
  std::unordered_set<TextId> listed;
  const std::size_t length = prem.ListLength();
  // Index entries are grouped by rank, so the distinct items come out in rank order.
  for (std::size_t k = 0; k < length; ++k)
    if (listed.insert(prem[k].item).second) ws.memo_sRules.Add(ws.tables.pool.View(prem[k].item));
  BusyEnd(ws, "Done.");
}

}  // namespace quorvel::stage
