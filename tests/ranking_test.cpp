/*
 * Runs small token lists through counting, ranking and printing and compares the outcome with
 * results worked out by hand. CountTokens adds the lines of a buffer to a frequency table,
 * CopyToRanked hands that table to a ranked one, SortByCount orders it by falling count, and
 * PrintRanked appends a heading and the leading rows to a buffer. A ranking needs the steps in
 * that order. Each test makes its own Workspace, so no counts or pooled names carry over between
 * tests.
 */
#include "ranking.h"

#include <gtest/gtest.h>

#include "metadata.h"
#include "test_support.h"

namespace quorvel {
namespace {

using test_support::LinesOf;
using test_support::Strings;

struct Named {
  std::string name;
  int count;
  bool operator==(const Named&) const = default;
};

// Reads the first n slots whether or not they are in use. An unused slot shows up as {"null", 0},
// which lets a test check where the filled part ends.
std::vector<Named> Slots(const Workspace& ws, const TextColumn& names, const CountColumn& counts,
                         std::size_t n) {
  std::vector<Named> slots;
  for (std::size_t s = 0; s < n; ++s)
    slots.push_back({std::string(ws.tables.pool.View(names[s])), counts[s]});
  return slots;
}

LineBuffer Buffer(const char* text) {
  LineBuffer b;
  b.SetText(text);
  return b;
}

TEST(CountTokens, CountsNamesInOrderOfFirstOccurrenceAndAddsUp) {
  Workspace ws;
  FrequencyTable& table = ws.tables.prem_freq;
  CountTokens(ws, LineBuffer(), table);
  EXPECT_EQ(table.Used(), 0u);

  const LineBuffer aba = Buffer("a\r\nb\r\na");
  CountTokens(ws, aba, table);
  EXPECT_EQ(Slots(ws, table.names, table.counts, 3),
            (std::vector<Named>{{"a", 2}, {"b", 1}, {"null", 0}}));
  // A second run over the same buffer adds to the table instead of starting afresh: a goes from 2
  // to 4, b from 1 to 2.
  CountTokens(ws, aba, table);
  EXPECT_EQ(Slots(ws, table.names, table.counts, 2), (std::vector<Named>{{"a", 4}, {"b", 2}}));
}

TEST(CountTokens, ANewNameStartsFromTheCountLeftInItsSlot) {
  Workspace ws;
  FrequencyTable& table = ws.tables.cons_freq;
  // Only the count is set, so slot 0 still has no name and x takes it; its first occurrence turns
  // 3 into 4 rather than storing 1.
  table.counts[0] = 3;
  CountTokens(ws, Buffer("x"), table);
  EXPECT_EQ(table.counts[0], 4);
}

TEST(CountTokens, TheTextNullIsAnOrdinaryName) {
  Workspace ws;
  CountTokens(ws, Buffer("null\r\na\r\nnull"), ws.tables.prem_freq);
  EXPECT_EQ(Slots(ws, ws.tables.prem_freq.names, ws.tables.prem_freq.counts, 2),
            (std::vector<Named>{{"null", 2}, {"a", 1}}));
}

TEST(SortByCount, FollowsTheQuicksortTieOrder) {
  Workspace ws;
  TextPool& pool = ws.tables.pool;
  CountColumn counts{1, 3, 1, 2, 0};
  TextColumn names(TableSlots);
  for (const char* n : {"a", "b", "c", "d"}) names.Set(names.ListLength(), pool.Intern(n));
  // The last bound is inclusive. Equal counts do not keep their input order: a and c both have 1,
  // yet c comes out first.
  SortByCount(ws, counts, names, 0, 4);
  EXPECT_EQ(Slots(ws, names, counts, 5),
            (std::vector<Named>{{"b", 3}, {"d", 2}, {"c", 1}, {"a", 1}, {"null", 0}}));
}

TEST(SortByCount, AllZeroCountsStayAsTheyAre) {
  Workspace ws;
  RankedTable ranked(TableSlots);
  ranked.names = TextColumn(TableSlots);
  SortByCount(ws, ranked);
  EXPECT_EQ(ranked.names.ListLength(), 0u);
  EXPECT_EQ(ranked.counts[0], 0);
}

TEST(SortByCount, SurvivesALargeTableWithoutDeepRecursion) {
  Workspace ws;
  CountColumn counts(2'000'000);
  TextColumn names(TableSlots);
  // Only seven different counts, 0 to 6, fill two million slots; long runs of equal keys are what
  // drives a naive quicksort into deep recursion.
  for (std::size_t s = 0; s < counts.size(); ++s) counts[s] = static_cast<int>(s % 7);
  names.Set(counts.size() - 1, 0);
  SortByCount(ws, counts, names, 0, counts.size() - 1);
  // Ascending when read from the back means descending from the front.
  EXPECT_TRUE(std::is_sorted(counts.rbegin(), counts.rend()));
}

// The ranking of the two-rule example over every slot of the table.
TEST(Ranking, RanksTheTwoRuleExample) {
  Workspace ws;
  CountTokens(ws, Buffer("&0\r\na=x\r\nb=y\r\n&1\r\nb=y"), ws.tables.prem_freq);
  CopyToRanked(ws.tables.prem_freq, ws.tables.prem_ranked);
  SortByCount(ws, ws.tables.prem_ranked);
  const RankedTable& prem = ws.tables.prem_ranked;
  EXPECT_EQ(Slots(ws, prem.names, prem.counts, 5),
            (std::vector<Named>{{"b=y", 2}, {"&1", 1}, {"&0", 1}, {"a=x", 1}, {"null", 0}}));

  CountTokens(ws, Buffer("&0\r\nc=z\r\nconf:(0.75)\r\n&1\r\na=x\r\nconf:(0.8)"),
              ws.tables.cons_freq);
  CopyToRanked(ws.tables.cons_freq, ws.tables.cons_ranked);
  SortByCount(ws, ws.tables.cons_ranked);
  const RankedTable& cons = ws.tables.cons_ranked;
  EXPECT_EQ(
      Slots(ws, cons.names, cons.counts, 6),
      (std::vector<Named>{
          {"&1", 1}, {"a=x", 1}, {"conf:(0.8)", 1}, {"&0", 1}, {"c=z", 1}, {"conf:(0.75)", 1}}));

  LineBuffer out;
  // The threshold is exclusive: b=y has exactly 2 and is left out here, but appears below with
  // threshold 1.
  PrintRanked(ws, out, "=H=", prem.names, prem.counts, {.threshold = 2});
  EXPECT_EQ(LinesOf(out), (Strings{"=H="}));
  PrintRanked(ws, out, "=H=", prem.names, prem.counts, {.threshold = 1});
  EXPECT_EQ(LinesOf(out), (Strings{"=H=", "=H=", "b=y: 2"}));
}

TEST(Ranking, ThreeRulesSharingAPremise) {
  Workspace ws;
  CountTokens(ws, Buffer("&0\r\na=x\r\n&1\r\na=x\r\n&2\r\na=x"), ws.tables.prem_freq);
  CopyToRanked(ws.tables.prem_freq, ws.tables.prem_ranked);
  SortByCount(ws, ws.tables.prem_ranked);
  const RankedTable& prem = ws.tables.prem_ranked;
  EXPECT_EQ(Slots(ws, prem.names, prem.counts, 4),
            (std::vector<Named>{{"a=x", 3}, {"&2", 1}, {"&1", 1}, {"&0", 1}}));
  LineBuffer out;
  PrintRanked(ws, out, kPremiseHeader, prem.names, prem.counts, {.threshold = 2});
  EXPECT_EQ(LinesOf(out), (Strings{"=Most Frequently Premisses=", "a=x: 3"}));
}

TEST(PrintRanked, SkipsConfidenceTokensOnlyWhenAsked) {
  Workspace ws;
  TextPool& pool = ws.tables.pool;
  TextColumn names(TableSlots);
  CountColumn counts(TableSlots, 0);
  const std::pair<const char*, int> rows[] = {
      {"conf:(0.9)", 5}, {"x=1", 5}, {"con:(0.5)", 4}, {"conf:", 3}, {"two", 2}};
  for (std::size_t s = 0; s < std::size(rows); ++s) {
    names.Set(s, pool.Intern(rows[s].first));
    counts[s] = rows[s].second;
  }
  LineBuffer cons, prem;
  // Only "conf:(0.9)" is skipped; "con:(0.5)" and "conf:" merely resemble it and stay.
  PrintRanked(ws, cons, "=C=", names, counts, {.threshold = 2, .skip_confidence = true});
  PrintRanked(ws, prem, "=P=", names, counts, {.threshold = 2});
  EXPECT_EQ(LinesOf(cons), (Strings{"=C=", "x=1: 5", "con:(0.5): 4", "conf:: 3"}));
  EXPECT_EQ(LinesOf(prem), (Strings{"=P=", "conf:(0.9): 5", "x=1: 5", "con:(0.5): 4", "conf:: 3"}));
}

TEST(PrintRanked, StopsAtTheFirstZeroCount) {
  Workspace ws;
  RankedTable ranked(TableSlots);
  // Slot 0 keeps count 0, so the 9 behind it must never be reached, although it exceeds the
  // threshold.
  ranked.counts[1] = 9;
  LineBuffer out;
  PrintRanked(ws, out, "=H=", ranked.names, ranked.counts, {.threshold = 0});
  EXPECT_EQ(LinesOf(out), (Strings{"=H="}));
}

}  // namespace
}  // namespace quorvel
