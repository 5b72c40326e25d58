/*
 * Runs the item filter on small analysed logs and checks what it appends to two panes. memo_sRules
 * gets a header for each requested side, followed by the rule line of each match; memo_result gets
 * an empty line and the count. The analysis has to run first, because the filter answers from what
 * that run recorded and not from the present input pane. A table covers the choice of sides and
 * the matching, and single tests cover repeated items, a changed input pane and the item "null".
 */
#include "item_filter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace quorvel {
namespace {

using test_support::Analyse;
using test_support::kRule0;
using test_support::kRule1;
using test_support::LinesOf;
using test_support::Strings;

// One filter call and its expected output. The name becomes part of the test's name, so it must be
// unique and made of characters that are valid there.
struct FilterCase {
  const char* name;
  std::string item;
  bool premise;
  bool consequence;
  Strings rule_lines;  // what memo_sRules receives
  // The total over the requested sides; it is expected even when no side is requested.
  std::string count_line;
};

class ItemFilterExample : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ItemFilterExample, CopiesMatchingRulesAndCountsThem) {
  const FilterCase& c = GetParam();
  Workspace ws;
  Analyse(ws, test_support::TwoRuleLog());
  // The analysis has already written its item lists to memo_result, so only the lines from this
  // position on come from the filter.
  const std::size_t result_before = ws.memo_result.Count();

  FilterItem(ws, c.item, c.premise, c.consequence);

  // This pane is compared from its first line, so the analysis must leave it empty.
  EXPECT_EQ(LinesOf(ws.memo_sRules), c.rule_lines);
  EXPECT_EQ(LinesOf(ws.memo_result, result_before), (Strings{"", c.count_line}));
}

const std::string kLine0(kRule0);
const std::string kLine1(kRule1);

// A header appears for each requested side even without a match, and no header at all when both
// sides are off. Matching takes the whole item and respects case: "a=" begins "a=x" but counts 0.
// For "a=x" on both sides, one premise match in the first rule and one consequence match in the
// second give 2.
INSTANTIATE_TEST_SUITE_P(
    TwoRuleLog, ItemFilterExample,
    ::testing::Values(FilterCase{"BothSides",
                                 "a=x",
                                 true,
                                 true,
                                 {"=Premisses with \"a=x\"=", kLine0,
                                  "=Consequences with \"a=x\"=", kLine1},
                                 "Lines with \"a=x\": 2"},
                      FilterCase{"PremiseOnlyInRuleOrder",
                                 "b=y",
                                 true,
                                 false,
                                 {"=Premisses with \"b=y\"=", kLine0, kLine1},
                                 "Lines with \"b=y\": 2"},
                      FilterCase{"ConsequenceOnlyNoMatch",
                                 "b=y",
                                 false,
                                 true,
                                 {"=Consequences with \"b=y\"="},
                                 "Lines with \"b=y\": 0"},
                      FilterCase{"CaseMatters",
                                 "A=x",
                                 true,
                                 true,
                                 {"=Premisses with \"A=x\"=", "=Consequences with \"A=x\"="},
                                 "Lines with \"A=x\": 0"},
                      FilterCase{"PartOfItemDoesNotMatch",
                                 "a=",
                                 true,
                                 true,
                                 {"=Premisses with \"a=\"=", "=Consequences with \"a=\"="},
                                 "Lines with \"a=\": 0"},
                      FilterCase{"EmptyText",
                                 "",
                                 true,
                                 true,
                                 {"=Premisses with \"\"=", "=Consequences with \"\"="},
                                 "Lines with \"\": 0"},
                      FilterCase{"NoSide", "a=x", false, false, {}, "Lines with \"a=x\": 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// The count is of occurrences, not of distinct rules: two in the premise and one in the
// consequence give 3 for a single rule, and its line is copied three times.
TEST(ItemFilter, EveryOccurrenceCopiesTheRuleLine) {
  // a=x twice among the premises and once among the consequences of one rule.
  const std::string rule = "1. a=x a=x 2 => a=x 2 conf:(1)";
  Workspace ws;
  Analyse(ws, rule + "\n");

  FilterItem(ws, "a=x", true, true);

  EXPECT_EQ(LinesOf(ws.memo_sRules),
            (Strings{"=Premisses with \"a=x\"=", rule, rule, "=Consequences with \"a=x\"=", rule}));
  EXPECT_EQ(ws.memo_result.Get(ws.memo_result.Count() - 1), "Lines with \"a=x\": 3");
}

// The rule numbers of the index count the lines of the log the run analysed: the filter copies
// those lines, whatever became of the input pane since.
TEST(ItemFilter, CopiesTheAnalysedRuleLinesAfterTheInputChanged) {
  const std::string rule0(test_support::kRule0), rule1(test_support::kRule1);
  // Each change would mislead a filter that read the pane. With the first line deleted, rule
  // number 0 would point at the second rule and number 1 at nothing. The added line holds b=y as a
  // consequence, yet it was never analysed, so the consequence side stays empty and the count
  // stays 2.
  const std::vector<std::pair<std::string, std::function<void(Workspace&)>>> changes = {
      {"first line deleted", [&](Workspace& ws) { ws.Memo_input.SetText(rule1 + "\n"); }},
      {"line added", [](Workspace& ws) { ws.Memo_input.Add("3. c=z 1 => b=y 1 conf:(1)"); }},
      {"other log", [](Workspace& ws) { ws.Memo_input.SetText("x\ny\n"); }},
      {"Clean", [](Workspace& ws) { ws.ClearPanes(); }},
  };
  for (const auto& [what, change] : changes) {
    Workspace ws;
    Analyse(ws, test_support::TwoRuleLog());
    change(ws);
    // Emptying both output panes lets the checks below compare them whole, without the analysis
    // results or anything a change left there.
    ws.memo_result.Clear();
    ws.memo_sRules.Clear();

    FilterItem(ws, "b=y", true, true);

    EXPECT_EQ(LinesOf(ws.memo_sRules),
              (Strings{"=Premisses with \"b=y\"=", rule0, rule1, "=Consequences with \"b=y\"="}))
        << what;
    EXPECT_EQ(LinesOf(ws.memo_result), (Strings{"", "Lines with \"b=y\": 2"})) << what;
  }
}

// The word "null" must not be taken for a missing item: it is found in the premise like any other
// text and counts 1.
TEST(ItemFilter, NullIsAnOrdinaryItem) {
  const std::string rule = "1. null 3 => c=z 3 conf:(1)";
  Workspace ws;
  Analyse(ws, rule + "\n");

  FilterItem(ws, "null", true, true);

  EXPECT_EQ(LinesOf(ws.memo_sRules),
            (Strings{"=Premisses with \"null\"=", rule, "=Consequences with \"null\"="}));
  EXPECT_EQ(ws.memo_result.Get(ws.memo_result.Count() - 1), "Lines with \"null\": 1");
}

}  // namespace
}  // namespace quorvel
