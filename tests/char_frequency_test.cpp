/*
 * Runs CharFrequency on a Workspace and checks the lines it appends to memo_result: an empty one,
 * a header, then "character:count" entries. The counts come from the text in memo_temp, filled
 * either by Analyse or directly. An entry appears when its count is strictly above the threshold,
 * so "-1" brings out zero counts too.
 */
#include "char_frequency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support.h"

namespace quorvel {
namespace {

using test_support::Analyse;
using test_support::LinesOf;
using test_support::Strings;

struct ThresholdCase {
  const char* threshold;
  Strings char_lines;
};

class CharFrequencyExample : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(CharFrequencyExample, ListsCharactersCountedAboveTheThreshold) {
  Workspace ws;
  Analyse(ws, test_support::TwoRuleLog());
  // Marks where the new output starts, so that lines already in memo_result stay out of the
  // comparison.
  const std::size_t before = ws.memo_result.Count();

  EXPECT_TRUE(CharFrequency(ws, GetParam().threshold));

  Strings expected{"", "=Char frequences="};
  expected.insert(expected.end(), GetParam().char_lines.begin(), GetParam().char_lines.end());
  EXPECT_EQ(LinesOf(ws.memo_result, before), expected);
}

// f, n and o occur exactly twice: a count equal to the threshold is not listed.
INSTANTIATE_TEST_SUITE_P(TwoRuleLog, CharFrequencyExample,
                         ::testing::Values(ThresholdCase{"1", {"c:3", "f:2", "n:2", "o:2"}},
                                           ThresholdCase{"2", {"c:3"}}, ThresholdCase{"299", {}}),
                         [](const auto& info) {
                           return "Threshold" + std::string(info.param.threshold);
                         });

TEST(CharFrequency, NegativeThresholdListsAllCountedCharactersInCodeOrder) {
  Workspace ws;
  ws.memo_temp.SetText("AaaZ[`\xC3\x84&=:()9\n");

  ASSERT_TRUE(CharFrequency(ws, "-1"));

  const Strings added = LinesOf(ws.memo_result, 2);
  // 'A' (65) to 'z' (122) makes 58 codes, including the six signs between 'Z' and 'a'; '[' is 91,
  // hence index 26. The other bytes of the text get no entry.
  ASSERT_EQ(added.size(), 58u);
  EXPECT_EQ(added.front(), "A:1");
  EXPECT_EQ(added[25], "Z:1");
  EXPECT_EQ(added[26], "[:1");
  EXPECT_EQ(added[31], "`:1");
  EXPECT_EQ(added[32], "a:2");
  EXPECT_EQ(added.back(), "z:0");
}

TEST(CharFrequency, ThresholdThatDoesNotConvertLeavesOnlyTheHeader) {
  // "1.5" must fail as a whole rather than count as 1, and the header is expected even though the
  // call returns false.
  for (const char* threshold : {"", "-", "abc", "1.5"}) {
    Workspace ws;
    Analyse(ws, test_support::TwoRuleLog());
    ws.memo_result.Clear();

    EXPECT_FALSE(CharFrequency(ws, threshold)) << threshold;

    EXPECT_EQ(LinesOf(ws.memo_result), (Strings{"", "=Char frequences="})) << threshold;
  }
}

TEST(CharFrequency, CountsEveryLetterOfTheConsequenceSideOnARealLog) {
  Workspace ws;
  Analyse(ws, test_support::ReadFixture("vote_car_100.rules"));
  ws.memo_result.Clear();

  ASSERT_TRUE(CharFrequency(ws, "-1"));

  const Strings added = LinesOf(ws.memo_result, 2);
  ASSERT_EQ(added.size(), 58u);
  const std::string& text = ws.memo_temp.GetText();
  // Recounts each character independently with std::count; the size assertion above keeps the
  // index c - 'A' within added.
  for (int c = 'A'; c <= 'z'; ++c) {
    const std::string character(1, static_cast<char>(c));
    EXPECT_EQ(added[c - 'A'],
              character + ":" + std::to_string(std::count(text.begin(), text.end(), c)));
  }
}

}  // namespace
}  // namespace quorvel
