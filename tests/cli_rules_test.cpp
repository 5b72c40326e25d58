// quorvel-cli rules and items as a user runs them, and the command line's terminal check.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_work_folder.h"

namespace {

namespace fs = std::filesystem;
using quorvel::test_support::CliRun;
using quorvel::test_support::ShellQuoted;
using quorvel::test_support::WriteFile;

class CliRulesTest : public quorvel::test_support::CliWorkFolder {
 protected:
  static std::string Weather() {
    return quorvel::test_support::FixturePath("weather_nominal_conf_10.rules");
  }
};

// The worked example of the README.
TEST_F(CliRulesTest, SortsFiltersAndPrintsATable) {
  const CliRun run = Run({"rules", Weather(), "--dataset-size", "14", "--has", "play=yes", "--side",
                          "cons", "--sort", "premise_size", "--top", "2"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "rule  premise_count  count  conf              support             coverage  "
            "premise ==> consequence\n"
            "   3              4      4     1   0.2857142857142857   0.2857142857142857  "
            "humidity=normal windy=FALSE ==> play=yes\n"
            "   7              3      3     1  0.21428571428571427  0.21428571428571427  "
            "outlook=rainy windy=FALSE ==> play=yes\n");

  const CliRun items = Run({"items", Weather(), "--side", "cons", "--top", "2", "--format", "csv"});
  EXPECT_EQ(items.exit_code, 0);
  EXPECT_EQ(items.out,
            "item,premise,consequence,rules\r\nplay=yes,2,3,5\r\nhumidity=normal,1,2,3\r\n");
}

TEST_F(CliRulesTest, LinesThatAreNotRulesAreReportedAndTheRestGoesOn) {
  const std::string log = WriteLog(
      "Best rules found:\n\n"
      " 1. a=1 4 ==> b=1 4    conf:(1)\n"
      " 2. a=1 ==> b=1 4    conf:(1)\n"
      " 3. c=1 4 ==> d=1 2    conf:(0.5)\n");
  const CliRun run = Run({"rules", log, "--format", "tsv", "--min", "conf=0.9"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "quorvel-cli: line 4 is not a rule: no premise count before \"==>\"\n");
  EXPECT_EQ(run.out.substr(run.out.find('\n') + 1),
            "1\t3\t{a=1}\t{b=1}\t4\t4\t1\t\t\t\t\t\t\t\t\n");

  const CliRun none = Run({"rules", log, "--has", "z=9", "--format", "json"});
  EXPECT_EQ(none.exit_code, 0);  // no rule matched is not an error
  EXPECT_EQ(none.out, "[]\n");
}

TEST_F(CliRulesTest, WrongCommandLinesExitTwoAndMissingLogsOne) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string first_line;
  };
  const std::string log = Weather();
  const std::vector<Case> cases{
      {{"rules", log, "--sort", "confidence"},
       2,
       "quorvel-cli: invalid value 'confidence' for --sort (expected rule, conf, lift, lev, "
       "conv, count, premise_count, support, coverage, premise_size or consequence_size)"},
      {{"rules", log, "--max", "lift=high"},
       2,
       "quorvel-cli: invalid value 'high' for --max lift (expected a number)"},
      {{"rules", log, "--top", "ten"},
       2,
       "quorvel-cli: invalid value 'ten' for --top (expected a count of rows)"},
      {{"items", log, "--prune-redundant"},
       2,
       "quorvel-cli: unknown option '--prune-redundant' for items"},
      {{"rules", (dir_ / "missing.rules").string()},
       1,
       "quorvel-cli: cannot read '" + (dir_ / "missing.rules").string() +
           "': No such file or directory"},
  };
  for (const Case& c : cases) {
    const CliRun run = Run(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.first_line;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.first_line);
  }
}

/// Without LOG, a terminal on standard input would wait for a log typed by hand.
TEST_F(CliRulesTest, NoLogFromATerminal) {
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0) {
    GTEST_SKIP() << "no pseudo-terminal can be opened here (" << std::strerror(errno)
                 << "; is /dev/pts mounted?)";
  }
  ::close(terminal);
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  const std::string out = (dir_ / "tty").string();
  const std::string command = "script -qec " + ShellQuoted(ShellQuoted(QUORVEL_CLI) + " items") +
                              " /dev/null >" + ShellQuoted(out) + " 2>&1 </dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(quorvel::test_support::ReadFile(out).find(
                "quorvel-cli: no LOG given and standard input is a terminal"),
            std::string::npos);
}

}  // namespace
