// quorvel-cli on hostile logs and option values: the expected output and exit code, or a clear
// message, never a crash.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_work_folder.h"
#include "metadata.h"
#include "workspace.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using quorvel::test_support::CliRun;
using quorvel::test_support::Printed;
using quorvel::test_support::ReadFile;
using quorvel::test_support::WriteFile;

// Runs the command-line program on logs full of odd bytes or very long content and compares exit
// code, standard output and standard error with exact expectations. A test passes its arguments
// with "LOG" as a placeholder; Run writes the log to the work folder, puts the real path in and
// hands over to the base class. When the placeholder is absent, the same log goes in through
// standard input instead. The expected text comes either from literals or from running the engine
// in-process on the same log.
class HostileCliTest : public quorvel::test_support::CliWorkFolder {
 protected:
  /// Runs quorvel-cli with args on log, which it reads from a file in place of "LOG", or from
  /// standard input when no argument is "LOG".
  CliRun Run(const std::vector<std::string>& args, const std::string& log) {
    const std::string log_file = WriteLog(log);
    std::vector<std::string> arguments;
    bool from_file = false;
    for (const auto& arg : args) {
      from_file = from_file || arg == "LOG";
      arguments.push_back(arg == "LOG" ? log_file : arg);
    }
    // A run that reads the file gets empty standard input, so it cannot pass by taking the log
    // from the wrong source.
    return CliWorkFolder::Run(arguments, from_file ? "" : log);
  }
};

// NUL bytes, invalid UTF-8, a CR-only break, ampersand tokens, "null" and a marker "&-1".
const std::string kRule0 = "1. null &x a=\0x & 4 ==> null &x c=\xc3\x28 4    conf:(1)"s;
// The s suffix keeps the literal's full length. As a plain C string it would end at the NUL,
// leaving "2. null &99999999999 a=". The escape \0 stops before the x because x is no octal digit.
const std::string kRule1 = "2. null &99999999999 a=\0x 3 ==> null \xff 3    conf:(1)"s;
const std::string kRule2 = "3. null & b=y 2 ==> null 2    conf:(1) &-1"s;
// Each rule ends with a different line break: CR, CR LF and LF. The expected outputs below print
// them all with LF.
const std::string kLog = kRule0 + "\r" + kRule1 + "\r\n" + kRule2 + "\n";

// Runs the engine in-process and expects the program to print its three memos, in this order, and
// nothing else.
TEST_F(HostileCliTest, MetadataPrintsWhatTheEngineLeavesByteForByte) {
  quorvel::Workspace ws;
  ws.Memo_input.SetText(kLog);
  quorvel::GenerateMetadata(ws);
  const CliRun run = Run({"metadata", "--index", "LOG"}, kLog);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            Printed(ws.memo_result) + Printed(ws.Memo_DELETEME) + Printed(ws.Memo_DELETEME2));
  // rfind with start 0 can match only at the beginning, so this is a prefix test. The fixed text
  // keeps the comparison above from passing when both sides are empty; the count of 3 takes one
  // "null" premise from each rule, so the lone CR has split lines as well.
  EXPECT_EQ(run.out.rfind("=Most Frequently Premisses=\nnull: 3\n", 0), 0u) << run.out;
}

// Exit code 2 goes with an option value that is no valid integer, 1 with a run that fails on a
// valid one, such as a dataset size of 0.
TEST_F(HostileCliTest, QueriesOnAHostileLog) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
  };
  // The ratio is the rule's count over the dataset size: 4, 3 and 2 over 12 give 0.333, 0.25 and
  // 0.167, and over -1 give -4, -3 and -2. A leading space and a $ prefix for hexadecimal are
  // accepted, a trailing space is not. $7FFFFFFF is 2147483647, the largest signed 32-bit value,
  // and one more is refused. A filter without --side prints both headings, even over an empty
  // section.
  const std::vector<Case> cases{
      {{"filter", "null", "--side", "cons", "LOG"},
       0,
       "=Consequences with \"null\"=\n" + kRule0 + "\n" + kRule1 + "\n" + kRule2 +
           "\nLines with \"null\": 3\n",
       ""},
      {{"filter", "c=\xc3\x28", "LOG"},
       0,
       "=Premisses with \"c=\xc3\x28\"=\n=Consequences with \"c=\xc3\x28\"=\n" + kRule0 +
           "\nLines with \"c=\xc3\x28\": 1\n",
       ""},
      {{"ratio", "--dataset-size", "0", "LOG"},
       1,
       "",
       "quorvel-cli: Floating point division by zero.\n"},
      {{"ratio", "--dataset-size", " 12", "LOG"},
       0,
       "=Freq. Confidence=\n" + kRule0 + " RC: 0.333333333333333\n" + kRule1 + " RC: 0.25\n" +
           kRule2 + " RC: 0.166666666666667\n",
       ""},
      {{"ratio", "--dataset-size", "$7FFFFFFF", "LOG"},
       0,
       "=Freq. Confidence=\n" + kRule0 + " RC: 1.86264515009832E-9\n" + kRule1 +
           " RC: 1.39698386257374E-9\n" + kRule2 + " RC: 9.31322575049159E-10\n",
       ""},
      {{"ratio", "--dataset-size=-1", "LOG"},
       0,
       "=Freq. Confidence=\n" + kRule0 + " RC: -4\n" + kRule1 + " RC: -3\n" + kRule2 + " RC: -2\n",
       ""},
      {{"ratio", "--dataset-size", "12 ", "LOG"},
       2,
       "",
       "quorvel-cli: '12 ' is not a valid integer value.\n"},
      {{"ratio", "--dataset-size", "2147483648", "LOG"},
       2,
       "",
       "quorvel-cli: '2147483648' is not a valid integer value.\n"},
      {{"charfreq", "--min", "", "LOG"}, 2, "", "quorvel-cli: '' is not a valid integer value.\n"},
      {{"charfreq", "--min", "-", "LOG"},
       2,
       "",
       "quorvel-cli: '-' is not a valid integer value.\n"},
      {{"charfreq", "--min", "999", "LOG"}, 0, "=Char frequences=\n", ""},
      {{"charfreq", "--min", "5", "LOG"}, 0, "=Char frequences=\nl:6\nn:6\n", ""},
  };
  for (const Case& c : cases) {
    const CliRun run = Run(c.args, kLog);
    // The failure messages name a case by its first two arguments, so each case needs at least
    // two.
    EXPECT_EQ(run.exit_code, c.exit_code) << c.args[0] << " " << c.args[1] << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(run.err, c.err) << c.args[0] << " " << c.args[1];
  }
  const CliRun all = Run({"charfreq", "--min", "-99", "LOG"}, kLog);
  EXPECT_EQ(all.exit_code, 0);
  // Counts line ends rather than comparing text, so a heading line is part of the 59.
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 59);
}

TEST_F(HostileCliTest, FilterRefusesAResultNoPaneCanHold) {
  std::string log = "1.";
  // Builds one rule of about 200 KB whose premise repeats the searched item 100000 times.
  for (int i = 0; i < 100000; ++i) log += " a";
  log += " 1 ==> b 1\n";
  const CliRun run = Run({"filter", "a", "LOG"}, log);
  EXPECT_EQ(run.exit_code, 1);
  // Nothing may be printed before the failure, so a caller doesn't mistake part of a result for
  // the whole.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "quorvel-cli: Text exceeds memo capacity.\n");
}

// Three megabytes read from standard input in chunks; the engine tests cover the other big logs.
TEST_F(HostileCliTest, MegabyteTokensFromStandardInput) {
  // 1 << 20 is 1048576 characters, so three rules make a little over three megabytes.
  const std::string token(1 << 20, 'Q');
  std::string log;
  for (int i = 1; i <= 3; ++i) log += std::to_string(i) + ". " + token + " 3 ==> x=1 3\n";
  // With no "LOG" among the arguments, Run sends the log through standard input. The three rules
  // share one premise, so the long token is printed once, with a count of 3.
  const CliRun big_token = Run({"metadata"}, log);
  EXPECT_EQ(big_token.exit_code, 0) << big_token.err;
  EXPECT_EQ(big_token.out, "=Most Frequently Premisses=\n" + token +
                               ": 3\n\n=Most Frequently Consequences=\nx=1: 3\n\n");
}

}  // namespace
