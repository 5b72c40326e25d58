/*
 * Runs the built command-line program as a separate process and checks its exit code, standard
 * output and standard error. The fixture gives each test its own folder; Run writes the input
 * there, starts the program through the shell and reads back both output files. Expected text
 * comes from three sources: literals written in the test, the panes that the library functions
 * fill in this process from the same log, and stored golden files. The golden suite is
 * parameterised and reuses the same fixture, with each case's last argument naming the log to
 * read.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_work_folder.h"
#include "item_filter.h"
#include "metadata.h"
#include "test_support.h"
#include "workspace.h"

namespace {

namespace fs = std::filesystem;
using quorvel::test_support::kRule0;
using quorvel::test_support::kRule1;

using quorvel::test_support::CliRun;
using quorvel::test_support::Printed;
using quorvel::test_support::ReadFile;
using quorvel::test_support::WriteFile;

std::string DataFile(const char* name) {
  return quorvel::test_support::FixturePath(name);
}

using CliTest = quorvel::test_support::CliWorkFolder;

// The literal expectations below are counted from this log, so a change to it changes the letter
// counts, ratios and filter results they state.
const std::string kLog = quorvel::test_support::TwoRuleLog();

TEST_F(CliTest, QueriesPrintWhatTheyAppendWithoutTheSeparator) {
  const std::string log = WriteLog(kLog);
  const std::string rule0(kRule0), rule1(kRule1);
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // Two cases pin defaults by leaving an option out. With a size of 10 the first ratio is 4/10 =
  // 0.4; without the option it is 4/999 = 0.004004004004004, so the default divisor is 999.
  // Without --min no letter is listed, although c occurs 3 times.
  const std::vector<Case> cases{
      {{"filter", "a=x", log},
       "=Premisses with \"a=x\"=\n" + rule0 + "\n=Consequences with \"a=x\"=\n" + rule1 +
           "\nLines with \"a=x\": 2\n"},
      {{"filter", "b=y", "--side", "cons", log},
       "=Consequences with \"b=y\"=\nLines with \"b=y\": 0\n"},
      {{"filter", "a=x", "--side=none", log}, "Lines with \"a=x\": 0\n"},
      {{"ratio", "--dataset-size", "10", log},
       "=Freq. Confidence=\n" + rule0 + " RC: 0.4\n" + rule1 + " RC: 0.5\n"},
      {{"ratio", log},
       "=Freq. Confidence=\n" + rule0 + " RC: 0.004004004004004\n" + rule1 +
           " RC: 0.005005005005005\n"},
      {{"charfreq", "--min", "1", log}, "=Char frequences=\nc:3\nf:2\nn:2\no:2\n"},
      {{"charfreq", log}, "=Char frequences=\n"},
  };
  // The error text is streamed into the exit code check because a failing run explains itself
  // there.
  for (const Case& c : cases) {
    const CliRun run = Run(c.args);
    EXPECT_EQ(run.exit_code, 0) << c.args[0] << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.args[0];
    EXPECT_EQ(run.err, "") << c.args[0];
  }
}

TEST_F(CliTest, ReadsStandardInputWithoutLogOrWithDash) {
  // The limit is exclusive: f, n and o, which occur twice and are listed with --min 1, drop out
  // with --min 2, leaving c with 3.
  const std::string expected = "=Char frequences=\nc:3\n";
  EXPECT_EQ(Run({"charfreq", "--min", "2"}, kLog).out, expected);
  EXPECT_EQ(Run({"charfreq", "--min", "2", "-"}, kLog).out, expected);
}

TEST_F(CliTest, MetadataPrintsTheResultPaneAndWithIndexTheIndexPanes) {
  const std::string log = ReadFile(DataFile("weather_nominal_conf_10.rules"));
  quorvel::Workspace ws;
  ws.Memo_input.SetText(log);
  quorvel::GenerateMetadata(ws);
  // An empty index pane would let the --index comparison below pass even if the program printed no
  // index at all.
  ASSERT_GT(ws.Memo_DELETEME.Count(), 0u);

  const CliRun plain = Run({"metadata", DataFile("weather_nominal_conf_10.rules")});
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_EQ(plain.out, Printed(ws.memo_result));

  // CR LF line breaks read as the same lines.
  std::string crlf_log;
  for (const char c : log) crlf_log += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // No log argument is given, so the text arrives on standard input. The expected panes still come
  // from the text with plain line feeds, so a carriage return left on any line would show up as a
  // difference.
  const CliRun indexed = Run({"metadata", "--index"}, crlf_log);
  EXPECT_EQ(indexed.exit_code, 0);
  EXPECT_EQ(indexed.out,
            Printed(ws.memo_result) + Printed(ws.Memo_DELETEME) + Printed(ws.Memo_DELETEME2));
}

TEST_F(CliTest, FilterOnARealLogCopiesEveryMatchingRule) {
  const std::string log = ReadFile(DataFile("vote_car_100.rules"));
  std::istringstream lines(log);
  std::string line, expected = "=Consequences with \"Class=democrat\"=\n";
  int matches = 0;
  while (std::getline(lines, line)) {
    // The trailing space ends the item, so a longer value that merely starts with democrat does
    // not match. The arrow in front limits matches to rules whose consequence begins with this
    // item.
    if (line.find("==> Class=democrat ") == std::string::npos) continue;
    expected += line + "\n";
    ++matches;
  }
  // Without a match the expected text would be just a heading and a zero count, which says nothing
  // about copying rules.
  ASSERT_GT(matches, 0);
  expected += "Lines with \"Class=democrat\": " + std::to_string(matches) + "\n";

  const CliRun run =
      Run({"filter", "Class=democrat", "--side", "cons", DataFile("vote_car_100.rules")});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, expected);
}

// The command indexes the searched item only; it prints what the filter shows after a run of
// every output, as the window makes it.
TEST_F(CliTest, FilterPrintsWhatTheFilterShowsAfterAFullRun) {
  const std::string log =
      "1. a=x &7 b=y 2 ==> c=z a=x 2    conf:(1)\n"
      "2. abcd:=1 only=p 1 ==> abcd:=1 only=c 1    conf:(0.5)\n"
      "\n"
      "4. b=y 3 ==> a=x 3    conf:(1)\n";
  const std::string path = WriteLog(log);
  // The items cover one repeated within a rule, one on both sides of a rule, one found only in a
  // consequence and one found nowhere. &7 reaches the program intact because RunCli quotes each
  // argument for the shell.
  for (const char* item : {"a=x", "b=y", "only=c", "abcd:=1", "&7", "nope=1"}) {
    for (const std::string side : {"both", "prem", "cons"}) {
      quorvel::Workspace ws;
      ws.Memo_input.SetText(log);
      quorvel::GenerateMetadata(ws);
      // Both panes are emptied after the full run so that the comparison holds only what
      // FilterItem writes.
      ws.memo_result.Clear();
      ws.memo_sRules.Clear();
      // The two flags select premises and consequences: both gives true and true, prem gives true
      // and false, cons gives false and true.
      quorvel::FilterItem(ws, item, side != "cons", side != "prem");
      const std::string result = Printed(ws.memo_result);
      const CliRun run = Run({"filter", item, "--side", side, path});
      EXPECT_EQ(run.exit_code, 0) << item << " " << side;
      // The command prints the rules pane first, then the result pane without its first line. If
      // that pane has no line break, find gives npos, npos + 1 wraps to 0 and the whole text is
      // kept.
      EXPECT_EQ(run.out, Printed(ws.memo_sRules) + result.substr(result.find('\n') + 1))
          << item << " " << side;
    }
  }
}

TEST_F(CliTest, QueryErrorEndsWithMessageAndExitOne) {
  const CliRun run = Run({"ratio", "--dataset-size", "0"}, kLog);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "quorvel-cli: Floating point division by zero.\n");
}

TEST_F(CliTest, OptionValueThatDoesNotConvertIsRefusedBeforeReadingTheLog) {
  // The log path does not exist, and an unreadable log ends with exit code 1. Getting 2 and the
  // conversion message therefore shows that the option is checked first.
  const CliRun ratio = Run({"ratio", "--dataset-size", "ten", (dir_ / "missing").string()});
  EXPECT_EQ(ratio.exit_code, 2);
  EXPECT_EQ(ratio.out, "");
  EXPECT_EQ(ratio.err, "quorvel-cli: 'ten' is not a valid integer value.\n");

  const CliRun charfreq = Run({"charfreq", "--min", ""}, kLog);
  EXPECT_EQ(charfreq.exit_code, 2);
  EXPECT_EQ(charfreq.err, "quorvel-cli: '' is not a valid integer value.\n");
}

TEST_F(CliTest, UsageErrorsExitTwoWithAUsageLine) {
  // The first element spells out its type because the bare braced lists after it have none from
  // which the loop could deduce one.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"mine"}, {"metadata", "--bogus"}, {"filter"}}) {
    const CliRun run = Run(args, kLog);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Usage: quorvel-cli"), std::string::npos) << run.err;
  }
}

TEST_F(CliTest, UnreadableLogIsNamed) {
  const std::string missing = (dir_ / "missing.rules").string();
  const CliRun run = Run({"metadata", missing});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "quorvel-cli: cannot read '" + missing + "': No such file or directory\n");

  // For a directory just the path is required in the message, not the system's wording.
  const CliRun directory = Run({"charfreq", dir_.string()});
  EXPECT_EQ(directory.exit_code, 1);
  EXPECT_NE(directory.err.find(dir_.string()), std::string::npos) << directory.err;
}

TEST_F(CliTest, HelpAndVersion) {
  const CliRun help = Run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  // rfind with position 0 can match only at the start, so this requires the help to begin with the
  // usage line.
  EXPECT_EQ(help.out.rfind("Usage: quorvel-cli", 0), 0u);
  for (const char* command : {"metadata", "filter ITEM", "ratio", "charfreq"}) {
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
  }
  const CliRun version = Run({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "quorvel-cli 1.0.2.0\n");
}

// The outputs of the fixtures as the straightforward first version of the engine printed them
// (data/golden). Every later speed-up must print the same bytes.
struct GoldenCase {
  std::string golden;
  // The last argument must be the log's bare fixture name; the test replaces it with the full
  // path.
  std::vector<std::string> args;
};

class CliGoldenTest : public CliTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(CliGoldenTest, PrintsTheSameBytesAsBefore) {
  // GetParam returns a const reference, so the arguments are copied before the last one is
  // replaced.
  std::vector<std::string> args = GetParam().args;
  const std::string log = args.back();
  args.back() = DataFile(log.c_str());
  const CliRun run = Run(args);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(quorvel::test_support::LineDiff(ReadFile(DataFile(GetParam().golden.c_str())), run.out),
            "")
      << "output differs from " << GetParam().golden;
}

// Builds 14 cases: three commands for each of four logs, plus two filter runs.
std::vector<GoldenCase> GoldenCases() {
  std::vector<GoldenCase> cases;
  for (const std::string log :
       {"weather_nominal_conf_10", "vote_car_100", "iris_disc3_conv_200", "labor_n2n_conf_500"}) {
    const std::string file = log + ".rules";
    const std::string golden = "golden/" + log;
    cases.push_back({golden + ".metadata.txt", {"metadata", "--index", file}});
    cases.push_back({golden + ".ratio.txt", {"ratio", file}});
    cases.push_back({golden + ".charfreq.txt", {"charfreq", "--min", "1", file}});
  }
  cases.push_back({"golden/weather_nominal_conf_10.filter.txt",
                   {"filter", "play=yes", "weather_nominal_conf_10.rules"}});
  cases.push_back(
      {"golden/vote_car_100.filter.txt", {"filter", "Class=democrat", "vote_car_100.rules"}});
  return cases;
}

// Named after the golden file: "vote_car_100_metadata".
INSTANTIATE_TEST_SUITE_P(Fixtures, CliGoldenTest, ::testing::ValuesIn(GoldenCases()),
                         [](const auto& info) {
                           std::string name =
                               info.param.golden.substr(info.param.golden.find('/') + 1);
                           // Cuts only the last extension, so vote_car_100.ratio.txt keeps the
                           // command part that makes the name unique among the cases for one log.
                           name = name.substr(0, name.rfind('.'));
                           // GoogleTest accepts only letters, digits and underscores here, so the
                           // remaining dot becomes an underscore.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
