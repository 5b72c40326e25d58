#include "metadata.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <stop_token>
#include <string_view>
#include <utility>

#include "errors.h"
#include "occurrence_index.h"
#include "ranking.h"
#include "test_support.h"

namespace quorvel {
namespace {

using test_support::LineDiff;
using test_support::LinesOf;
using test_support::ListTexts;
using test_support::ReadFixture;
using test_support::Strings;

Strings IndexLines(const LineBuffer& pane) {
  return LinesOf(pane);
}

// The four-rule example of the run.
constexpr const char* kFourRules =
    " 1. colour=red 12 ==> shape=oval 9    conf:(0.75)\n"
    " 2. size=small 10 ==> shape=oval 8    conf:(0.8)\n"
    " 3. colour=red size=small 6 ==> shape=oval 6    conf:(1)\n"
    " 4. colour=red 12 ==> size=small 6    conf:(0.5)\n";

class RecordingHost : public Host {
 public:
  void SetStatusText(std::string_view text) override {
    events.push_back("text " + std::string(text));
  }
  void SetStatusVisible(bool visible) override { events.push_back(visible ? "show" : "hide"); }
  void SetTimerEnabled(bool enabled) override {
    events.push_back(enabled ? "timer on" : "timer off");
    if (enabled && fail_at_blink) throw QuorvelError("injected");
  }
  void EnableButton(QueryButton b) override {
    events.push_back("enable " + std::to_string(int(b)));
  }
  Strings events;
  bool fail_at_blink = false;
};

TEST(GenerateMetadata, FourRuleExample) {
  Workspace ws;
  ws.Memo_input.SetText(kFourRules);
  GenerateMetadata(ws);
  EXPECT_EQ(LinesOf(ws.memo_result),
            (Strings{"=Most Frequently Premisses=", "colour=red: 3", "",
                     "=Most Frequently Consequences=", "shape=oval: 3", ""}));
  EXPECT_EQ(IndexLines(ws.Memo_DELETEME),
            (Strings{"colour=red -> 0 !~ 1", "colour=red -> 2 !~ 1", "colour=red -> 3 !~ 1",
                     "size=small -> 1 !~ 2", "size=small -> 2 !~ 2"}));
  EXPECT_EQ(IndexLines(ws.Memo_DELETEME2),
            (Strings{"shape=oval -> 0 !~ 1", "shape=oval -> 1 !~ 1", "shape=oval -> 2 !~ 1",
                     "size=small -> 3 !~ 5"}));
  EXPECT_EQ(LinesOf(ws.memo_temp),
            (Strings{"&0", "shape=oval", "conf:(0.75)", "&1", "shape=oval", "conf:(0.8)", "&2",
                     "shape=oval", "conf:(1)", "&3", "size=small", "conf:(0.5)"}));
  const Strings buffer = LinesOf(ws.memo_buffer);
  EXPECT_EQ(Strings(buffer.begin(), buffer.begin() + 13),
            (Strings{"&0", "", "1.", "colour=red", "12", "==>", "shape=oval", "9", "", "", "",
                     "conf:(0.75)", "&1"}));
  EXPECT_EQ(ListTexts(ws, ws.tables.prem_tokens).size(), ws.tables.prem_tokens.ListLength());
}

TEST(GenerateMetadata, DrivesTheBusyIndicatorAndEnablesTheQueries) {
  RecordingHost host;
  Workspace ws(&host);
  GenerateMetadata(ws);
  EXPECT_EQ(Strings(host.events.begin(), host.events.begin() + 3),
            (Strings{"show", "text Mining... Please Wait.", "timer on"}));
  EXPECT_EQ(Strings(host.events.end() - 6, host.events.end()),
            (Strings{"text Done.", "show", "timer off", "enable 0", "enable 1", "enable 2"}));
}

TEST(GenerateMetadata, EmptyLog) {
  Workspace ws;
  GenerateMetadata(ws);
  EXPECT_EQ(LinesOf(ws.memo_result),
            (Strings{"=Most Frequently Premisses=", "", "=Most Frequently Consequences=", ""}));
  EXPECT_EQ(ws.tables.prem_index.ListLength(), 0u);
  EXPECT_EQ(ws.tables.cons_index.ListLength(), 0u);
  EXPECT_EQ(ws.Memo_DELETEME.Count(), 0u);
}

TEST(GenerateMetadata, OneRuleIndexesEveryOccurrenceWithRuleZero) {
  Workspace ws;
  ws.Memo_input.SetText("1. a=x b=y 4 => c=z 3 conf:(0.75)");
  GenerateMetadata(ws);
  EXPECT_EQ(LinesOf(ws.memo_result),
            (Strings{"=Most Frequently Premisses=", "", "=Most Frequently Consequences=", ""}));
  for (const LineBuffer* pane : {&ws.Memo_DELETEME, &ws.Memo_DELETEME2})
    for (const std::string& line : LinesOf(*pane))
      EXPECT_NE(line.find(" -> 0 !~ "), std::string::npos);
  EXPECT_EQ(ws.Memo_DELETEME.Count(), 2u);
  EXPECT_EQ(ws.Memo_DELETEME2.Count(), 1u);  // c=z; the confidence token gets none
}

TEST(GenerateMetadata, BlankLinesKeepRuleNumbersAndItemsKeepTheirDots) {
  Workspace ws;
  ws.Memo_input.SetText("\nt=36.6 p 1 ==> t=36.6 1\n");
  GenerateMetadata(ws);
  // A word after an item ends its value.
  EXPECT_EQ(ListTexts(ws, ws.tables.prem_list), (Strings{"&0", "&1", "t=36.6 p"}));
  EXPECT_EQ(ListTexts(ws, ws.tables.cons_list), (Strings{"&0", "&1", "t=36.6"}));
  ASSERT_EQ(ws.Memo_DELETEME2.Count(), 1u);
  EXPECT_EQ(ws.Memo_DELETEME2.Get(0).rfind("t=36.6 -> 1 !~ ", 0), 0u);
}

TEST(GenerateMetadata, NullAndAmpersandTokensAreOrdinary) {
  Workspace ws;
  ws.Memo_input.SetText(
      "null 1 &lt=1 & 3 ==> null 3\n"
      "null 1 &#3=1 3 ==> null 3\n"
      "null 1 &x 3 ==> null &99999999999 3\n");
  GenerateMetadata(ws);
  EXPECT_EQ(LinesOf(ws.memo_result), (Strings{"=Most Frequently Premisses=", "null: 3", "",
                                              "=Most Frequently Consequences=", "null: 3", ""}));
  // "&" followed by text that does not convert is no rule marker: with an "=" it is an item.
  const Strings index = LinesOf(ws.Memo_DELETEME);
  ASSERT_EQ(index.size(), 5u);
  EXPECT_EQ(Strings(index.begin(), index.begin() + 3),
            (Strings{"null -> 0 !~ 1", "null -> 1 !~ 1", "null -> 2 !~ 1"}));
  EXPECT_THAT(index, ::testing::Contains(::testing::StartsWith("&lt=1 -> 0 !~ ")));
  EXPECT_THAT(index, ::testing::Contains(::testing::StartsWith("&#3=1 -> 1 !~ ")));
}

TEST(GenerateMetadata, AMarkerWithANegativeNumberSetsTheRuleNumber) {
  Workspace ws;
  ws.Memo_input.SetText("a=1 &-1 b=2 ==> c=3\n");
  GenerateMetadata(ws);
  // The marker of the line holds a=1 and no arrow, so a=1 is no item; the arrow stands in the
  // tokens of &-1.
  EXPECT_EQ(ListTexts(ws, ws.tables.prem_list), (Strings{"&0", "&-1", "b=2"}));
  EXPECT_EQ(ListTexts(ws, ws.tables.cons_list), (Strings{"&0", "&-1", "c=3"}));
  const std::string index = ws.Memo_DELETEME.GetText();
  EXPECT_EQ(index.find("a=1"), std::string::npos);
  EXPECT_NE(index.find("b=2 -> -1 !~ "), std::string::npos);
}

TEST(GenerateMetadata, LinesAlreadyInTheOutputPaneJoinThePremises) {
  Workspace ws;
  ws.Memo_input.SetText("1. a=x 4 => c=z 3\n2. a=x 4 => c=z 3\n3. a=x 4 => c=z 3\n");
  // Before every marker: scanned first for the top rank (rule number 0), later ranks carry the
  // number of the last rule.
  ws.memo_result.SetText("zz\r\nzz\r\n");
  GenerateMetadata(ws);
  EXPECT_EQ(LinesOf(ws.Memo_DELETEME), (Strings{"a=x -> 0 !~ 1", "a=x -> 1 !~ 1", "a=x -> 2 !~ 1",
                                                "zz -> 2 !~ 2", "zz -> 2 !~ 2"}));

  ws.Memo_DELETEME.Clear();
  ws.memo_result.SetText("typed\r\ntyped\r\ntyped\r\ntyped\r\n");
  GenerateMetadata(ws);
  EXPECT_EQ(LinesOf(ws.memo_result)[1], "typed: 4");
  EXPECT_EQ(LinesOf(ws.Memo_DELETEME)[0], "typed -> 0 !~ 1");

  // After a run the pane begins with the premise header, which keeps its lines out.
  GenerateMetadata(ws);
  EXPECT_EQ(ws.memo_result.GetText().find("typed"), std::string::npos);
}

TEST(GenerateMetadata, ASecondRunGivesTheSameResults) {
  Workspace ws;
  ws.Memo_input.SetText(ReadFixture("vote_car_100.rules"));
  GenerateMetadata(ws);
  const std::string result = ws.memo_result.GetText();
  const std::string index = ws.Memo_DELETEME.GetText();
  GenerateMetadata(ws);
  EXPECT_EQ(ws.memo_result.GetText(), result);
  EXPECT_EQ(ws.Memo_DELETEME.GetText(), index + index);

  ws.Memo_input.SetText(kFourRules);
  ws.Memo_DELETEME.Clear();
  GenerateMetadata(ws);
  EXPECT_EQ(LinesOf(ws.memo_result)[1], "colour=red: 3");
  EXPECT_EQ(ws.Memo_DELETEME.Count(), 5u);
}

// Tables that start small double as the names need, count what full-size tables count, and
// start small again at the next run. Only the tie order of the ranking depends on the size.
TEST(GenerateMetadata, SmallStartingTablesGrowAndCountTheSame) {
  const std::string log = ReadFixture("vote_car_100.rules");
  Workspace small(nullptr, 4);
  Workspace full;
  for (Workspace* ws : {&small, &full}) {
    ws->Memo_input.SetText(log);
    GenerateMetadata(*ws);
  }
  for (auto side : {&WorkTables::prem_freq, &WorkTables::cons_freq}) {
    const FrequencyTable& grown = small.tables.*side;
    const FrequencyTable& reference = full.tables.*side;
    ASSERT_EQ(grown.Used(), reference.Used());
    ASSERT_GT(grown.Used(), 4u);
    std::size_t slots = 4;
    while (slots < grown.Used()) slots *= 2;
    EXPECT_EQ(grown.names.Size(), slots);
    EXPECT_EQ(grown.counts.size(), slots);
    for (std::size_t s = 0; s < grown.Used(); ++s) {
      EXPECT_EQ(small.tables.pool.View(grown.names[s]), full.tables.pool.View(reference.names[s]));
      EXPECT_EQ(grown.counts[s], reference.counts[s]);
    }
  }
  EXPECT_EQ(small.tables.prem_ranked.names.Size(), small.tables.prem_freq.names.Size());
  EXPECT_EQ(small.tables.prem_index.ListLength(), full.tables.prem_index.ListLength());
  EXPECT_EQ(small.tables.cons_index.ListLength(), full.tables.cons_index.ListLength());

  small.Memo_input.SetText(kFourRules);
  GenerateMetadata(small);
  EXPECT_EQ(small.tables.prem_freq.Used(), 6u);  // 4 markers and 2 items
  EXPECT_EQ(small.tables.prem_freq.names.Size(), 8u);
}

TEST(GenerateMetadata, AnInjectedFailureStopsTheRunWhereItIs) {
  RecordingHost host;
  host.fail_at_blink = true;
  Workspace ws(&host);
  ws.Memo_input.SetText(kFourRules);
  EXPECT_THROW(GenerateMetadata(ws), QuorvelError);
  EXPECT_EQ(host.events.back(), "timer on");
  host.fail_at_blink = false;
  GenerateMetadata(ws);
  EXPECT_EQ(LinesOf(ws.memo_result)[1], "colour=red: 3");
}

// A stop asked for ends a command at its next loop point; it is no error, and the workspace
// serves the next command under a token of its own.
TEST(GenerateMetadata, StopsWhenAskedTo) {
  std::stop_source stop;
  stop.request_stop();
  Workspace ws;
  ws.SetStopToken(stop.get_token());
  ws.Memo_input.SetText(kFourRules);
  EXPECT_THROW(GenerateMetadata(ws), CommandStopped);
  EXPECT_EQ(ws.Memo_DELETEME.Count(), 0u);
  ws.SetStopToken(std::stop_source().get_token());
  GenerateMetadata(ws);
  EXPECT_EQ(ws.Memo_DELETEME.Count(), 5u);
}

// The plain algorithms: a linear scan of the names per counted line, and one scan of the side
// list per ranked name. The tables must come out the same.
struct PlainFrequency {
  Strings names;
  std::vector<int> counts;
};

PlainFrequency PlainCount(const Strings& lines) {
  PlainFrequency table;
  for (const std::string& t : lines) {
    std::size_t j = 0;
    while (j < table.names.size() && table.names[j] != t) ++j;
    if (j == table.names.size()) {
      table.names.push_back(t);
      table.counts.push_back(0);
    }
    ++table.counts[j];
  }
  return table;
}

Strings PlainIndex(const Workspace& ws, const RankedTable& ranked, const Strings& list,
                   bool colon_exclusion, std::int32_t& current) {
  Strings lines;
  for (std::size_t r = 0; r < ranked.names.ListLength(); ++r) {
    const std::string name(ws.tables.pool.View(ranked.names[r]));
    for (const std::string& t : list) {
      if (t[0] == '&') current = std::stoi(t.substr(1));
      if (t == name && t[0] != '&' && !(colon_exclusion && t.size() >= 5 && t[4] == ':'))
        lines.push_back(name + " -> " + std::to_string(current) + " !~ " + std::to_string(r + 1));
    }
  }
  return lines;
}

class FixtureEquivalenceTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureEquivalenceTest, TablesMatchThePlainAlgorithms) {
  Workspace ws;
  ws.Memo_input.SetText(ReadFixture(GetParam()));
  GenerateMetadata(ws);
  const WorkTables& t = ws.tables;

  for (const auto* side : {&t.prem_list, &t.cons_list}) {
    const FrequencyTable& freq = side == &t.prem_list ? t.prem_freq : t.cons_freq;
    const PlainFrequency plain = PlainCount(ListTexts(ws, *side));
    ASSERT_EQ(freq.Used(), plain.names.size());
    for (std::size_t s = 0; s < plain.names.size(); ++s) {
      EXPECT_EQ(ws.tables.pool.View(freq.names[s]), plain.names[s]);
      EXPECT_EQ(freq.counts[s], plain.counts[s]);
    }
  }

  std::int32_t current = 0;
  const Strings prem = PlainIndex(ws, t.prem_ranked, ListTexts(ws, t.prem_list), false, current);
  const Strings cons = PlainIndex(ws, t.cons_ranked, ListTexts(ws, t.cons_list), true, current);
  EXPECT_EQ(LinesOf(ws.Memo_DELETEME), prem);
  EXPECT_EQ(LinesOf(ws.Memo_DELETEME2), cons);
}

// The run skips building a pane's text where the next stage replaces it before anything reads
// it. Run stage by stage, every text built, a run must leave the same panes and tables.
void StagedRun(Workspace& ws) {
  WorkTables& t = ws.tables;
  ResetWorkTables(t);
  ws.analysed_log = ws.Memo_input;
  ws.memo_temp.Clear();
  ws.memo_buffer.SetText(ws.Memo_input.GetText());
  MarkRules(ws, ws.memo_buffer, ws.memo_temp);
  SplitInto(ws, ws.memo_buffer, ws.memo_temp.GetText(), ' ');
  CollectLines(ws, ws.memo_buffer, t.prem_tokens);
  ListInto(ws, t.prem_tokens, ws.memo_result);
  SelectSide(ws, ws.memo_result, Side::Premise);
  ws.memo_temp.Clear();
  ListInto(ws, t.prem_list, ws.memo_temp);
  ws.memo_result.Clear();
  CountTokens(ws, ws.memo_temp, t.prem_freq);
  CopyToRanked(t.prem_freq, t.prem_ranked);
  SortByCount(ws, t.prem_ranked);
  PrintPremises(ws, 2);

  ws.memo_temp.Clear();
  ws.memo_buffer.SetText(ws.Memo_input.GetText());
  MarkRules(ws, ws.memo_buffer, ws.memo_temp);
  SplitInto(ws, ws.memo_buffer, ws.memo_temp.GetText(), ' ');
  CollectLines(ws, ws.memo_buffer, t.cons_tokens);
  ws.memo_buffer.Clear();
  ListInto(ws, t.cons_tokens, ws.memo_buffer);
  SelectSide(ws, ws.memo_buffer, Side::Consequence);
  ws.memo_temp.Clear();
  ListInto(ws, t.cons_list, ws.memo_temp);
  CountTokens(ws, ws.memo_temp, t.cons_freq);
  CopyToRanked(t.cons_freq, t.cons_ranked);
  SortByCount(ws, t.cons_ranked);
  PrintConsequences(ws, 2);
  IndexStage(ws);
}

TEST_P(FixtureEquivalenceTest, TheRunLeavesThePanesOfTheStagedRun) {
  Workspace staged;
  Workspace run;
  for (Workspace* ws : {&staged, &run}) {
    ws->Memo_input.SetText(ReadFixture(GetParam()));
    ws->memo_result.SetText("kept=1\r\nkept=1\r\nkept=1\r\n");
  }
  StagedRun(staged);
  GenerateMetadata(run);
  for (LineBuffer Workspace::*pane :
       {&Workspace::Memo_input, &Workspace::memo_result, &Workspace::memo_sRules,
        &Workspace::memo_temp, &Workspace::memo_buffer, &Workspace::Memo_DELETEME,
        &Workspace::Memo_DELETEME2})
    EXPECT_EQ((staged.*pane).GetText(), (run.*pane).GetText());
  for (TextColumn WorkTables::*list : {&WorkTables::prem_tokens, &WorkTables::cons_tokens,
                                       &WorkTables::prem_list, &WorkTables::cons_list})
    EXPECT_EQ(ListTexts(staged, staged.tables.*list), ListTexts(run, run.tables.*list));
}

/// The entries of index (those of item only, when given) as "item line rank".
Strings IndexTexts(const Workspace& ws, const IndexTable& index,
                   std::optional<std::string_view> item = std::nullopt) {
  Strings entries;
  for (std::size_t k = 0; k < index.ListLength(); ++k)
    if (!item || ws.tables.pool.View(index[k].item) == *item)
      entries.push_back(std::string(ws.tables.pool.View(index[k].item)) + " " +
                        std::to_string(index[k].line) + " " + std::to_string(index[k].rank));
  return entries;
}

// The command line asks a run for what its command prints; what the run writes is what a full
// run writes.
TEST_P(FixtureEquivalenceTest, ARunOfSomeOutputsWritesThemAsAFullRun) {
  const std::string log = ReadFixture(GetParam());
  Workspace full;
  full.Memo_input.SetText(log);
  GenerateMetadata(full);
  constexpr RunOutputs kNone{.ranked_lists = false,
                             .index = false,
                             .index_lines = false,
                             .token_lines = false,
                             .consequence_list = false,
                             .token_tables = false};
  RunOutputs metadata = kNone, with_index = kNone, filter = kNone, ratio = kNone, chars = kNone;
  metadata.ranked_lists = true;
  with_index.ranked_lists = with_index.index = with_index.index_lines = true;
  filter.index = true;
  ratio.token_lines = true;
  chars.consequence_list = true;
  for (const RunOutputs& outputs : {metadata, with_index, filter, ratio, chars}) {
    Workspace part;
    part.Memo_input.SetText(log);
    GenerateMetadata(part, outputs);
    if (outputs.ranked_lists) {
      EXPECT_EQ(part.memo_result.GetText(), full.memo_result.GetText());
    }
    if (outputs.index) {
      EXPECT_EQ(IndexTexts(part, part.tables.prem_index), IndexTexts(full, full.tables.prem_index));
      EXPECT_EQ(IndexTexts(part, part.tables.cons_index), IndexTexts(full, full.tables.cons_index));
    }
    if (outputs.index_lines) {
      EXPECT_EQ(part.Memo_DELETEME.GetText(), full.Memo_DELETEME.GetText());
      EXPECT_EQ(part.Memo_DELETEME2.GetText(), full.Memo_DELETEME2.GetText());
    }
    if (outputs.token_lines) {
      EXPECT_EQ(part.memo_buffer.GetText(), full.memo_buffer.GetText());
    }
    if (outputs.consequence_list) {
      EXPECT_EQ(part.memo_temp.GetText(), full.memo_temp.GetText());
    }
  }
}

// The window's run builds what it shows and leaves the rest for the commands that read it. Built
// then, the rest is what full runs build, also when a second run comes first: its index lines
// follow the first run's, and a query's part of it is built on its own.
TEST_P(FixtureEquivalenceTest, WhatTheWindowsRunLeavesForLaterIsWhatAFullRunBuilds) {
  const std::string log = ReadFixture(GetParam());
  Workspace full;
  Workspace shown;
  for (Workspace* ws : {&full, &shown}) ws->Memo_input.SetText(log);
  for (int run = 0; run < 2; ++run) {
    GenerateMetadata(full);
    GenerateMetadata(shown, kShownOutputs);
  }
  EXPECT_EQ(shown.memo_result.GetText(), full.memo_result.GetText());
  EXPECT_TRUE(shown.memo_temp.GetText().empty());
  EXPECT_TRUE(shown.memo_buffer.GetText().empty());

  BuildDeferredIndex(shown);
  EXPECT_EQ(IndexTexts(shown, shown.tables.prem_index), IndexTexts(full, full.tables.prem_index));
  EXPECT_EQ(IndexTexts(shown, shown.tables.cons_index), IndexTexts(full, full.tables.cons_index));
  BuildDeferredTokenLines(shown);
  EXPECT_EQ(shown.memo_buffer.GetText(), full.memo_buffer.GetText());
  BuildDeferredConsequenceList(shown);
  EXPECT_EQ(shown.memo_temp.GetText(), full.memo_temp.GetText());

  BuildAllDeferred(shown);
  for (const auto pane : {&Workspace::Memo_input, &Workspace::memo_result, &Workspace::memo_sRules,
                          &Workspace::memo_temp, &Workspace::memo_buffer, &Workspace::Memo_DELETEME,
                          &Workspace::Memo_DELETEME2})
    EXPECT_EQ((shown.*pane).GetText(), (full.*pane).GetText());
  EXPECT_EQ(shown.tables.cons_tokens.Slots(), full.tables.cons_tokens.Slots());
  EXPECT_EQ(shown.tables.prem_tokens.Slots(), full.tables.prem_tokens.Slots());
}

// Clean empties the panes: a pane text that a run left for later is gone with them, while the
// index and the premise tokens, tables, can still be built as a full run left them.
TEST(DeferredOutputsTest, CleanDropsThePaneTextsLeftForLater) {
  Workspace ws;
  Workspace full;
  for (Workspace* each : {&ws, &full})
    each->Memo_input.SetText(ReadFixture("weather_nominal_conf_10.rules"));
  GenerateMetadata(ws, kShownOutputs);
  GenerateMetadata(full);
  ws.ClearPanes();
  full.ClearPanes();
  BuildAllDeferred(ws);
  EXPECT_EQ(ws.tables.prem_tokens.Slots(), full.tables.prem_tokens.Slots());
  EXPECT_TRUE(ws.memo_buffer.GetText().empty());
  EXPECT_TRUE(ws.memo_temp.GetText().empty());
  EXPECT_TRUE(ws.Memo_DELETEME.GetText().empty());
  EXPECT_TRUE(ws.Memo_DELETEME2.GetText().empty());
  EXPECT_GT(ws.tables.prem_index.ListLength(), 0u);
}

// The filter command indexes the searched item only, after a run of the ranked lists: the index
// of each side asked for holds what a full run's index holds for the item, the other nothing.
void ExpectItemIndexesOfAFullRun(std::string_view log, std::string_view result_before,
                                 Strings items) {
  Workspace full;
  full.Memo_input.SetText(log);
  full.memo_result.SetText(result_before);
  GenerateMetadata(full);
  Workspace part;
  part.Memo_input.SetText(log);
  part.memo_result.SetText(result_before);
  GenerateMetadata(part, {.ranked_lists = true,
                          .index = false,
                          .index_lines = false,
                          .token_lines = false,
                          .consequence_list = false,
                          .token_tables = false});
  for (const TextColumn* names : {&full.tables.prem_ranked.names, &full.tables.cons_ranked.names})
    for (std::size_t s = 0; s < names->ListLength(); ++s)
      if (!full.tables.pool.View((*names)[s]).starts_with("&"))
        items.emplace_back(full.tables.pool.View((*names)[s]));
  for (const std::string& item : items) {
    for (const auto& [premise, consequence] :
         {std::pair{true, true}, {true, false}, {false, true}}) {
      IndexItem(part, item, premise, consequence);
      EXPECT_EQ(IndexTexts(part, part.tables.prem_index),
                premise ? IndexTexts(full, full.tables.prem_index, item) : Strings{})
          << item << " premise " << premise << " consequence " << consequence;
      EXPECT_EQ(IndexTexts(part, part.tables.cons_index),
                consequence ? IndexTexts(full, full.tables.cons_index, item) : Strings{})
          << item << " premise " << premise << " consequence " << consequence;
    }
  }
}

TEST_P(FixtureEquivalenceTest, AnItemIndexHoldsTheFullIndexEntriesOfTheItem) {
  ExpectItemIndexesOfAFullRun(ReadFixture(GetParam()), "", {"&0", "&1", "nope=1", "", "null"});
}

// Items on one side only, on both, a consequence item that gets no entry (fifth character ":"),
// log tokens that act as rule markers, and lines in the output pane before the run, which come
// before every marker and take the rule number carried into their rank.
TEST(IndexItem, HoldsTheFullIndexEntriesOfTheItemOnTheSidesAskedFor) {
  constexpr const char* kLog =
      "1. a=x &7 b=y 2 ==> c=z a=x 2    conf:(1)\n"
      "2. abcd:=1 only=p 1 ==> abcd:=1 only=c 1    conf:(0.5)\n"
      "\n"
      "4. b=y 3 ==> a=x &-2 a=x 3    conf:(1)\n";
  const Strings items{"a=x", "b=y", "only=p", "only=c", "abcd:=1", "conf:(1)",
                      "&7",  "&0",  "zz",     "nope=1", ""};
  for (const char* result_before : {"", "zz\r\nzz\r\n", "zz\r\na=x\r\nzz\r\n"}) {
    SCOPED_TRACE(result_before);
    ExpectItemIndexesOfAFullRun(kLog, result_before, items);
  }
  ExpectItemIndexesOfAFullRun("", "", items);
}

// Everything a run leaves, ids included: the pool's texts in id order, every table's slots as
// ids, and the panes.
std::string EveryOutput(const Workspace& ws) {
  const WorkTables& t = ws.tables;
  std::string all;
  for (std::size_t id = 0; id < t.pool.Size(); ++id)
    all.append(t.pool.View(static_cast<TextId>(id))).append("\n");
  const auto ids = [&](const std::vector<TextId>& slots) {
    all += "|";
    for (const TextId id : slots) all += std::to_string(id) + " ";
  };
  const auto counts = [&](const CountColumn& column) {
    all += "|";
    for (const std::int32_t count : column) all += std::to_string(count) + " ";
  };
  for (const TextColumn* column : {&t.prem_tokens, &t.cons_tokens, &t.prem_list, &t.cons_list})
    ids(column->Slots());
  for (const FrequencyTable* freq : {&t.prem_freq, &t.cons_freq}) {
    ids(freq->names.Slots());
    counts(freq->counts);
  }
  for (const RankedTable* ranked : {&t.prem_ranked, &t.cons_ranked}) {
    ids(ranked->names.Slots());
    counts(ranked->counts);
  }
  for (const IndexTable* index : {&t.prem_index, &t.cons_index}) {
    all += "|";
    for (std::size_t k = 0; k < index->ListLength(); ++k)
      all += std::to_string((*index)[k].item) + " " + std::to_string((*index)[k].line) + " " +
             std::to_string((*index)[k].rank) + " ";
  }
  for (const LineBuffer* pane :
       {&ws.memo_result, &ws.memo_temp, &ws.memo_buffer, &ws.Memo_DELETEME, &ws.Memo_DELETEME2})
    all += "|" + pane->GetText();
  return all;
}

void ExpectTwoThreadsLeaveWhatOneThreadLeaves(const std::string& log) {
  RunOutputs metadata{.ranked_lists = true,
                      .index = false,
                      .index_lines = false,
                      .token_lines = false,
                      .consequence_list = false,
                      .token_tables = false};
  for (const RunOutputs& outputs : {metadata, kShownOutputs, RunOutputs{}}) {
    for (const char* result_before : {"", "zz=1 yy\r\nzz ww=2 &3\r\n"}) {
      SCOPED_TRACE(std::string(result_before) + std::to_string(outputs.index));
      Workspace one;
      Workspace two;
      one.parallel_from_bytes = SIZE_MAX;
      two.parallel_from_bytes = 0;
      for (Workspace* ws : {&one, &two}) {
        ws->Memo_input.SetText(log);
        ws->memo_result.SetText(result_before);
        GenerateMetadata(*ws, outputs);
        EXPECT_EQ(LineDiff(EveryOutput(one), EveryOutput(*ws)), "");
      }
      for (Workspace* ws : {&one, &two}) GenerateMetadata(*ws, outputs);
      EXPECT_EQ(LineDiff(EveryOutput(one), EveryOutput(two)), "");
    }
  }
}

// A large log's run works with two threads where it can (each half of the log cut at once, both
// sides selected and counted at once). It leaves exactly what the run with one thread leaves,
// the ids of every text included, whatever the run is asked for, also on a second run and after
// lines typed into memo_result.
TEST(GenerateMetadata, TwoThreadsLeaveWhatOneThreadLeaves) {
  for (const char* fixture :
       {"weather_nominal_conf_10.rules", "vote_car_100.rules", "iris_disc3_conv_200.rules",
        "labor_n2n_conf_500.rules", "real_log_shapes.rules", "reuters_words_slice300.rules"})
    ExpectTwoThreadsLeaveWhatOneThreadLeaves(ReadFixture(fixture));
  ExpectTwoThreadsLeaveWhatOneThreadLeaves("");
  ExpectTwoThreadsLeaveWhatOneThreadLeaves("1. a=x 2 ==> b=y 2 conf:(1)");
  ExpectTwoThreadsLeaveWhatOneThreadLeaves(
      "&1 a=x &3=1 2 ==> b=y 2 conf:(1)\nnull &2 b=y ==> a=x\n\n3. a=x b c=y 2 ==> a b=q 1\n");
}

INSTANTIATE_TEST_SUITE_P(Logs, FixtureEquivalenceTest,
                         ::testing::Values("weather_nominal_conf_10.rules", "vote_car_100.rules",
                                           "iris_disc3_conv_200.rules", "labor_n2n_conf_500.rules"),
                         [](const auto& info) {
                           const std::string_view log(info.param);
                           return test_support::CaseName(info.index, log.substr(0, log.find('.')));
                         });

}  // namespace
}  // namespace quorvel
