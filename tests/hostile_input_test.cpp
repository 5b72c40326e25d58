// Logs and query inputs as a careless paste delivers them: the engine and the queries give the
// documented result or a clear error, and never crash.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "char_frequency.h"
#include "errors.h"
#include "item_filter.h"
#include "metadata.h"
#include "support_ratio.h"
#include "test_support.h"
#include "workspace.h"

namespace quorvel {
namespace {

using namespace std::string_literals;
using test_support::Analyse;
using test_support::LinesOf;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using Strings = std::vector<std::string>;

/// The printed lines of the premise list (between its header and the empty line).
Strings PremiseLines(const Workspace& ws) {
  Strings lines = LinesOf(ws.memo_result);
  Strings premise;
  for (std::size_t i = 1; i < lines.size() && !lines[i].empty(); ++i) premise.push_back(lines[i]);
  return premise;
}

/// What the item filter appends to both panes: the lower pane's lines, then the count line.
Strings Filtered(Workspace& ws, const std::string& item, bool premise = true,
                 bool consequence = true) {
  ws.memo_sRules.Clear();
  FilterItem(ws, item, premise, consequence);
  Strings lines = LinesOf(ws.memo_sRules);
  lines.push_back(ws.memo_result.Get(static_cast<std::int64_t>(ws.memo_result.Count()) - 1));
  return lines;
}

/// The ratio lines the support ratio appends after its header.
Strings Ratios(Workspace& ws, const std::string& dataset_size) {
  const std::size_t before = ws.memo_result.Count();
  SupportRatio(ws, dataset_size, '.');
  return LinesOf(ws.memo_result, before + 2);
}

const std::string kNulRule = "a=\0x b=\xff 4 ==> c=\xc3\x28 \xe9t\xe9=1 4    conf:(1)"s;

TEST(HostileLog, NulBytesAndInvalidUtf8AreBytesLikeAnyOther) {
  const std::string log = "1. " + kNulRule + "\n2. " + kNulRule + "\n3. " + kNulRule + "\n";
  Workspace ws;
  Analyse(ws, log);
  // Items keep their NUL and high bytes; a token whose first byte lies above "z" is an item when
  // it holds "=".
  EXPECT_THAT(PremiseLines(ws), UnorderedElementsAre("a=\0x: 3"s, "b=\xff: 3"));
  EXPECT_THAT(LinesOf(ws.memo_temp), ElementsAre("&0", "c=\xc3\x28", "\xe9t\xe9=1", "conf:(1)",
                                                 "&1", "c=\xc3\x28", "\xe9t\xe9=1", "conf:(1)",
                                                 "&2", "c=\xc3\x28", "\xe9t\xe9=1", "conf:(1)"));
  EXPECT_THAT(Filtered(ws, "a=\0x"s, true, false),
              ElementsAre("=Premisses with \"a=\0x\"="s, "1. " + kNulRule, "2. " + kNulRule,
                          "3. " + kNulRule, "Lines with \"a=\0x\": 3"s));
  EXPECT_THAT(Filtered(ws, "\xe9t\xe9=1"),
              ElementsAre("=Premisses with \"\xe9t\xe9=1\"=", "=Consequences with \"\xe9t\xe9=1\"=",
                          "1. " + kNulRule, "2. " + kNulRule, "3. " + kNulRule,
                          "Lines with \"\xe9t\xe9=1\": 3"));
  EXPECT_THAT(Ratios(ws, "4"), ElementsAre("1. " + kNulRule + " RC: 1", "2. " + kNulRule + " RC: 1",
                                           "3. " + kNulRule + " RC: 1"));
  ASSERT_TRUE(CharFrequency(ws, "2"));
  EXPECT_THAT(LinesOf(ws.memo_result, ws.memo_result.Count() - 5),
              ElementsAre("c:6", "f:3", "n:3", "o:3", "t:3"));
}

TEST(HostileLog, EveryKindOfLineBreakNumbersTheRules) {
  const std::string rule0 = "1. a=x 3 ==> b=y 3    conf:(1)";
  const std::string rule1 = "2. a=x 2 ==> b=y 2    conf:(1)";
  const std::string rule3 = "3. a=x 1 ==> c=z 1    conf:(1)";
  const std::string rule5 = "4. b=y 5 ==> a=x 5    conf:(1)";
  // CR alone, CR LF, LF alone and LF CR (two breaks); the log ends without a break.
  Workspace ws;
  Analyse(ws, rule0 + "\r" + rule1 + "\r\n\n" + rule3 + "\n\r" + rule5);
  EXPECT_THAT(LinesOf(ws.Memo_input), ElementsAre(rule0, rule1, "", rule3, "", rule5));
  EXPECT_THAT(PremiseLines(ws), ElementsAre("a=x: 3"));
  EXPECT_THAT(LinesOf(ws.Memo_DELETEME),
              ::testing::IsSupersetOf({"a=x -> 0 !~ 1", "a=x -> 1 !~ 1", "a=x -> 3 !~ 1"}));
  EXPECT_THAT(Filtered(ws, "a=x"),
              ElementsAre("=Premisses with \"a=x\"=", rule0, rule1, rule3,
                          "=Consequences with \"a=x\"=", rule5, "Lines with \"a=x\": 4"));
  EXPECT_THAT(Ratios(ws, "1"),
              ElementsAre(rule0 + " RC: 3", rule1 + " RC: 2", rule3 + " RC: 1", rule5 + " RC: 5"));
}

TEST(HostileLog, AmpersandTokensAndNull) {
  const std::string rule0 = "1. null & &x &99999999999 a=x 4 ==> null 4    conf:(1)";
  const std::string rule1 = "2. null &x a=x 3 ==> null &x 3    conf:(1)";
  const std::string rule2 = "3. null 2 ==> null & 2    conf:(1)";
  const std::string rule3 = "4. b=y &-1 c=z 1 ==> d=w 1    conf:(1)";
  Workspace ws;
  Analyse(ws, rule0 + "\n" + rule1 + "\n" + rule2 + "\n" + rule3 + "\n");

  // "null" is an ordinary item; "&", "&x" and "&99999999999" (out of range) are ordinary tokens
  // outside the item range, so they neither switch a side nor get selected.
  EXPECT_THAT(LinesOf(ws.memo_result),
              ElementsAre("=Most Frequently Premisses=", "null: 3", "",
                          "=Most Frequently Consequences=", "null: 3", ""));
  // b=y stands in the tokens of the line's own marker, which hold no arrow: no item.
  const Strings premise_index = LinesOf(ws.Memo_DELETEME);
  ASSERT_EQ(premise_index.size(), 6u);
  EXPECT_THAT(Strings(premise_index.begin(), premise_index.begin() + 5),
              ElementsAre("null -> 0 !~ 1", "null -> 1 !~ 1", "null -> 2 !~ 1", "a=x -> 0 !~ 2",
                          "a=x -> 1 !~ 2"));
  // "&-1" converts, so it is a rule marker: what follows it on its side takes rule number -1.
  EXPECT_THAT(premise_index, ::testing::Contains(::testing::StartsWith("c=z -> -1 !~ ")));
  EXPECT_THAT(LinesOf(ws.Memo_DELETEME2),
              ::testing::Contains(::testing::StartsWith("d=w -> -1 !~ ")));

  EXPECT_THAT(Filtered(ws, "null"), ElementsAre("=Premisses with \"null\"=", rule0, rule1, rule2,
                                                "=Consequences with \"null\"=", rule0, rule1, rule2,
                                                "Lines with \"null\": 6"));
  // Rule -1 is no line of the log: the copied line is empty, and the match still counts.
  EXPECT_THAT(Filtered(ws, "c=z", true, false),
              ElementsAre("=Premisses with \"c=z\"=", "", "Lines with \"c=z\": 1"));
  for (const char* token : {"&", "&x", "&99999999999", "&-1"})
    EXPECT_THAT(Filtered(ws, token).back(), ::testing::EndsWith("\": 0")) << token;
  // The support count after "&-1" belongs to rule -1, whose line is empty.
  EXPECT_THAT(Ratios(ws, "10"),
              ElementsAre(rule0 + " RC: 0.4", rule1 + " RC: 0.3", rule2 + " RC: 0.2", " RC: 0.1"));
}

TEST(HostileLog, TenMegabyteLine) {
  // 100000 items of about 100 bytes on one premise side: 50 distinct ones, 2000 times each.
  std::string line = "1.";
  for (int i = 0; i < 100000; ++i)
    line += " k" + std::to_string(i % 50) + "=" + std::string(97, 'v');
  line += " 7 ==> y=1 7    conf:(1)";
  ASSERT_GT(line.size(), 10'000'000u);
  Workspace ws;
  Analyse(ws, line + "\n");

  const Strings premise = PremiseLines(ws);
  ASSERT_EQ(premise.size(), 50u);
  for (const std::string& printed : premise) EXPECT_THAT(printed, ::testing::EndsWith(": 2000"));
  EXPECT_EQ(ws.Memo_DELETEME.Count(), 100000u);
  EXPECT_EQ(ws.Memo_DELETEME.Get(99999).substr(ws.Memo_DELETEME.Get(99999).find(" -> ")),
            " -> 0 !~ 50");
  EXPECT_THAT(Filtered(ws, "y=1"),
              ElementsAre("=Premisses with \"y=1\"=", "=Consequences with \"y=1\"=", line,
                          "Lines with \"y=1\": 1"));
  EXPECT_THAT(Ratios(ws, "7"), ElementsAre(line + " RC: 1"));
}

TEST(HostileLog, OneMegabyteToken) {
  const std::string token(1 << 20, 'A');
  std::string log;
  for (int i = 1; i <= 3; ++i)
    log += std::to_string(i) + ". " + token + " 3 ==> " + token + " 3    conf:(1)\n";
  Workspace ws;
  Analyse(ws, log);
  EXPECT_THAT(LinesOf(ws.memo_result),
              ElementsAre("=Most Frequently Premisses=", token + ": 3", "",
                          "=Most Frequently Consequences=", token + ": 3", ""));
  const Strings filtered = Filtered(ws, token);
  ASSERT_EQ(filtered.size(), 9u);
  EXPECT_EQ(filtered.back(), "Lines with \"" + token + "\": 6");
  ASSERT_TRUE(CharFrequency(ws, "999"));
  EXPECT_THAT(LinesOf(ws.memo_result, ws.memo_result.Count() - 2),
              ElementsAre("=Char frequences=", "A:" + std::to_string(3 << 20)));
}

TEST(HostileLog, FilterRefusesAResultNoPaneCanHold) {
  // 100000 occurrences of one item on a 200 KB line: every one would copy the whole line (20 GB).
  std::string line = "1.";
  for (int i = 0; i < 100000; ++i) line += " a";
  line += " 1 ==> b 1";
  Workspace ws;
  Analyse(ws, line + "\n");
  const std::string result = ws.memo_result.GetText();
  try {
    FilterItem(ws, "a", true, true);
    ADD_FAILURE() << "the filter copied 20 GB";
  } catch (const QuorvelError& error) {
    EXPECT_STREQ(error.what(), "Text exceeds memo capacity");
  }
  EXPECT_EQ(ws.memo_sRules.GetText(), "");
  EXPECT_EQ(ws.memo_result.GetText(), result);
  // The rule's other item is copied as usual.
  EXPECT_THAT(Filtered(ws, "b"), ElementsAre("=Premisses with \"b\"=", "=Consequences with \"b\"=",
                                             line, "Lines with \"b\": 1"));
}

TEST(HostileLog, MillionEmptyLines) {
  const std::string rule = "1. a=x 2 ==> b=y 2    conf:(1)";
  Workspace ws;
  Analyse(ws, std::string(1'000'000, '\n') + rule);
  EXPECT_EQ(ws.Memo_input.Count(), 1'000'001u);
  EXPECT_THAT(LinesOf(ws.memo_result),
              ElementsAre("=Most Frequently Premisses=", "", "=Most Frequently Consequences=", ""));
  ASSERT_EQ(ws.Memo_DELETEME.Count(), 1u);
  EXPECT_THAT(ws.Memo_DELETEME.Get(0), ::testing::StartsWith("a=x -> 1000000 !~ "));
  EXPECT_THAT(Filtered(ws, "a=x"),
              ElementsAre("=Premisses with \"a=x\"=", rule,
                          "=Consequences with \"a=x\"=", "Lines with \"a=x\": 1"));
  EXPECT_THAT(Ratios(ws, "2"), ElementsAre(rule + " RC: 1"));
}

TEST(HostileQueryInput, DatasetSizes) {
  const std::string rule0(test_support::kRule0), rule1(test_support::kRule1);
  struct Case {
    std::string text;
    Strings ratios;     ///< the lines after the header, when the ratio succeeds
    std::string error;  ///< the message, when it fails
  };
  const std::vector<Case> cases{
      {"0", {}, "Floating point division by zero"},
      {"-1", {rule0 + " RC: -4", rule1 + " RC: -5"}, ""},
      {"2147483648", {}, "'2147483648' is not a valid integer value"},
      {"$7FFFFFFF", {rule0 + " RC: 1.86264515009832E-9", rule1 + " RC: 2.3283064376229E-9"}, ""},
      {" 12", {rule0 + " RC: 0.333333333333333", rule1 + " RC: 0.416666666666667"}, ""},
      {"12 ", {}, "'12 ' is not a valid integer value"},
  };
  Workspace ws;
  Analyse(ws, test_support::TwoRuleLog());
  for (const Case& c : cases) {
    const std::string before = ws.memo_result.GetText();
    if (c.error.empty()) {
      EXPECT_EQ(Ratios(ws, c.text), c.ratios) << c.text;
    } else {
      // A failed ratio appends nothing.
      try {
        SupportRatio(ws, c.text, '.');
        ADD_FAILURE() << c.text << " gave no error";
      } catch (const QuorvelError& error) {
        EXPECT_EQ(error.what(), c.error) << c.text;
      }
      EXPECT_EQ(ws.memo_result.GetText(), before) << c.text;
    }
  }

  // A first support count of 0 divided by 0 is the invalid operation.
  Workspace zero;
  Analyse(zero, "1. a=x 0 ==> b=y 0    conf:(1)\n");
  try {
    SupportRatio(zero, "0", '.');
    ADD_FAILURE() << "0 / 0 gave no error";
  } catch (const QuorvelError& error) {
    EXPECT_STREQ(error.what(), "Invalid floating point operation");
  }
}

TEST(HostileQueryInput, Thresholds) {
  struct Case {
    std::string text;
    bool converts;
    std::size_t character_lines;
  };
  // memo_temp holds &0 c=z conf:(0.75) &1 a=x conf:(0.8): nothing reaches 999, and every one of
  // the 58 characters, counted or not, exceeds -99.
  const std::vector<Case> cases{
      {"", false, 0}, {"-", false, 0}, {"999", true, 0}, {"-99", true, 58}};
  for (const Case& c : cases) {
    Workspace ws;
    Analyse(ws, test_support::TwoRuleLog());
    const std::size_t before = ws.memo_result.Count();
    EXPECT_EQ(CharFrequency(ws, c.text), c.converts) << c.text;
    const Strings added = LinesOf(ws.memo_result, before);
    ASSERT_EQ(added.size(), 2 + c.character_lines) << c.text;
    EXPECT_EQ(added[1], "=Char frequences=");
    if (c.character_lines == 58) {
      EXPECT_EQ(added[2], "A:0");
      EXPECT_THAT(added, ::testing::IsSupersetOf({"[:0", "c:3", "z:1"}));
      EXPECT_EQ(added.back(), "z:1");
    }
  }
}

}  // namespace
}  // namespace quorvel
