#include "deferred_outputs.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <string>

#include "metadata.h"
#include "test_support.h"
#include "workspace.h"

namespace quorvel {
namespace {

using test_support::LineDiff;
using test_support::ReadFixture;

constexpr DeferredOutput kEveryOutput[] = {
    DeferredOutput::kPremiseTokens, DeferredOutput::kIndex,           DeferredOutput::kIndexLines,
    DeferredOutput::kTokenLines,    DeferredOutput::kConsequenceList, DeferredOutput::kTokenTables};

// What the run of the window leaves for later, beside a full run of the same log.
struct Runs {
  explicit Runs(const std::string& log) {
    for (Workspace* ws : {&shown, &full}) ws->Memo_input.SetText(log);
    GenerateMetadata(shown, kShownOutputs);
    GenerateMetadata(full);
  }
  Workspace shown;
  Workspace full;
};

// Everything a deferred output writes, panes and tables.
std::string Built(const Workspace& ws) {
  std::string all;
  for (const LineBuffer* pane :
       {&ws.memo_temp, &ws.memo_buffer, &ws.Memo_DELETEME, &ws.Memo_DELETEME2})
    all += pane->GetText() + "|";
  for (const TextColumn* column : {&ws.tables.prem_tokens, &ws.tables.cons_tokens})
    for (const std::string& text : test_support::ListTexts(ws, *column)) all += text + " ";
  for (const IndexTable* index : {&ws.tables.prem_index, &ws.tables.cons_index}) {
    all += "|";
    for (std::size_t k = 0; k < index->ListLength(); ++k) {
      const IndexEntry& entry = (*index)[k];
      all += std::string(ws.tables.pool.View(entry.item)) + " -> " + std::to_string(entry.line) +
             " !~ " + std::to_string(entry.rank) + " ";
    }
  }
  return all;
}

TEST(DeferredOutputBuilds, TheWindowsRunLeavesEveryOutputAndCleanDropsThePaneTexts) {
  Runs runs(ReadFixture("weather_nominal_conf_10.rules"));
  DeferredOutputs& deferred = runs.shown.deferred;
  for (const DeferredOutput output : kEveryOutput) EXPECT_TRUE(deferred.Pending(output));
  runs.shown.ClearPanes();
  for (const DeferredOutput output :
       {DeferredOutput::kIndexLines, DeferredOutput::kTokenLines, DeferredOutput::kConsequenceList})
    EXPECT_FALSE(deferred.Pending(output));
  for (const DeferredOutput output :
       {DeferredOutput::kPremiseTokens, DeferredOutput::kIndex, DeferredOutput::kTokenTables})
    EXPECT_TRUE(deferred.Pending(output));
}

// Built alone, an output first builds what it reads (the index lines print the index, the
// token outputs read the premise tokens), and nothing else.
TEST(DeferredOutputBuilds, AnOutputBuiltAloneBuildsWhatItNeedsFirst) {
  struct Case {
    DeferredOutput output;
    DeferredOutput needs;
    DeferredOutput unrelated;
  };
  const Case cases[] = {
      {DeferredOutput::kIndexLines, DeferredOutput::kIndex, DeferredOutput::kPremiseTokens},
      {DeferredOutput::kTokenLines, DeferredOutput::kPremiseTokens, DeferredOutput::kIndex},
      {DeferredOutput::kTokenTables, DeferredOutput::kPremiseTokens, DeferredOutput::kIndex},
  };
  const std::string log = ReadFixture("weather_nominal_conf_10.rules");
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.output));
    Runs runs(log);
    DeferredOutputs& deferred = runs.shown.deferred;
    deferred.Build(c.output);
    EXPECT_FALSE(deferred.Pending(c.output));
    EXPECT_FALSE(deferred.Pending(c.needs));
    EXPECT_TRUE(deferred.Pending(c.unrelated));
    deferred.BuildAll();
    EXPECT_EQ(Built(runs.shown), Built(runs.full));
  }
}

// A stop ends a build before its output is complete: the output stays pending, and building it
// again gives what the full run gave.
TEST(DeferredOutputBuilds, AStoppedBuildLeavesItsOutputPendingForTheNext) {
  const std::string log = ReadFixture("weather_nominal_conf_10.rules");
  for (const DeferredOutput output : kEveryOutput) {
    SCOPED_TRACE(static_cast<int>(output));
    Runs runs(log);
    std::stop_source stop;
    stop.request_stop();
    runs.shown.SetStopToken(stop.get_token());
    EXPECT_THROW(runs.shown.deferred.Build(output), CommandStopped);
    EXPECT_TRUE(runs.shown.deferred.Pending(output));
    runs.shown.SetStopToken({});
    runs.shown.deferred.Build(output);
    EXPECT_FALSE(runs.shown.deferred.Pending(output));
    runs.shown.deferred.BuildAll();
    EXPECT_EQ(Built(runs.shown), Built(runs.full));
  }
}

// The premise index lines are all printed before the consequence lines, checked for a stop every
// megabyte, reach their first check: the stop takes them back out, and they go in once.
TEST(DeferredOutputBuilds, AStopWhileTheIndexLinesArePrintedTakesBackWhatWentIn) {
  std::string log;
  for (int rule = 1; rule <= 5000; ++rule) {
    log += " " + std::to_string(rule) + ". p=1 9 ==>";
    for (const char* attribute : {"first", "second", "third", "fourth"})
      log += std::string(" consequence_attribute_") + attribute + "=a_value_of_the_attribute";
    log += " 9    conf:(1)\n";
  }
  Runs runs(log);
  ASSERT_LT(runs.full.Memo_DELETEME.GetText().size(), 1u << 20);
  ASSERT_GT(runs.full.Memo_DELETEME2.GetText().size(), 1u << 20);

  Workspace& ws = runs.shown;
  ws.deferred.Build(DeferredOutput::kIndex);
  for (LineBuffer* pane : {&ws.Memo_DELETEME, &ws.Memo_DELETEME2}) pane->SetText("kept\r\n");
  std::stop_source stop;
  stop.request_stop();
  ws.SetStopToken(stop.get_token());
  EXPECT_THROW(ws.deferred.Build(DeferredOutput::kIndexLines), CommandStopped);
  EXPECT_TRUE(ws.deferred.Pending(DeferredOutput::kIndexLines));
  EXPECT_EQ(ws.Memo_DELETEME.GetText(), "kept\r\n");
  EXPECT_EQ(ws.Memo_DELETEME2.GetText(), "kept\r\n");

  ws.SetStopToken({});
  ws.deferred.Build(DeferredOutput::kIndexLines);
  EXPECT_EQ(LineDiff("kept\r\n" + runs.full.Memo_DELETEME.GetText(), ws.Memo_DELETEME.GetText()),
            "");
  EXPECT_EQ(LineDiff("kept\r\n" + runs.full.Memo_DELETEME2.GetText(), ws.Memo_DELETEME2.GetText()),
            "");
}

}  // namespace
}  // namespace quorvel
