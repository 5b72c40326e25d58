/*
 * Checks the number format of FormatGeneral and the lines that SupportRatio appends to
 * memo_result. Analyse first puts a log through the metadata analysis. SupportRatio then divides
 * the first support count of a rule by the dataset size, which arrives as text, and writes the
 * rule's line with the quotient after " RC: ". The tests cover the source of the rule lines, rules
 * without a usable count, and errors, which must leave the pane as it was.
 */
#include "support_ratio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors.h"
#include "test_support.h"

namespace quorvel {
namespace {

using test_support::Analyse;
using test_support::kRule0;
using test_support::kRule1;
using test_support::LinesOf;
using test_support::Strings;

struct FormatCase {
  double value;
  const char* text;
};

class FormatGeneralCase : public ::testing::TestWithParam<FormatCase> {};

// The last digit is rounded, not cut: 4.0 / 14 is 0.2857142857142857 and becomes
// 0.285714285714286.
TEST_P(FormatGeneralCase, FifteenSignificantDigits) {
  EXPECT_EQ(FormatGeneral(GetParam().value, '.'), GetParam().text);
}

// Fixed notation runs from 0.0001 to below 1E15, and the exponent has neither a plus sign nor
// leading zeros. Rounding comes first, so 999999999999999.9 turns into 1E15 while 999999999999999
// stays fixed. Negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatGeneralCase,
    ::testing::Values(FormatCase{4.0 / 14, "0.285714285714286"},
                      FormatCase{4.0 / 999, "0.004004004004004"},
                      FormatCase{7.0 / 999, "0.00700700700700701"}, FormatCase{3.0 / 3, "1"},
                      FormatCase{0.0 / 999, "0"}, FormatCase{-0.0, "0"},
                      FormatCase{1.0 / 10000, "0.0001"}, FormatCase{4.0 / 100000, "4E-5"},
                      FormatCase{-4.0 / 100000, "-4E-5"}, FormatCase{4.0 / -5, "-0.8"},
                      FormatCase{4.0 / 3, "1.33333333333333"},
                      FormatCase{5.0 / 3, "1.66666666666667"}, FormatCase{-1.0, "-1"},
                      FormatCase{123.456, "123.456"}, FormatCase{100, "100"},
                      // The bounds of fixed notation apply to the value rounded to 15 digits.
                      FormatCase{0.00009999999999999999, "0.0001"},
                      FormatCase{9.99999999999999e-5, "9.99999999999999E-5"},
                      FormatCase{999999999999999.0, "999999999999999"},
                      FormatCase{999999999999999.9, "1E15"}, FormatCase{1e14, "100000000000000"},
                      FormatCase{123456789012345678.0, "1.23456789012346E17"},
                      FormatCase{1.5e-7, "1.5E-7"}, FormatCase{1.5e300, "1.5E300"}),
    [](const auto& info) { return test_support::CaseName(info.index, info.param.text); });

TEST(FormatGeneral, WritesTheGivenDecimalSeparator) {
  EXPECT_EQ(FormatGeneral(2.5, ','), "2,5");
  // A mantissa of one digit has no separator at all, so the comma shows up again only in 6,25E-5.
  EXPECT_EQ(FormatGeneral(4e-5 * 1.5, ','), "6E-5");
  EXPECT_EQ(FormatGeneral(6.25e-5, ','), "6,25E-5");
}

// The dataset size is text because SupportRatio converts it itself; the ratios are the expected
// texts for the first and second rule.
struct RatioCase {
  const char* dataset_size;
  const char* ratio0;
  const char* ratio1;
};

class SupportRatioExample : public ::testing::TestWithParam<RatioCase> {};

// For rule 0 the count is the premise's 4, not the 3 after the arrow, so size 10 gives 0.4; rule 1
// has 5 and gives 0.5. The size " $A" is hexadecimal 10 after a blank and gives the same ratios.
TEST_P(SupportRatioExample, EachRuleGetsItsFirstSupportCountRatio) {
  const RatioCase& c = GetParam();
  Workspace ws;
  Analyse(ws, test_support::TwoRuleLog());
  // The analysis has already written to the pane, so the comparison starts at the first line added
  // after it.
  const std::size_t before = ws.memo_result.Count();

  SupportRatio(ws, c.dataset_size, '.');

  EXPECT_EQ(LinesOf(ws.memo_result, before),
            (Strings{"", "=Freq. Confidence=", std::string(kRule0) + " RC: " + c.ratio0,
                     std::string(kRule1) + " RC: " + c.ratio1}));
}

// Dataset size -5: rule 1's ratio of exactly -1 is a ratio like any other.
INSTANTIATE_TEST_SUITE_P(
    TwoRuleLog, SupportRatioExample,
    ::testing::Values(RatioCase{"10", "0.4", "0.5"},
                      RatioCase{"14", "0.285714285714286", "0.357142857142857"},
                      RatioCase{"999", "0.004004004004004", "0.005005005005005"},
                      RatioCase{"3", "1.33333333333333", "1.66666666666667"},
                      RatioCase{"-5", "-0.8", "-1"}, RatioCase{" $A", "0.4", "0.5"}),
    [](const auto& info) {
      // GoogleTest allows letters, digits and underscores in these names, so the size -5 becomes
      // DatasetSize_5_4. The index at the end keeps names apart that differ in replaced characters
      // alone.
      return test_support::CaseName(info.index,
                                    std::string("DatasetSize") + info.param.dataset_size);
    });

struct FailureCase {
  const char* log;
  const char* dataset_size;
  const char* message;
};

class SupportRatioFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SupportRatioFailure, RaisesBeforeAddingAnything) {
  const FailureCase& c = GetParam();
  Workspace ws;
  Analyse(ws, c.log);
  // The pane's text is kept from before the call, to show that a failing call adds not even the
  // heading.
  const std::string before = ws.memo_result.GetText();

  try {
    SupportRatio(ws, c.dataset_size, '.');
    // Reached when nothing was thrown. An exception of another type passes the handler below and
    // fails the test as well.
    FAIL() << "no error raised";
  } catch (const QuorvelError& error) {
    EXPECT_STREQ(error.what(), c.message);
  }
  EXPECT_EQ(ws.memo_result.GetText(), before);
}

// 4 / 0 and 0 / 0 are told apart: the first is a division by zero, the second an invalid
// operation. The other sizes fail on conversion, and the message quotes the text as given.
INSTANTIATE_TEST_SUITE_P(
    Cases, SupportRatioFailure,
    ::testing::Values(
        FailureCase{"1. a=x 4 => c=z 3 conf:(0.75)\n", "0", "Floating point division by zero"},
        FailureCase{"1. a=x 0 => c=z 0 conf:(1)\n", "0", "Invalid floating point operation"},
        FailureCase{"1. a=x 4 => c=z 3 conf:(0.75)\n", "", "'' is not a valid integer value"},
        FailureCase{"1. a=x 4 => c=z 3 conf:(0.75)\n", "1.5", "'1.5' is not a valid integer value"},
        FailureCase{"1. a=x 4 => c=z 3 conf:(0.75)\n", "-", "'-' is not a valid integer value"}),
    [](const auto& info) { return test_support::CaseName(info.index, info.param.message); });

// The size 0 is harmful in a division, and a log without support counts leads to none.
TEST(SupportRatio, DatasetSizeZeroIsNoErrorWithoutSupportCounts) {
  Workspace ws;
  Analyse(ws, "no counts here\n");
  ws.memo_result.Clear();
  SupportRatio(ws, "0", '.');
  EXPECT_EQ(LinesOf(ws.memo_result), (Strings{"", "=Freq. Confidence="}));
}

TEST(SupportRatio, TokensThatDoNotConvertAsCountsAreSkipped) {
  // 1986=1 and 4th=1 are items that begin with a digit; 12345.6 has its dot past position 5.
  const std::string rule0 = "1. 1986=1 4th=1 12345.6 7 => c=z 7 conf:(1)";
  // This rule has no count and gets no line. The rule after it must still be paired with its own
  // text and its own count, 2 / 10.
  const std::string rule1 = "2. no=counts => c=z conf:(1)";
  const std::string rule2 = "3.  a=x  2  => c=z 2 conf:(1)";
  Workspace ws;
  Analyse(ws, rule0 + "\n" + rule1 + "\n" + rule2 + "\n");
  ws.memo_result.Clear();

  SupportRatio(ws, "10", '.');

  EXPECT_EQ(LinesOf(ws.memo_result),
            (Strings{"", "=Freq. Confidence=", rule0 + " RC: 0.7", rule2 + " RC: 0.2"}));
}

TEST(SupportRatio, RuleLinesComeFromTheAnalysedLog) {
  Workspace ws;
  Analyse(ws, test_support::TwoRuleLog());
  // The input pane changes after the analysis, yet the rule lines must still be the analysed ones.
  // The comma applies to the ratio; conf:(0.75) inside the rule stays as it is.
  ws.Memo_input.SetText("x\ny\n");
  ws.memo_result.Clear();

  SupportRatio(ws, "10", ',');

  EXPECT_EQ(LinesOf(ws.memo_result),
            (Strings{"", "=Freq. Confidence=", std::string(test_support::kRule0) + " RC: 0,4",
                     std::string(test_support::kRule1) + " RC: 0,5"}));

  // Clean empties the token lines too: the header alone.
  ws.ClearPanes();
  SupportRatio(ws, "10", ',');
  EXPECT_EQ(LinesOf(ws.memo_result), (Strings{"", "=Freq. Confidence="}));
}

// Without any analysis there are no token lines, and the call still succeeds.
TEST(SupportRatio, EmptyTokenBufferAddsOnlyTheHeader) {
  Workspace ws;
  SupportRatio(ws, "999", '.');
  EXPECT_EQ(LinesOf(ws.memo_result), (Strings{"", "=Freq. Confidence="}));
}

TEST(SupportRatio, RealLogHasOneLinePerRuleInOrder) {
  Workspace ws;
  Analyse(ws, test_support::ReadFixture("weather_nominal_conf_10.rules"));
  const std::size_t before = ws.memo_result.Count();

  SupportRatio(ws, "14", '.');

  const Strings added = LinesOf(ws.memo_result, before);
  // Twelve lines are the blank one, the heading and ten rules. The assertion also guards the
  // indexes 2 and 11 below, where 4 / 14 and 2 / 14 are expected.
  ASSERT_EQ(added.size(), 12u);
  EXPECT_EQ(added[2], " 1. outlook=overcast 4 ==> play=yes 4    conf:(1) RC: 0.285714285714286");
  EXPECT_EQ(added[11],
            "10. temperature=hot play=no 2 ==> outlook=sunny 2    conf:(1) RC: "
            "0.142857142857143");
}

}  // namespace
}  // namespace quorvel
