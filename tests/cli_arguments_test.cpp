/*
 * Checks how ParseArguments turns a list of words into either Options or an ArgumentError. The
 * accepted command lines go through ParseOk, which unwraps the Options so that a test can compare
 * fields. The refused ones form a table of ErrorCase values that one parameterised test runs,
 * comparing the exact message and whether usage text comes with it. Log names are plain strings
 * here, and no test makes a file for them.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "arguments.h"

namespace quorvel::cli {
namespace {

using Args = std::vector<std::string_view>;

// Records a non-fatal failure on an error and returns default Options, so the caller's own checks
// still run and may fail as well. An ASSERT macro would not compile here, since it needs a
// function returning void.
Options ParseOk(const Args& args) {
  auto parsed = ParseArguments(args);
  if (const auto* error = std::get_if<ArgumentError>(&parsed)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  return std::get<Options>(parsed);
}

TEST(CliArguments, CommandsWithTheirDefaults) {
  const Options metadata = ParseOk({"metadata"});
  EXPECT_EQ(metadata.command, Command::Metadata);
  EXPECT_EQ(metadata.log, "-");
  EXPECT_FALSE(metadata.index);

  // The first free word after filter is the item; the log would be the second.
  const Options filter = ParseOk({"filter", "a=x"});
  EXPECT_EQ(filter.command, Command::Filter);
  EXPECT_EQ(filter.item, "a=x");
  EXPECT_TRUE(filter.premise && filter.consequence);

  const Options ratio = ParseOk({"ratio"});
  EXPECT_EQ(ratio.command, Command::Ratio);
  EXPECT_EQ(ratio.dataset_size, "999");

  const Options charfreq = ParseOk({"charfreq"});
  EXPECT_EQ(charfreq.command, Command::CharFreq);
  EXPECT_EQ(charfreq.min_count, "299");
}

TEST(CliArguments, OptionsAndLogInAnyOrder) {
  const Options a = ParseOk({"metadata", "log.rules", "--index"});
  EXPECT_TRUE(a.index);
  EXPECT_EQ(a.log, "log.rules");

  // "--dataset-size=-5" is one word, so the minus sign belongs to the value. The lone "-" is taken
  // as a log name, not as an option.
  const Options b = ParseOk({"ratio", "--dataset-size=-5", "-"});
  EXPECT_EQ(b.dataset_size, "-5");
  EXPECT_EQ(b.log, "-");

  // The word after --min is its value even with a leading "-", while "-x" where no value is due is
  // refused, as UnknownShortOption below shows.
  const Options c = ParseOk({"charfreq", "--min", "-1", "x.rules"});
  EXPECT_EQ(c.min_count, "-1");
  EXPECT_EQ(c.log, "x.rules");

  // "--" lets an item or a log name begin with "-".
  const Options d = ParseOk({"filter", "--side", "cons", "--", "-x", "--index"});
  // Past "--" the words fill item and log by position; the --side given before it still counts.
  EXPECT_EQ(d.item, "-x");
  EXPECT_EQ(d.log, "--index");
  EXPECT_FALSE(d.premise);
  EXPECT_TRUE(d.consequence);
}

TEST(CliArguments, SideChoosesTheScans) {
  struct Case {
    const char* side;
    bool premise, consequence;
  };
  // "none" is a valid side that turns both scans off, unlike an unknown word such as "left".
  for (const Case& c : {Case{"both", true, true}, Case{"prem", true, false},
                        Case{"cons", false, true}, Case{"none", false, false}}) {
    const Options options = ParseOk({"filter", "a=x", "--side", c.side});
    EXPECT_EQ(options.premise, c.premise) << c.side;
    EXPECT_EQ(options.consequence, c.consequence) << c.side;
  }
}

TEST(CliArguments, HelpAndVersionWin) {
  EXPECT_EQ(ParseOk({"--help"}).command, Command::Help);
  EXPECT_EQ(ParseOk({"-h"}).command, Command::Help);
  // Help replaces the command already read, so the result is not Ratio.
  EXPECT_EQ(ParseOk({"ratio", "--help"}).command, Command::Help);
  EXPECT_EQ(ParseOk({"--version"}).command, Command::Version);
  EXPECT_EQ(VersionText(), "quorvel-cli 1.0.2.0\n");
}

// One refused command line. The words are views of string literals, which live until the tests
// run, long after the table is built.
struct ErrorCase {
  const char* name;
  Args args;
  std::string message;
  bool has_usage;
};

// The command line of a case, for gtest's listing and failure messages.
void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << "quorvel-cli";
  for (const std::string_view arg : c.args) *os << " '" << arg << "'";
}

class CliArgumentError : public ::testing::TestWithParam<ErrorCase> {};

// ASSERT_NE has to stop the test on a null pointer, because the next lines read through it.
TEST_P(CliArgumentError, IsRefused) {
  auto parsed = ParseArguments(GetParam().args);
  const auto* error = std::get_if<ArgumentError>(&parsed);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->message, GetParam().message);
  EXPECT_EQ(!error->usage.empty(), GetParam().has_usage);
}

// Wrong command lines carry usage text; the three values that are not integers give the message
// alone. The lambda uses each name as the test's suffix, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliArgumentError,
    ::testing::Values(
        ErrorCase{"NoCommand", {}, "quorvel-cli: no command given", true},
        ErrorCase{"UnknownCommand", {"mine"}, "quorvel-cli: unknown command 'mine'", true},
        ErrorCase{"OptionOfAnotherCommand",
                  {"metadata", "--min", "3"},
                  "quorvel-cli: unknown option '--min' for metadata",
                  true},
        ErrorCase{"UnknownShortOption",
                  {"metadata", "-x"},
                  "quorvel-cli: unknown option '-x' for metadata",
                  true},
        ErrorCase{"ValueForAFlag",
                  {"metadata", "--index=1"},
                  "quorvel-cli: option '--index' takes no value",
                  true},
        ErrorCase{
            "SecondLog", {"metadata", "a", "b"}, "quorvel-cli: unexpected argument 'b'", true},
        ErrorCase{"FilterWithoutItem", {"filter"}, "quorvel-cli: filter needs an ITEM", true},
        ErrorCase{"OptionWithoutValue",
                  {"filter", "a=x", "--side"},
                  "quorvel-cli: option '--side' needs a value",
                  true},
        ErrorCase{"UnknownSide",
                  {"filter", "a=x", "--side", "left"},
                  "quorvel-cli: invalid value 'left' for --side (expected both, prem, cons or "
                  "none)",
                  true},
        ErrorCase{"DatasetSizeNotANumber",
                  {"ratio", "--dataset-size", "abc"},
                  "quorvel-cli: 'abc' is not a valid integer value.",
                  false},
        ErrorCase{"EmptyDatasetSize",
                  {"ratio", "--dataset-size="},
                  "quorvel-cli: '' is not a valid integer value.",
                  false},
        ErrorCase{"FractionalMinCount",
                  {"charfreq", "--min", "1.5"},
                  "quorvel-cli: '1.5' is not a valid integer value.",
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::cli
