// quorvel-cli diff as a user runs it: the summary, the formats, the filters, duplicates and
// the command line's errors.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_work_folder.h"

namespace {

namespace fs = std::filesystem;
using quorvel::test_support::CliRun;
using quorvel::test_support::WriteFile;

// Three rules chosen against kNew: the first changes its counts, the second stays the same and the
// third is lost.
const std::string kOld =
    "Instances: 100\n"
    " 1. a=1 b=1 10 ==> c=1 9    conf:(0.9)\n"
    " 2. d=1 20 ==> c=1 10    conf:(0.5)\n"
    " 3. e=1 10 ==> f=1 5    conf:(0.5)\n";
const std::string kNew =
    "Instances: 100\n"
    " 1. x=1 10 ==> c=1 9    conf:(0.9)\n"
    " 2. b=1 a=1 10 ==> c=1 4    conf:(0.4)\n"
    " 3. d=1 20 ==> c=1 10    conf:(0.5)\n"
    "this ==> is not a rule\n"
    " 4. a=1 b=1 10 ==> c=1 5    conf:(0.5)\n";

// Puts both logs into the test's folder before each test. Its Run hides the one of CliWorkFolder
// and hands kNew over as standard input on every call, which matters to the runs that name "-".
class CliDiffTest : public quorvel::test_support::CliWorkFolder {
 protected:
  void SetUp() override {
    CliWorkFolder::SetUp();
    WriteFile(dir_ / "old.rules", kOld);
    WriteFile(dir_ / "new.rules", kNew);
  }
  /// NEW is also on standard input.
  CliRun Run(const std::vector<std::string>& args) { return CliWorkFolder::Run(args, kNew); }
  std::string Old() const { return (dir_ / "old.rules").string(); }
  std::string New() const { return (dir_ / "new.rules").string(); }
};

// The second worked example of the README.
TEST_F(CliDiffTest, TwoRealLogsShareNoRule) {
  const CliRun run =
      Run({"diff", quorvel::test_support::FixturePath("credit_g_disc3_conf_5000.rules"),
           quorvel::test_support::FixturePath("credit_g_disc3_lift_slice300.rules"), "--status",
           "gained", "--sort", "new_conf", "--top", "1"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  // The summary counts all rules, whatever --status and --top leave in the table. A gained rule
  // has no old side, so the table has new_ columns alone. Its conf is 251 / 285, shown as 0.88.
  EXPECT_EQ(run.out,
            "# rules in OLD: 5000, in NEW: 300; gained: 300, lost: 5000, changed: 0, same: 0\n"
            "status  new_rule  new_count  new_premise_count  new_conf  new_lift  new_lev  "
            "new_conv  premise ==> consequence\n"
            "gained      5011        251                285      0.88       1.2     0.04      "
            "2.15  duration='(-inf-26.666667]' age='(-inf-37.666667]' other_payment_plans=none "
            "housing=own ==> credit_amount='(-inf-6308]' num_dependents='(-inf-1.333333]'\n");
}

// One data set's rules as two tools wrote them: R arules (more rules, a lower confidence) and
// SPMF. The sides may differ in format; read in both orders, gained and lost swap.
TEST_F(CliDiffTest, RulesOfTwoFormatsInBothOrders) {
  const std::string arules = quorvel::test_support::FixturePath("formats/arules_income_space.txt");
  const std::string spmf = quorvel::test_support::FixturePath("formats/spmf_income.txt");
  const CliRun forward = Run({"diff", arules, spmf, "--format", "csv"});
  EXPECT_EQ(forward.exit_code, 0);
  // 47 rules are in both files, so 47 + 67 = 114 in OLD and 47 + 4 = 51 in NEW. With CSV the
  // summary goes to standard error, which leaves standard output to the rows.
  EXPECT_EQ(forward.err,
            "rules in OLD: 114, in NEW: 51; gained: 4, lost: 67, changed: 47, same: 0\n");
  const CliRun backward = Run({"diff", spmf, arules, "--format", "csv"});
  EXPECT_EQ(backward.err,
            "rules in OLD: 51, in NEW: 114; gained: 67, lost: 4, changed: 47, same: 0\n");
  // The same counts on both sides: the change test finds nothing.
  EXPECT_NE(forward.out.find(
                "changed,10,1,{sex=male},{language in home=english},2755,2755,0,3067,3067,0,"),
            std::string::npos);
}

TEST_F(CliDiffTest, SummaryDuplicatesAndBadLinesOnStandardError) {
  const CliRun run = Run({"diff", Old(), New(), "--format", "csv"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "quorvel-cli: " + New() +
                         ": line 5 is not a rule: no premise count before \"==>\"\n"
                         "quorvel-cli: " +
                         New() +
                         ": line 6 repeats the rule of line 3; the first one counts\n"
                         "rules in OLD: 3, in NEW: 4; gained: 1, lost: 1, changed: 1, same: 1\n");
  // The output opens with the header's first field, so no summary line stands before the CSV.
  EXPECT_EQ(run.out.substr(0, run.out.find(',')), "status");
  EXPECT_NE(run.out.find("\r\nchanged,1,2,\"{b=1,a=1}\",{c=1},9,4,-5,10,10,0,0.09,0.04,-0.05,0.9,"
                         "0.4,-0.5,"),
            std::string::npos)
      << run.out;

  // With the text format the summary is the first line of the output.
  const CliRun text = Run({"diff", Old(), "-", "--status", "lost"});
  EXPECT_EQ(text.exit_code, 0);
  // Lost rules show old_ columns alone: support 5 / 100 = 0.05 and conf 5 / 10 = 0.5.
  EXPECT_EQ(text.out,
            "# rules in OLD: 3, in NEW: 4; gained: 1, lost: 1, changed: 1, same: 1\n"
            "status  old_rule  old_count  old_premise_count  old_support  old_conf  "
            "premise ==> consequence\n"
            "lost           3          5                 10         0.05       0.5  e=1 ==> f=1\n");
  EXPECT_EQ(text.err.find("rules in OLD"), std::string::npos);
  // "-" was given for NEW, so the message names standard input where the run above names the path.
  EXPECT_NE(text.err.find("quorvel-cli: standard input: line 6 repeats"), std::string::npos);
}

TEST_F(CliDiffTest, FiltersSortAndTop) {
  // Joins the first column of a TSV table, with a space after each value. It starts at the first
  // newline, which skips the header, and stops at a newline that ends the text:
  // "status\tx\nlost\t3\n" gives "lost ". A table with no rows gives an empty string.
  const auto statuses = [](const std::string& tsv) {
    std::string column;
    for (std::size_t at = tsv.find('\n'); at != std::string::npos && at + 1 < tsv.size();
         at = tsv.find('\n', at + 1)) {
      column += tsv.substr(at + 1, tsv.find('\t', at) - at - 1) + " ";
    }
    return column;
  };
  // Without --sort the rules stand in NEW's order, and the lost one, which has no place there,
  // comes last.
  EXPECT_EQ(statuses(Run({"diff", Old(), New(), "--format", "tsv"}).out),
            "gained changed same lost ");
  EXPECT_EQ(statuses(Run({"diff", Old(), New(), "--format", "tsv", "--status", "gained,same"}).out),
            "gained same ");
  // conf went from 0.9 to 0.4. The bound looks at the size of the change, not its sign, and a
  // change of just 0.5 meets it; 0.6 below keeps nothing. Gained and lost rules have no change to
  // measure and drop out.
  EXPECT_EQ(
      statuses(Run({"diff", Old(), New(), "--format", "tsv", "--changed-by", "conf=0.5"}).out),
      "changed ");
  EXPECT_EQ(
      statuses(Run({"diff", Old(), New(), "--format", "tsv", "--changed-by", "conf=0.6"}).out), "");
  // The lost rule leads to f=1, so --has removes it. The unchanged rule has change_p 1, as the
  // last check shows, so the changed rule sorts before it; the gained rule comes after both and
  // falls to --top 2.
  EXPECT_EQ(statuses(Run({"diff", Old(), New(), "--format", "tsv", "--has", "c=1", "--side", "cons",
                          "--sort", "change_p", "--ascending", "--top", "2"})
                         .out),
            "changed same ");
  // A partial match takes "e" as a piece of the item e=1; no other item here contains that letter.
  EXPECT_EQ(statuses(Run({"diff", Old(), New(), "--format", "tsv", "--has", "e", "--match",
                          "partial", "--sort", "old_rule"})
                         .out),
            "lost ");
  // Dataset sizes of each side override the files' Instances lines.
  const CliRun sizes = Run({"diff", Old(), New(), "--format", "json", "--status", "same",
                            "--old-dataset-size", "200", "--new-dataset-size", "400"});
  // The unchanged rule has count 10 on both sides, so the given sizes alone make the difference:
  // 10 / 200 = 0.05 and 10 / 400 = 0.025.
  EXPECT_NE(sizes.out.find("\"old_support\":0.05,\"new_support\":0.025,\"delta_support\":-0.025"),
            std::string::npos)
      << sizes.out;
  // Equal counts on both sides give p = 1, and with --adjust none the adjusted value is that same
  // p.
  EXPECT_NE(Run({"diff", Old(), New(), "--format", "json", "--adjust", "none"})
                .out.find("\"change_p\":1,\"change_p_adjusted\":1}"),
            std::string::npos);
}

TEST_F(CliDiffTest, WrongCommandLinesAndUnreadableFiles) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The names "a" and "b" belong to no file the test wrote. An unreadable file ends with exit code
  // 1, so the 2 expected for these cases shows that the command line is judged before the files
  // are opened.
  const std::vector<Case> cases{
      {{"diff", "old.rules"}, "quorvel-cli: diff needs OLD and NEW"},
      {{"diff", "-", "-"}, "quorvel-cli: OLD and NEW cannot both be standard input"},
      {{"diff", "a", "b", "c"}, "quorvel-cli: unexpected argument 'c'"},
      {{"diff", "a", "b", "--status", "won"},
       "quorvel-cli: invalid value 'won' for --status (expected gained, lost, changed or same)"},
      {{"diff", "a", "b", "--changed-by", "size=1"},
       "quorvel-cli: invalid value 'size' for --changed-by KEY (expected count, premise_count, "
       "support, conf, lift, lev or conv)"},
      {{"diff", "a", "b", "--changed-by", "conf=-1"},
       "quorvel-cli: invalid value '-1' for --changed-by conf (expected a number not below 0)"},
      {{"diff", "a", "b", "--dataset-size", "5", "--new-dataset-size", "6"},
       "quorvel-cli: --dataset-size gives both sizes; it goes without --old-dataset-size and "
       "--new-dataset-size"},
      {{"diff", "a", "b", "--adjust", "fdr"},
       "quorvel-cli: invalid value 'fdr' for --adjust (expected none, bonferroni, holm or bh)"},
      {{"diff", "a", "b", "--prune-redundant"}, "quorvel-cli: unknown option '--prune-redundant'"},
  };
  for (const Case& c : cases) {
    const CliRun run = Run(c.args);
    EXPECT_EQ(run.exit_code, 2) << c.message;
    // rfind with position 0 is a test for a prefix, so more text may follow the message.
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // A plain conf does not say which side is meant; the keys carry old_, new_ or delta_.
  const CliRun sort = Run({"diff", "a", "b", "--sort", "conf"});
  EXPECT_EQ(sort.exit_code, 2);
  EXPECT_NE(sort.err.find("delta_conf"), std::string::npos);  // the sort keys are listed

  // OLD can be read here and NEW cannot. Still nothing is printed for OLD alone.
  const CliRun missing = Run({"diff", Old(), (dir_ / "nothing").string()});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "quorvel-cli: cannot read '" + (dir_ / "nothing").string() +
                             "': No such file or directory\n");
  EXPECT_EQ(missing.out, "");
}

}  // namespace
