/*
 * Checks how a rule log becomes the premise and consequence lists. MarkRules gives each line a
 * numbered "&" marker, SplitInto cuts the text into one token per line, and SelectSide walks those
 * lines in order, switching at markers and arrows. The steps share one Workspace, so each pass
 * depends on what the previous step left in its buffers. The token classes that tell markers,
 * items, metrics and counts apart are checked on single texts.
 */
#include "tokenizer.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "errors.h"
#include "metadata.h"
#include "test_support.h"
#include "token_classes.h"

namespace quorvel {
namespace {

using test_support::LinesOf;
using test_support::ListTexts;
using test_support::Strings;

TEST(SplitText, GivesThePiecesBetweenSeparators) {
  EXPECT_EQ(SplitText("a..b", '.'), (Strings{"a", "", "b"}));
  EXPECT_EQ(SplitText(".a", '.'), (Strings{"", "a"}));
  EXPECT_EQ(SplitText("a.", '.'), (Strings{"a", ""}));
  EXPECT_EQ(SplitText("abc", '.'), (Strings{"abc"}));
  EXPECT_EQ(SplitText("", '.'), (Strings{""}));
  // Line breaks are not separators here, so one piece can hold a break and later fill two lines of
  // a buffer.
  EXPECT_EQ(SplitText("x\r\ny z", ' '), (Strings{"x\r\ny", "z"}));
}

TEST(MarkRules, PrefixesEveryLineWithItsMarker) {
  Workspace ws;
  LineBuffer source, target;
  MarkRules(ws, source, target);
  EXPECT_EQ(target.Count(), 0u);
  source.SetText("a\r\nb\r\n\r\n\r\nc");
  MarkRules(ws, source, target);
  // Empty lines use up numbers too, which keeps a marker equal to the zero-based index of its
  // line.
  EXPECT_EQ(LinesOf(target), (Strings{"&0 a", "&1 b", "&2 ", "&3 ", "&4 c"}));
}

TEST(RuleNumberOf, ReadsTheNumberAfterTheAmpersand) {
  EXPECT_EQ(RuleNumberOf("&12"), 12);
  EXPECT_EQ(RuleNumberOf("&-1"), -1);
  EXPECT_THROW(RuleNumberOf("&x"), ConversionError);
}

TEST(TokenClasses, TellTokensApartByTheirFixedPositions) {
  EXPECT_TRUE(IsRuleMarker("&0"));
  EXPECT_TRUE(IsRuleMarker("&-1"));
  for (const char* t : {"&", "&x", "&lt=1", "&#3=1", "&99999999999", "a"})
    EXPECT_FALSE(IsRuleMarker(t)) << t;
  // A first character from "A" to "z" in ASCII order is enough, which takes in "[", "^", "_" and
  // "`". Other starts need a later "=": "4th=1" passes, while "1a" below does not.
  for (const char* t : {"a=x", "_a", "^b", "[c", "Zed", "`q", "&lt=1", "4th=1", "000=1",
                        "\xC3\xA9t\xC3\xA9=1", "dlrs.=1", "<a=b"})
    EXPECT_TRUE(IsItemToken(t)) << t;
  for (const char* t : {"1a", "{a", "\xC3\xA9t\xC3\xA9", "", " a", "@a", "==>", "=1", "87", "&x"})
    EXPECT_FALSE(IsItemToken(t)) << t;
  // At most one "<", then letters, then ":(". What follows is not judged, so "Lev:(" passes.
  for (const char* t : {"conf:(1)", "lift:(14)>", "<conf:(1)>", "<lev:(0.19)", "Lev:(", "a:("})
    EXPECT_TRUE(IsMetricToken(t)) << t;
  for (const char* t : {"[0]", "<:(1)", ":(", "lift:", "lift1:(2)", "<<lift:(2)", "l-v:(1)", "<"})
    EXPECT_FALSE(IsMetricToken(t)) << t;
  // Only the two ends count: "=" first and ">" last, in at least two characters.
  for (const char* t : {"==>", "=>", "=x>"}) EXPECT_TRUE(IsRuleArrow(t)) << t;
  for (const char* t : {"=", ">", "==", "=>x", "a=>", "=== Run"}) EXPECT_FALSE(IsRuleArrow(t)) << t;
  // The bits the pool keeps for a text are the classes above.
  for (const char* t : {"&0", "==>", "=x", "a=x", "conf:(1)", "<lift:(2)>", "[4]>", "87", ""}) {
    const std::uint8_t bits = TokenBitsOf(t);
    EXPECT_EQ(bool(bits & token_bits::kRuleMarker), IsRuleMarker(t)) << t;
    EXPECT_EQ(bool(bits & token_bits::kArrow), IsArrowToken(t)) << t;
    EXPECT_EQ(bool(bits & token_bits::kRuleArrow), IsRuleArrow(t)) << t;
    EXPECT_EQ(bool(bits & token_bits::kItem), IsItemToken(t)) << t;
    EXPECT_EQ(bool(bits & token_bits::kMetric), IsMetricToken(t)) << t;
  }
  EXPECT_TRUE(IsSupportCountToken("4"));
  EXPECT_TRUE(IsSupportCountToken("134"));
  EXPECT_TRUE(IsSupportCountToken("12345.6"));
  // A trailing dot is how the log writes a rule's own number, as in "2.", so it must not pass for
  // a count.
  EXPECT_FALSE(IsSupportCountToken("12."));
  EXPECT_FALSE(IsSupportCountToken("0.95"));
  EXPECT_TRUE(IsConfidenceToken("conf:(0.75)"));
  EXPECT_FALSE(IsConfidenceToken("con:(0.5)"));
  EXPECT_FALSE(IsConfidenceToken("conf:"));
}

// The two-rule example through the premise pass and the consequence pass.
class TwoRulesTest : public ::testing::Test {
 protected:
  void SetUp() override { ws.Memo_input.SetText(test_support::kTwoRules); }
  Workspace ws;
};

TEST_F(TwoRulesTest, PremisePassCutsAtDotsAndBlanks) {
  MarkRules(ws, LoadLog(ws), ws.memo_temp);
  EXPECT_EQ(ws.memo_temp.Get(1), "&1 2. b=y 5 => a=x 4 conf:(0.8)");
  SplitInto(ws, ws.memo_buffer, ws.memo_temp.GetText(), '.');
  EXPECT_EQ(ws.memo_buffer.Count(), 7u);  // five pieces, two of them ending in a break
  // Cutting at dots first splits "conf:(0.75)" into "conf:(0" and "75)". Each piece ended as a
  // line, so "1" is followed by an empty line before "a=x".
  SplitInto(ws, ws.memo_buffer, ws.memo_buffer.GetText(), ' ');
  EXPECT_EQ(
      LinesOf(ws.memo_buffer),
      (Strings{"&0", "1", "",    "a=x", "b=y", "4",   "=>", "c=z",     "3",  "conf:(0", "75)", "&1",
               "2",  "",  "b=y", "5",   "=>",  "a=x", "4",  "conf:(0", "8)", "",        ""}));
  // A marker turns selection on and "=>" turns it off, so the broken metric pieces after the arrow
  // never reach the premises.
  SelectSide(ws, ws.memo_buffer, Side::Premise);
  EXPECT_EQ(ListTexts(ws, ws.tables.prem_list), (Strings{"&0", "a=x", "b=y", "&1", "b=y"}));
}

TEST_F(TwoRulesTest, ConsequencePassCutsAtBlanksOnly) {
  MarkRules(ws, LoadLog(ws), ws.memo_temp);
  SplitInto(ws, ws.memo_buffer, ws.memo_temp.GetText(), ' ');
  EXPECT_EQ(LinesOf(ws.memo_buffer),
            (Strings{"&0", "1.", "a=x", "b=y", "4", "=>", "c=z", "3", "conf:(0.75)", "&1", "2.",
                     "b=y", "5", "=>", "a=x", "4", "conf:(0.8)", ""}));
  // The flag works the other way round here. Blanks alone separate tokens, so "conf:(0.75)"
  // arrives whole and is kept beside the items.
  SelectSide(ws, ws.memo_buffer, Side::Consequence);
  EXPECT_EQ(ListTexts(ws, ws.tables.cons_list),
            (Strings{"&0", "c=z", "conf:(0.75)", "&1", "a=x", "conf:(0.8)"}));
}

TEST(SelectSide, JudgesLinesByTheirFirstCharacter) {
  Workspace ws;
  LineBuffer tokens;
  // Lines before the first marker use the starting flag; markers of rules without items follow
  // each other; ordinary "&" tokens neither select nor switch.
  tokens.SetText(
      "pre\r\n=x\r\npost\r\n&0\r\n&1\r\na\r\n&x\r\nb\r\n=>\r\nc\r\n&\r\nd\r\n\r\n{e\r\n_f");
  // Selection starts on for premises, so "pre" is taken, and "=x" ends it before "post". For
  // consequences it starts off and the same "=x" turns it on.
  SelectSide(ws, tokens, Side::Premise);
  EXPECT_EQ(ListTexts(ws, ws.tables.prem_list), (Strings{"pre", "&0", "&1", "a", "b"}));
  SelectSide(ws, tokens, Side::Consequence);
  EXPECT_EQ(ListTexts(ws, ws.tables.cons_list), (Strings{"post", "&0", "&1", "c", "d", "_f"}));
}

TEST(SelectSide, AShorterListWrittenWithoutAResetKeepsTheOlderTail) {
  Workspace ws;
  LineBuffer tokens;
  tokens.SetText("a\r\nb\r\nc\r\nd\r\ne");
  SelectSide(ws, tokens, Side::Premise);
  tokens.SetText("x\r\ny\r\nz");
  SelectSide(ws, tokens, Side::Premise);
  // Three new entries overwrite the first three of five, and the length stays five. Reusing a
  // workspace for a shorter log therefore needs ResetWorkTables first.
  EXPECT_EQ(ListTexts(ws, ws.tables.prem_list), (Strings{"x", "y", "z", "d", "e"}));
  ResetWorkTables(ws.tables);
  EXPECT_EQ(ws.tables.prem_list.ListLength(), 0u);
}

}  // namespace
}  // namespace quorvel
