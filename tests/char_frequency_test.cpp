#include "char_frequency.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "query_test_support.h"

namespace quorvel {
namespace {

using test_support::Analyse;
using test_support::LinesFrom;
using Lines = std::vector<std::string>;

struct OccurrenceCase {
  const char* pattern;
  const char* text;
  std::int32_t count;
};

class CountOccurrencesCase : public ::testing::TestWithParam<OccurrenceCase> {};

TEST_P(CountOccurrencesCase, NonOverlappingFromTheLeft) {
  EXPECT_EQ(CountOccurrences(GetParam().pattern, GetParam().text), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountOccurrencesCase,
    ::testing::Values(OccurrenceCase{"aa", "aaaa", 2}, OccurrenceCase{"aa", "aaa", 1},
                      OccurrenceCase{"aba", "ababa", 1}, OccurrenceCase{"x", "xyx", 2},
                      OccurrenceCase{"A", "aaa", 0}, OccurrenceCase{"", "aaa", 0},
                      OccurrenceCase{"a", "", 0}));

struct ThresholdCase {
  const char* threshold;
  Lines char_lines;
};

class CharFrequencyExample : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(CharFrequencyExample, ListsCharactersCountedAboveTheThreshold) {
  Workspace ws;
  Analyse(ws, test_support::TwoRuleLog());
  const std::size_t before = ws.memo_result.Count();

  EXPECT_TRUE(CharFrequency(ws, GetParam().threshold));

  Lines expected{"", "=Char frequences="};
  expected.insert(expected.end(), GetParam().char_lines.begin(), GetParam().char_lines.end());
  EXPECT_EQ(LinesFrom(ws.memo_result, before), expected);
}

// f, n and o occur exactly twice: a count equal to the threshold is not listed.
INSTANTIATE_TEST_SUITE_P(TwoRuleLog, CharFrequencyExample,
                         ::testing::Values(ThresholdCase{"1", {"c:3", "f:2", "n:2", "o:2"}},
                                           ThresholdCase{"2", {"c:3"}}, ThresholdCase{"299", {}}));

TEST(CharFrequency, NegativeThresholdListsAllCountedCharactersInCodeOrder) {
  Workspace ws;
  ws.memo_temp.SetText("AaaZ[`\xC3\x84&=:()9\n");

  ASSERT_TRUE(CharFrequency(ws, "-1"));

  const Lines added = LinesFrom(ws.memo_result, 2);
  ASSERT_EQ(added.size(), 58u);
  EXPECT_EQ(added.front(), "A:1");
  EXPECT_EQ(added[25], "Z:1");
  EXPECT_EQ(added[26], "[:1");
  EXPECT_EQ(added[31], "`:1");
  EXPECT_EQ(added[32], "a:2");
  EXPECT_EQ(added.back(), "z:0");
}

TEST(CharFrequency, ThresholdThatDoesNotConvertLeavesOnlyTheHeader) {
  for (const char* threshold : {"", "-", "abc", "1.5"}) {
    Workspace ws;
    Analyse(ws, test_support::TwoRuleLog());
    ws.memo_result.Clear();

    EXPECT_FALSE(CharFrequency(ws, threshold)) << threshold;

    EXPECT_EQ(LinesFrom(ws.memo_result), (Lines{"", "=Char frequences="})) << threshold;
  }
}

TEST(CharFrequency, CountsAgreeWithCountOccurrencesOnARealLog) {
  std::ifstream file(QUORVEL_QUERIES_TEST_DATA "/vote_car_100.rules", std::ios::binary);
  ASSERT_TRUE(file);
  std::stringstream log;
  log << file.rdbuf();
  Workspace ws;
  Analyse(ws, log.str());
  ws.memo_result.Clear();

  ASSERT_TRUE(CharFrequency(ws, "-1"));

  const Lines added = LinesFrom(ws.memo_result, 2);
  ASSERT_EQ(added.size(), 58u);
  const std::string& text = ws.memo_temp.GetText();
  for (int c = 'A'; c <= 'z'; ++c) {
    const std::string character(1, static_cast<char>(c));
    EXPECT_EQ(added[c - 'A'], character + ":" + std::to_string(CountOccurrences(character, text)));
  }
}

}  // namespace
}  // namespace quorvel
