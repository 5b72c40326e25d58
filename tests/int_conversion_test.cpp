/*
 * Pins down which texts convert to a 32-bit integer, how a refused text is reported, and how
 * numbers and error messages are printed. A table of texts and expected results drives one
 * parameterized test of the conversion that returns an optional. Separate tests cover the
 * conversion that throws, the report text made from an error message, and decimal output.
 */
#include "int_conversion.h"

#include <gtest/gtest.h>

#include "errors.h"
#include "test_support.h"

namespace quorvel {
namespace {

// An empty value means that the text must be refused.
struct Case {
  const char* text;
  std::optional<std::int32_t> value;
};

class StrToIntTest : public ::testing::TestWithParam<Case> {};

// Two empty optionals compare equal, so this one comparison covers both accepted and refused
// texts.
TEST_P(StrToIntTest, ConvertsExactlyTheAcceptedForms) {
  EXPECT_EQ(TryStrToInt(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// The sign comes before a hexadecimal prefix, so "-$10" is -16. Hexadecimal keeps to the signed
// range: "$80000000" is 2147483648, one too many, and is refused instead of wrapping to a negative
// number, while "-0x80000000" just fits. Leading zeros never cause an overflow.
INSTANTIATE_TEST_SUITE_P(
    Forms, StrToIntTest,
    ::testing::Values(Case{"0", 0}, Case{"999", 999}, Case{"  12", 12}, Case{"+7", 7},
                      Case{"-5", -5}, Case{"007", 7}, Case{"$1F", 31}, Case{"x10", 16},
                      Case{"X10", 16}, Case{"0x10", 16}, Case{"0XfF", 255}, Case{"-$10", -16},
                      Case{"$7FFFFFFF", 2147483647}, Case{"2147483647", 2147483647},
                      Case{"-2147483648", -2147483648}, Case{"-0x80000000", -2147483648},
                      // Refused: empty, sign or prefix alone, trailing or inner characters,
                      // other blanks, out of range.
                      Case{"", std::nullopt}, Case{"   ", std::nullopt}, Case{"-", std::nullopt},
                      Case{"+", std::nullopt}, Case{"$", std::nullopt}, Case{"0x", std::nullopt},
                      Case{"12 ", std::nullopt}, Case{"1 2", std::nullopt},
                      Case{"\t12", std::nullopt}, Case{"1.5", std::nullopt},
                      Case{"+-5", std::nullopt}, Case{"- 5", std::nullopt},
                      Case{"12a", std::nullopt}, Case{"$G", std::nullopt},
                      Case{"2147483648", std::nullopt}, Case{"-2147483649", std::nullopt},
                      Case{"$80000000", std::nullopt}, Case{"99999999999", std::nullopt},
                      Case{"00000000000000000000012", 12}),
    [](const auto& info) { return test_support::CaseName(info.index, info.param.text); });

TEST(StrToInt, RaisesTheConversionErrorWithTheText) {
  try {
    StrToInt("1.5");
    FAIL() << "no error";
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "'1.5' is not a valid integer value");
    EXPECT_EQ(ErrorReportText(e.what()), "'1.5' is not a valid integer value.");
  }
}

// The last character decides: "r" sorts after the full stop and gets one, while ")" and "!" sort
// before it and the message stays as it is. An empty message stays empty.
TEST(ErrorReportText, AddsAFullStopOnlyAfterCharactersThatSortAfterIt) {
  EXPECT_EQ(ErrorReportText("Stream write error"), "Stream write error.");
  EXPECT_EQ(ErrorReportText("Done."), "Done.");
  EXPECT_EQ(ErrorReportText("(x)"), "(x)");
  EXPECT_EQ(ErrorReportText("Wow!"), "Wow!");
  EXPECT_EQ(ErrorReportText(""), "");
}

TEST(IntToStr, WritesPlainDecimal) {
  EXPECT_EQ(IntToStr(0), "0");
  // The lowest 32-bit value has no positive counterpart in 32 bits, so negating it at that width
  // would overflow.
  EXPECT_EQ(IntToStr(-2147483648LL), "-2147483648");
  EXPECT_EQ(IntToStr(40000), "40000");
}

}  // namespace
}  // namespace quorvel
