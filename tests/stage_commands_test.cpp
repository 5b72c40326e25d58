/*
 * Runs the stage commands one at a time on a Workspace and compares the panes and lists they leave
 * behind. The commands hand data on through that shared Workspace, so the order of calls and what
 * the panes held before are part of each case. Some tests fill a pane by hand to isolate one
 * command; others first analyse a small log and then check what a further pass appends, replaces
 * or leaves alone. A recording host shows the status text, timer state and buttons that a pass
 * sets.
 */
#include "stage_commands.h"

#include <gtest/gtest.h>

#include "metadata.h"
#include "test_support.h"

namespace quorvel {
namespace {

using test_support::LinesOf;
using test_support::ListTexts;
using test_support::Strings;

// As premises colour=red occurs in three rules and size=small in two. As consequences shape=oval
// occurs three times and size=small once. The expected counts below follow from this.
constexpr const char* kFourRules =
    " 1. colour=red 12 ==> shape=oval 9    conf:(0.75)\n"
    " 2. size=small 10 ==> shape=oval 8    conf:(0.8)\n"
    " 3. colour=red size=small 6 ==> shape=oval 6    conf:(1)\n"
    " 4. colour=red 12 ==> size=small 6    conf:(0.5)\n";

class StatusHost : public Host {
 public:
  // The view is copied into a string, so the text can be read after the caller's buffer is gone. A
  // later status replaces an earlier one, whereas the enabled buttons accumulate in call order.
  void SetStatusText(std::string_view text) override { status = text; }
  void SetTimerEnabled(bool enabled) override { timer = enabled; }
  void EnableButton(QueryButton b) override { enabled.push_back(b); }
  std::string status;
  bool timer = false;
  std::vector<QueryButton> enabled;
};

class StageCommandsTest : public ::testing::Test {
 protected:
  void Run(const char* log) {
    ws.Memo_input.SetText(log);
    GenerateMetadata(ws);
    // Buttons enabled during the analysis are dropped, so that a test sees those of its own pass.
    host.enabled.clear();
  }
  // The host is declared before the workspace that points to it, so it is built first and
  // destroyed last.
  StatusHost host;
  Workspace ws{&host};
};

TEST_F(StageCommandsTest, SplitOnEmptyPanesAppendsAThousandEmptyLines) {
  stage::SplitLines(ws);
  EXPECT_EQ(ws.memo_buffer.Count(), 1000u);
  // Nothing but line break characters may be in the buffer, which shows that all 1000 lines are
  // empty.
  EXPECT_EQ(ws.memo_buffer.GetText().find_first_not_of("\r\n"), std::string::npos);
  EXPECT_EQ(LinesOf(ws.memo_result), (Strings{""}));
}

TEST_F(StageCommandsTest, PreparationMarkingAndSplittingAppendOrReplaceAsTheyShould) {
  // Marking twice adds the lines again with numbers restarting at &0. Splitting then leaves a, b
  // and c once and without marks.
  ws.Memo_input.SetText("a b\nc");
  stage::CopyBuffer(ws);
  stage::MarkRulesAppend(ws);
  stage::MarkRulesAppend(ws);
  EXPECT_EQ(LinesOf(ws.memo_temp), (Strings{"&0 a b", "&1 c", "&0 a b", "&1 c"}));
  stage::SplitImplication(ws);
  EXPECT_EQ(LinesOf(ws.memo_buffer), (Strings{"a", "b", "c"}));
}

// The second press overwrites entry 0 with x and leaves entries 1 and 2 from the first press, so b
// and c appear again.
TEST_F(StageCommandsTest, CollectKeepsTheOlderTailOfTheTokenTable) {
  ws.memo_buffer.SetText("a\r\nb\r\nc");
  stage::Collect(ws);
  ws.memo_buffer.SetText("x");
  ws.memo_result.Clear();
  stage::Collect(ws);
  EXPECT_EQ(LinesOf(ws.memo_result), (Strings{"x", "b", "c"}));
}

// The mark &0 goes into both lists, so that entries on either side can be traced to their rule.
TEST_F(StageCommandsTest, SelectionsReadTheOutputPane) {
  ws.memo_result.SetText("&0\r\na\r\n=>\r\nb");
  stage::SelectPremises(ws);
  stage::SelectConsequences(ws);
  EXPECT_EQ(ListTexts(ws, ws.tables.prem_list), (Strings{"&0", "a"}));
  EXPECT_EQ(ListTexts(ws, ws.tables.cons_list), (Strings{"&0", "b"}));
}

TEST_F(StageCommandsTest, SelectionsTellItemsApartAndSkipRulesWithoutArrow) {
  // The first rule is a header line; in the second, b begins a run elsewhere, so x ends a's value.
  ws.memo_result.SetText(
      "&0\r\nSize\r\nof=1\r\n&1\r\na=1\r\nx\r\nb=2\r\n==>\r\nc=3\r\n"
      "&2\r\nb=2\r\n==>\r\nc=3");
  stage::SelectPremises(ws);
  stage::SelectConsequences(ws);
  // Rule &0 has no arrow, so its mark is all that either list takes from it.
  EXPECT_EQ(ListTexts(ws, ws.tables.prem_list), (Strings{"&0", "&1", "a=1 x", "b=2", "&2", "b=2"}));
  EXPECT_EQ(ListTexts(ws, ws.tables.cons_list), (Strings{"&0", "&1", "c=3", "&2", "c=3"}));
}

// The list &0, a, b, a counts 1, 2 and 1, and entries counted once get no line. The second press
// adds the same counts again, which lifts &0 and b to 2 and a to 4.
TEST_F(StageCommandsTest, UnsortedCountsAddUpFromPressToPress) {
  ws.memo_result.SetText("&0\r\na\r\nb\r\na\r\n=>");
  stage::SelectPremises(ws);
  ResetWorkTables(ws.tables);
  stage::SelectPremises(ws);
  stage::CountPremises(ws);
  EXPECT_EQ(LinesOf(ws.memo_result), (Strings{"=Most Frequently Premisses=", "a: 2"}));
  stage::CountPremises(ws);
  EXPECT_EQ(LinesOf(ws.memo_result),
            (Strings{"=Most Frequently Premisses=", "&0: 2", "a: 4", "b: 2"}));
  EXPECT_EQ(ListTexts(ws, ws.tables.prem_list), LinesOf(ws.memo_temp));
}

// conf:(1) occurs twice, as c does, yet gets no line.
TEST_F(StageCommandsTest, UnsortedConsequenceCountSkipsConfidenceTokens) {
  ws.memo_result.SetText("=>\r\nc\r\nconf:(1)\r\n=>\r\nc\r\nconf:(1)");
  stage::SelectConsequences(ws);
  stage::CountConsequences(ws);
  EXPECT_EQ(LinesOf(ws.memo_result), (Strings{"=Most Frequently Implications=", "c: 2"}));
}

TEST_F(StageCommandsTest, ConsequencePassAfterARunAppendsASecondList) {
  Run(kFourRules);
  stage::ConsequencePass(ws);
  // size=small is a consequence just once and so is not listed.
  EXPECT_EQ(LinesOf(ws.memo_result), (Strings{"=Most Frequently Premisses=", "colour=red: 3", "",
                                              "=Most Frequently Consequences=", "shape=oval: 3", "",
                                              "=Most Frequently Consequences=", "shape=oval: 3"}));
  EXPECT_EQ(host.status, "Done");
  EXPECT_FALSE(host.timer);
  EXPECT_TRUE(host.enabled.empty());
}

TEST_F(StageCommandsTest, PremisePassAfterARunEndsWithThePremiseList) {
  Run(kFourRules);
  stage::PremisePass(ws);
  EXPECT_EQ(LinesOf(ws.memo_result),
            (Strings{"=Most Frequently Premisses=", "colour=red: 3", "size=small: 2", ""}));
  EXPECT_EQ(host.status, "Done");
  EXPECT_EQ(host.enabled, std::vector<QueryButton>{QueryButton::FilterConfidence});
  // memo_buffer keeps the premise tokens, cut at blanks only.
  EXPECT_EQ(ws.memo_buffer.Get(2), "1.");
}

TEST_F(StageCommandsTest, CorrelationsTwiceAppendsEveryIndexLineTwice) {
  Run(kFourRules);
  // The index texts are taken before the presses: one copy from the analysis and one from each
  // press make three.
  const std::string prem = ws.Memo_DELETEME.GetText();
  const std::string cons = ws.Memo_DELETEME2.GetText();
  stage::Correlations(ws);
  stage::Correlations(ws);
  EXPECT_EQ(ws.Memo_DELETEME.GetText(), prem + prem + prem);
  EXPECT_EQ(ws.Memo_DELETEME2.GetText(), cons + cons + cons);
  const Strings result = LinesOf(ws.memo_result);
  EXPECT_EQ(Strings(result.end() - 3, result.end()), (Strings{"", "", ""}));
}

// Lines count from 0 here, so Get(1) and Get(2) are the log's rules 2. and 3. Rules 1. and 3.
// share colour=red and shape=oval too, but colour=red is the first premise entry.
TEST_F(StageCommandsTest, SimilarListsRulesSharingAPairOfItems) {
  Run(kFourRules);
  stage::SimilarRules(ws);
  // size=small => shape=oval holds in rules 1 and 2; the first premise entry takes no part.
  EXPECT_EQ(LinesOf(ws.memo_sRules),
            (Strings{"=Similar Rules=", "", ws.Memo_input.Get(1), ws.Memo_input.Get(2)}));
  EXPECT_EQ(LinesOf(ws.memo_result).back(), "Most Similar Lines: 2");
  EXPECT_EQ(host.status, "Done.");
}

TEST_F(StageCommandsTest, SimilarOnAnEmptyIndexListsNothing) {
  stage::SimilarRules(ws);
  EXPECT_EQ(LinesOf(ws.memo_sRules), (Strings{"=Similar Rules=", ""}));
  EXPECT_EQ(LinesOf(ws.memo_result), (Strings{"Most Similar Lines: 0"}));
}

TEST_F(StageCommandsTest, SimilarListsTheAnalysedLinesAfterTheInputChanged) {
  Run(kFourRules);
  // The lines are saved before the pane is cleared, as the expected text can no longer be read
  // from it afterwards.
  const Strings rules = LinesOf(ws.Memo_input);
  ws.Memo_input.Clear();
  stage::SimilarRules(ws);
  EXPECT_EQ(LinesOf(ws.memo_sRules), (Strings{"=Similar Rules=", "", rules[1], rules[2]}));
}

TEST_F(StageCommandsTest, PassesThatReadTheInputTakeItAsTheAnalysedLog) {
  Run(kFourRules);
  const std::string other = "1. a=x 4 ==> b=y 2    conf:(0.5)";
  for (void (*pass)(Workspace&) : {stage::PremisePass, stage::ConsequencePass, stage::CopyBuffer}) {
    // The input is set anew for each pass because the turn before cleared it. Clearing it before
    // the check shows that analysed_log holds its own copy.
    ws.Memo_input.SetText(other);
    pass(ws);
    ws.Memo_input.Clear();
    EXPECT_EQ(LinesOf(ws.analysed_log), Strings{other});
  }
}

TEST_F(StageCommandsTest, DistinctListsEveryPremiseItemOnce) {
  Run(kFourRules);
  stage::DistinctItems(ws);
  // shape=oval is missing because it occurs in consequences alone.
  EXPECT_EQ(LinesOf(ws.memo_sRules), (Strings{"colour=red", "size=small"}));
  EXPECT_EQ(host.status, "Done.");
}

}  // namespace
}  // namespace quorvel
