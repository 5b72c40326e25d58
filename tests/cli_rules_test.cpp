// quorvel-cli rules and items as a user runs them, and the command line's terminal check.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli_work_folder.h"

namespace {

namespace fs = std::filesystem;
using quorvel::test_support::CliRun;
using quorvel::test_support::ShellQuoted;
using quorvel::test_support::WriteFile;

// Adds the path of the weather log, which states counts and conf but no dataset size. The tests
// that need supports from it pass --dataset-size 14.
class CliRulesTest : public quorvel::test_support::CliWorkFolder {
 protected:
  static std::string Weather() {
    return quorvel::test_support::FixturePath("weather_nominal_conf_10.rules");
  }
};

// The worked example of the README.
TEST_F(CliRulesTest, SortsFiltersAndPrintsATable) {
  // Longer premises come first: rule 1 also leads to play=yes, but its premise has one item, so it
  // falls outside the top two. Rules 3 and 7 tie at two items and stay in the log's order.
  const CliRun run = Run({"rules", Weather(), "--dataset-size", "14", "--has", "play=yes", "--side",
                          "cons", "--sort", "premise_size", "--top", "2"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // With 14 rows the supports are 4 / 14 and 3 / 14. Both rules have conf 1, so coverage equals
  // support. Columns without a value for these rules, such as lift, are left out of the text
  // table, where TSV and CSV keep them as empty fields.
  EXPECT_EQ(run.out,
            "rule  premise_count  count  conf              support             coverage  "
            "premise ==> consequence\n"
            "   3              4      4     1   0.2857142857142857   0.2857142857142857  "
            "humidity=normal windy=FALSE ==> play=yes\n"
            "   7              3      3     1  0.21428571428571427  0.21428571428571427  "
            "outlook=rainy windy=FALSE ==> play=yes\n");

  const CliRun items = Run({"items", Weather(), "--side", "cons", "--top", "2", "--format", "csv"});
  EXPECT_EQ(items.exit_code, 0);
  // The rules column is the sum of the two sides, 2 + 3 = 5 for play=yes. --side cons does not
  // hide the premise column.
  EXPECT_EQ(items.out,
            "item,premise,consequence,rules\r\nplay=yes,2,3,5\r\nhumidity=normal,1,2,3\r\n");
}

// Rules 3, 6 and 7 hold windy=FALSE; rules 3 and 7 both lead from it to play=yes.
TEST_F(CliRulesTest, PairsCountTheSelectedRulesPerPremiseAndConsequenceItem) {
  const CliRun run =
      Run({"pairs", Weather(), "--has", "windy=FALSE", "--top", "3", "--format", "csv"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // A rule counts once for each pairing of a premise item with a consequence item. Rule 3 adds to
  // humidity=normal with play=yes and to windy=FALSE with play=yes; rule 7 adds to the second of
  // these again, which makes 2. The log gives no lift, so max_lift is empty and the line ends in a
  // comma.
  EXPECT_EQ(run.out,
            "premise_item,consequence_item,rules,max_conf,max_lift\r\n"
            "windy=FALSE,play=yes,2,1,\r\nhumidity=normal,play=yes,1,1,\r\n"
            "outlook=rainy,windy=FALSE,1,1,\r\n");
  // Two rows are too few for this log, whose rule 3 alone counts 4.
  EXPECT_EQ(Run({"pairs", Weather(), "--dataset-size", "2"}).exit_code, 2);
  // The SPMF format holds rules, and a pair of items is not one.
  EXPECT_EQ(Run({"pairs", Weather(), "--format", "spmf"}).exit_code, 2);
}

TEST_F(CliRulesTest, GroupsPutEverySelectedRuleInOneCell) {
  // Few groups and columns force several premises and consequences to share a cell, which is where
  // a rule could get lost or be counted twice.
  const CliRun run = Run({"groups", Weather(), "--k", "3", "--columns", "2", "--format", "tsv"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "group\tgroup_label\tgroup_premises\tconsequence\trules\tmean_conf\tmean_lift");
  int rules = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string field;
    // Reads five fields into the same string, so it ends up holding the fifth, the rules column.
    // Empty fields count as fields too, so the position holds.
    for (int i = 0; i < 5; ++i) std::getline(fields, field, '\t');
    rules += std::stoi(field);
  }
  // The sum over the cells equals the 10 rules of the log, so the grouping neither drops a rule
  // nor counts one twice.
  EXPECT_EQ(rules, 10);
  for (const char* k : {"0", "201", "x"})
    EXPECT_EQ(Run({"groups", Weather(), "--k", k}).exit_code, 2);
}

// A dataset size below a rule's count would print supports above 1: refused, naming the rule.
TEST_F(CliRulesTest, ADatasetSizeBelowARulesCountIsRefused) {
  // Rule 2 has the larger count, 5, and both sizes tried lie below it. Size 3 is also below the
  // premise count of rule 1, 2 / 0.5 = 4, but the message names the count 5 of rule 2.
  const std::string spmf = WriteLog("1 ==> 2 #SUP: 2 #CONF: 0.5\n1 2 ==> 3 #SUP: 5 #CONF: 1\n");
  for (const char* size : {"3", "4"}) {
    const CliRun run = Run({"rules", spmf, "--dataset-size", size});
    EXPECT_EQ(run.exit_code, 2) << size;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("the dataset size " + std::string(size) +
                           " is smaller than the count 5 of rule 2"),
              std::string::npos)
        << run.err;
  }
  // A size equal to the largest count is allowed: the support is then 5 / 5 = 1.
  EXPECT_EQ(Run({"rules", spmf, "--dataset-size", "5"}).exit_code, 0);
  // The miner's own Instances line is held to the same.
  const std::string log = WriteLog("Instances: 3\n 1. a=1 4 ==> b=1 4    conf:(1)\n");
  EXPECT_EQ(Run({"rules", log}).exit_code, 2);
  EXPECT_EQ(Run({"rules", log, "--info"}).exit_code, 0);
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
            "1\t3\t{a=1}\t{b=1}\t4\t4\t1\t\t\t\t\t\t\t\t\tminer\t\n");

  // An empty selection is still valid JSON, an empty array, so a reader needs no special case.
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
  // The code is 2 where the command line is wrong and 1 where it is well formed but the log cannot
  // be read. For a list of measures the message names the first value that is not allowed: lift is
  // refused before the misspelt jacard is reached, since it is a rule field and not a measure to
  // add.
  const std::vector<Case> cases{
      {{"rules", log, "--sort", "confidence"},
       2,
       "quorvel-cli: invalid value 'confidence' for --sort (expected rule, conf, lift, lev, "
       "conv, count, premise_count, support, coverage, premise_size, consequence_size, "
       "consequence_count, added_value, certainty, chi_squared, chi_squared_p, "
       "collective_strength, cosine, counterexample, doc, fisher_p, fisher_p_adjusted, "
       "imbalance, jaccard, kappa, kulczynski, laplace, max_conf, odds_ratio, phi, "
       "relative_risk, yule_q, yule_y, holdout_premise_count, holdout_count, "
       "holdout_consequence_count, holdout_dataset_size, holdout_conf, holdout_lift, "
       "holdout_fisher_p or holdout_fisher_p_adjusted)"},
      {{"rules", log, "--measures", "lift,jacard"},
       2,
       "quorvel-cli: invalid value 'lift' for --measures (expected all, consequence_count, "
       "consequence_count_from, added_value, certainty, chi_squared, chi_squared_p, "
       "collective_strength, cosine, counterexample, doc, fisher_p, fisher_p_adjusted, "
       "imbalance, jaccard, kappa, kulczynski, laplace, max_conf, odds_ratio, phi, "
       "relative_risk, yule_q or yule_y)"},
      {{"rules", log, "--adjust", "fdr"},
       2,
       "quorvel-cli: invalid value 'fdr' for --adjust (expected none, bonferroni, holm or bh)"},
      {{"rules", log, "--significant", "5%"},
       2,
       "quorvel-cli: invalid value '5%' for --significant (expected a probability from 0 to "
       "1)"},
      {{"rules", log, "--max", "lift=high"},
       2,
       "quorvel-cli: invalid value 'high' for --max lift (expected a number)"},
      {{"rules", log, "--top", "ten"},
       2,
       "quorvel-cli: invalid value 'ten' for --top (expected a count of rows)"},
      {{"items", log, "--prune-redundant"},
       2,
       "quorvel-cli: unknown option '--prune-redundant' for items"},
      {{"rules", log, "--input-format", "weka"},
       2,
       "quorvel-cli: invalid value 'weka' for --input-format (expected miner, spmf, arules, "
       "mlxtend, spark, efficient-apriori or json)"},
      {{"items", log, "--info"}, 2, "quorvel-cli: unknown option '--info' for items"},
      {{"rules", (dir_ / "missing.rules").string()},
       1,
       "quorvel-cli: cannot read '" + (dir_ / "missing.rules").string() +
           "': No such file or directory"},
  };
  for (const Case& c : cases) {
    const CliRun run = Run(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.first_line;
    EXPECT_EQ(run.out, "");
    // Only the first line is compared, so text after the message is free to change.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.first_line);
  }
}

// Counts the log states, inf and -inf where a non-zero number is divided by zero, no value
// where the counts are missing.
TEST_F(CliRulesTest, MeasuresFollowTheFieldsInEveryFormat) {
  // The count of a consequence comes from a rule that has the same item as its premise: b=1 has 6
  // rows by rule 2, and a=1 has 4 by rule 1. No rule has e=1 as its premise, so rule 4 lacks that
  // count.
  const std::string log = WriteLog(
      " 1. a=1 4 ==> b=1 4    conf:(1)\n"
      " 2. b=1 6 ==> a=1 4    conf:(0.67)\n"
      " 3. c=1 5 ==> a=1 0    conf:(0)\n"
      " 4. d=1 3 ==> e=1 2    conf:(0.67)\n");
  // The measures are asked for out of order on purpose; the output below has its own fixed order,
  // whatever the order of the request.
  const std::vector<std::string> measures{"--dataset-size", "10", "--measures",
                                          "odds_ratio,consequence_count_from,"
                                          "counterexample,consequence_count,jaccard"};
  std::vector<std::string> args{"rules", log, "--format", "json"};
  args.insert(args.end(), measures.begin(), measures.end());
  const CliRun json = Run(args);
  ASSERT_EQ(json.exit_code, 0) << json.err;
  // With n10 = premise count - count, counterexample is (count - n10) / count: rule 1 gives (4 -
  // 0) / 4 = 1, rule 2 gives (4 - 2) / 4 = 0.5 and rule 3 gives (0 - 5) / 0 = -inf. Jaccard is 4 /
  // (4 + 6 - 4) for rule 1. Rule 4 still has its counterexample, which needs no consequence count,
  // and null for the rest.
  const std::vector<std::string> rows{
      R"("consequence_count":6,"consequence_count_from":"log","counterexample":1,)"
      R"("jaccard":0.6666666666666666,"odds_ratio":"inf"})",
      R"("consequence_count":4,"consequence_count_from":"log","counterexample":0.5,)"
      R"("jaccard":0.6666666666666666,"odds_ratio":"inf"})",
      R"("consequence_count":4,"consequence_count_from":"log","counterexample":"-inf",)"
      R"("jaccard":0,"odds_ratio":0})",
      R"("consequence_count":null,"consequence_count_from":null,"counterexample":0.5,)"
      R"("jaccard":null,"odds_ratio":null})",
  };
  for (const std::string& row : rows) EXPECT_NE(json.out.find(row), std::string::npos) << row;
  EXPECT_NE(json.out.find(R"("conv":"inf")"), std::string::npos);  // n10 = 0, none printed

  // Index 3 is the value of --format, so the same arguments run again as CSV. Changing the start
  // of the list above would move it.
  args[3] = "csv";
  const CliRun csv = Run(args);
  EXPECT_NE(csv.out.find("consequence_support,source,dataset_size,consequence_count,"
                         "consequence_count_from,"
                         "counterexample,jaccard,odds_ratio\r\n"),
            std::string::npos);
  // Rule 3 in CSV: -inf is written as a word.
  EXPECT_NE(csv.out.find(",4,log,-inf,0,0\r\n"), std::string::npos);
  // Rule 4 in CSV: what is null in JSON is an empty field here.
  EXPECT_NE(csv.out.find(",,,0.5,,\r\n"), std::string::npos);
}

// The log states no "Instances:" line; the N its counts and printed lifts imply (the one
// --info reports) gives the supports, with or without a measure, and a support bound works.
TEST_F(CliRulesTest, TheImpliedDatasetSizeGivesSupportsWithoutAMeasure) {
  const std::string log = quorvel::test_support::FixturePath("credit_g_disc3_lift_slice300.rules");
  const CliRun info = Run({"rules", log, "--info"});
  EXPECT_NE(info.out.find("dataset_size: 1000 (implied by 300 rules)"), std::string::npos);

  const CliRun plain = Run({"rules", log, "--format", "csv", "--top", "1"});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  // No measure was asked for, and yet support, coverage and the size 1000 are filled in. The
  // consequence support is 0.55 here and 0.551 in the run below.
  EXPECT_NE(plain.out.find(",lift,0.331,0.502,0.55,miner,1000\r\n"), std::string::npos)
      << plain.out;
  // With a measure, consequence_support is nx1 / N as the consequence count says.
  const CliRun measured =
      Run({"rules", log, "--format", "csv", "--top", "1", "--measures", "consequence_count"});
  // 551 rows of 1000 hold the consequence, which gives 0.551, and the count itself is the added
  // last field.
  EXPECT_NE(measured.out.find(",lift,0.331,0.502,0.551,miner,1000,551\r\n"), std::string::npos)
      << measured.out;
  // A bound on support needs the implied size as well; without it the rules would have no support
  // to compare.
  const CliRun bounded = Run({"rules", log, "--format", "csv", "--min", "support=0.3"});
  ASSERT_EQ(bounded.exit_code, 0) << bounded.err;
  EXPECT_NE(bounded.out.find("\r\n5001,"), std::string::npos);
}

TEST_F(CliRulesTest, MeasureKeysSortAndFilterWithoutAddingFields) {
  const std::string log = quorvel::test_support::FixturePath("credit_g_disc3_lift_slice300.rules");
  const CliRun plain = Run({"rules", log, "--format", "csv", "--top", "1"});
  const CliRun sorted =
      Run({"rules", log, "--format", "csv", "--sort", "jaccard", "--significant", "1e-12"});
  ASSERT_EQ(sorted.exit_code, 0) << sorted.err;
  // The same fields; conf and lift now from the counts, with all their digits.
  EXPECT_EQ(sorted.out.substr(0, sorted.out.find('\n')), plain.out.substr(0, plain.out.find('\n')));
  EXPECT_NE(sorted.out.find(",0.712707182320442,1.1958174200007416,"), std::string::npos);
  const auto lines = std::count(sorted.out.begin(), sorted.out.end(), '\n');
  // The count includes the header. More than 2 lines means that at least two rules are left, and
  // fewer than 301 that the bound removed at least one of the 300.
  EXPECT_GT(lines, 2);
  EXPECT_LT(lines, 301);

  const CliRun info = Run({"rules", log, "--info"});
  // The text in brackets tells where the size came from: implied by the rules here, given on the
  // command line in the next run.
  EXPECT_EQ(info.out,
            "format: miner\nrules: 300\ndataset_size: 1000 (implied by 300 rules)\n"
            "lines not read: 0\n");
  const CliRun given = Run({"rules", Weather(), "--info", "--dataset-size", "14"});
  EXPECT_EQ(given.out, "format: miner\nrules: 10\ndataset_size: 14 (given)\nlines not read: 0\n");

  // A p-value needs the dataset size, which this log lacks. No rule can pass the bound, so the
  // table is a bare header; the run still succeeds, and the reason goes to standard error.
  const CliRun unknown = Run({"rules", Weather(), "--significant", "0.05"});
  EXPECT_EQ(unknown.exit_code, 0);
  EXPECT_EQ(unknown.out, "rule  premise_count  count  premise ==> consequence\n");
  EXPECT_NE(unknown.err.find("the dataset size is unknown"), std::string::npos);
}

TEST_F(CliRulesTest, TwoCountsOfOneItemSetAreReportedWithTheirLines) {
  // Rules 2 and 3 share the premise b=1 but state 20 and 21 rows for it. That is also the
  // consequence of rule 1, whose count would have to come from one of them.
  const std::string log = WriteLog(
      " 1. a=1 10 ==> b=1 8    conf:(0.8)\n"
      " 2. b=1 20 ==> c=1 8    conf:(0.4)\n"
      " 3. b=1 21 ==> d=1 8    conf:(0.38)\n");
  const CliRun run = Run({"rules", log, "--measures", "consequence_count", "--format", "csv"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
            "quorvel-cli: the log is inconsistent: lines 2 and 3 state 20 and 21 rows for "
            "{b=1}\n");
  // With two counts in conflict neither is used, so the last two fields of rule 1 stay empty while
  // its own count and conf are kept.
  EXPECT_NE(run.out.find(",8,0.8,,,,,,,,,miner,,\r\n"), std::string::npos);  // no count for b=1
}

// Rule files of other tools: what --info tells, names from an SPMF data file, a file in no
// format, and the JSON export read back.
TEST_F(CliRulesTest, ReadsRuleFilesOfOtherToolsAndItsOwnJsonBack) {
  const std::string arules = quorvel::test_support::FixturePath("formats/arules_mushroom.csv");
  const CliRun info = Run({"rules", arules, "--info"});
  EXPECT_EQ(info.exit_code, 0);
  // An arules file states support and count for each rule, and their quotient is the size: 4608 /
  // 0.567208271787297 gives 8124.
  EXPECT_EQ(info.out,
            "format: arules\nrules: 273\ndataset_size: 8124 (count / support)\n"
            "lines not read: 0\n");

  // The second line is an item set with its support, as SPMF writes them, and not a rule. It is
  // reported and skipped.
  const std::string spmf = WriteLog("3 ==> 1 #SUP: 2 #CONF: 0.5\n1 #SUP: 1\n");
  // The number ends at the first "=" after "@ITEM=", and the rest is the name, which may itself
  // hold "=", spaces or letters outside ASCII.
  WriteFile(dir_ / "names.txt",
            "@CONVERTED_FROM_TEXT\n@ITEM=1=bread and cake=t\n@ITEM=3=Aussicht=雨\n");
  const CliRun named = Run({"rules", spmf, "--item-names", (dir_ / "names.txt").string(),
                            "--dataset-size", "8", "--format", "csv"});
  EXPECT_EQ(named.exit_code, 0);
  EXPECT_EQ(named.err, "quorvel-cli: line 2 is not a rule: no \"==>\"\n");
  // SPMF states no premise count, so it is worked out as 2 / 0.5 = 4. With 8 rows the support is 2
  // / 8 = 0.25 and the coverage 4 / 8 = 0.5.
  EXPECT_NE(
      named.out.find("\r\n1,1,{Aussicht=雨},{bread and cake=t},4,2,0.5,,,,,,0.25,0.5,,spmf,8\r\n"),
      std::string::npos)
      << named.out;
  const CliRun named_info = Run({"rules", spmf, "--info", "--dataset-size", "8"});
  EXPECT_EQ(named_info.out, "format: spmf\nrules: 1\ndataset_size: 8 (given)\nlines not read: 1\n");
  EXPECT_EQ(named_info.err, "quorvel-cli: line 2 is not a rule: no \"==>\"\n");

  // A table of item counts fits no rule format. The error gives a reason for each format tried,
  // with the line where it failed, so a user can see which one came close.
  const CliRun none = Run({"rules", WriteLog("item,count\nbread,3\n")});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err.substr(0, none.err.find('\n')),
            "quorvel-cli: the log is in none of the rule formats:");
  EXPECT_NE(none.err.find("\n  mlxtend: line 1 \"item,count\": "), std::string::npos) << none.err;

  const std::string mlxtend = quorvel::test_support::FixturePath("formats/mlxtend_income.json");
  const CliRun json = Run({"rules", mlxtend, "--dataset-size", "6876", "--format", "json"});
  EXPECT_EQ(json.exit_code, 0);
  // The size is not given again: the JSON carries it, and the second output must equal the first
  // byte for byte. A field lost or rounded on the way would show here.
  const CliRun again =
      Run({"rules", WriteLog(json.out), "--input-format", "json", "--format", "json"});
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(again.out, json.out);
  const CliRun items = Run({"items", mlxtend, "--side", "cons", "--top", "1", "--format", "csv"});
  EXPECT_EQ(items.out, "item,premise,consequence,rules\r\nlanguage in home=english,40,55,95\r\n");
}

// The rules as another tool writes its rule file: after the filters and the sort, read back
// by the detector; a file that cannot hold the rules is refused before anything is written.
TEST_F(CliRulesTest, WritesTheRuleFilesOfOtherTools) {
  const std::string arules = quorvel::test_support::FixturePath("formats/arules_mushroom.csv");
  const CliRun top = Run({"rules", arules, "--sort", "lift", "--top", "2", "--format", "arules"});
  EXPECT_EQ(top.exit_code, 0) << top.err;
  // The first column keeps the rule numbers 12 and 60 of the input, not the places after the sort.
  // The two rules tie on lift and stay in the file's order.
  EXPECT_EQ(top.out,
            "\"rules\",\"support\",\"confidence\",\"coverage\",\"lift\",\"count\"\n"
            "\"12\",\"{StalkShape=tapering} => {RingNumber=one}\",0.567208271787297,1,"
            "0.567208271787297,1.0849358974359,4608\n"
            "\"60\",\"{GillAttached=free,StalkShape=tapering} => {RingNumber=one}\","
            "0.567208271787297,1,0.567208271787297,1.0849358974359,4608\n");

  const CliRun spark = Run({"rules", Weather(), "--top", "1", "--format", "spark"});
  EXPECT_EQ(spark.exit_code, 0);
  // The weather log states no size and no lift, so both become null; the keys stay, as a reader of
  // Spark's rows expects.
  EXPECT_EQ(spark.out,
            "{\"antecedent\":[\"outlook=overcast\"],\"consequent\":[\"play=yes\"],"
            "\"confidence\":1.0,\"lift\":null,\"support\":null}\n");
  // No --input-format here: the tool has to recognise its own Spark output by its content.
  const CliRun back = Run({"rules", WriteLog(spark.out), "--info"});
  EXPECT_EQ(back.out.substr(0, back.out.find('\n')), "format: spark");

  const std::string apriori =
      quorvel::test_support::FixturePath("formats/efficient_apriori_income.txt");
  // This file gives no counts, and the SPMF format cannot do without them. The command line is
  // right and the input falls short, hence exit code 1. Standard output stays empty, so no
  // half-written rule file is left behind.
  const CliRun no_counts = Run({"rules", apriori, "--format", "spmf"});
  EXPECT_EQ(no_counts.exit_code, 1);
  EXPECT_EQ(no_counts.out, "");
  // Other messages may come before this one, so just the end is compared.
  EXPECT_TRUE(no_counts.err.ends_with(
      "\nquorvel-cli: an SPMF rule file needs every rule's count (#SUP:), and rule 1 has "
      "none\n"))
      << no_counts.err;

  const CliRun wrong = Run({"rules", Weather(), "--format", "weka"});
  EXPECT_EQ(wrong.exit_code, 2);
  EXPECT_EQ(wrong.err.substr(0, wrong.err.find('\n')),
            "quorvel-cli: invalid value 'weka' for --format (expected text, csv, tsv, json, spmf, "
            "arules, mlxtend, spark or efficient-apriori)");
  // Items are not rules, so a rule file format is refused for them as a wrong command line.
  const CliRun items = Run({"items", Weather(), "--format", "arules"});
  EXPECT_EQ(items.exit_code, 2);
  const CliRun measures = Run({"rules", Weather(), "--measures", "all", "--format", "mlxtend"});
  EXPECT_EQ(measures.exit_code, 2);
  EXPECT_EQ(measures.err.substr(0, measures.err.find('\n')),
            "quorvel-cli: --measures adds fields to text, csv, tsv and json; --format mlxtend has "
            "the columns of its tool");
}

/// Without LOG, a terminal on standard input would wait for a log typed by hand.
TEST_F(CliRulesTest, NoLogFromATerminal) {
  // Opens a pseudo-terminal just to see whether one can be had, as script needs one too; O_NOCTTY
  // keeps it from becoming the controlling terminal of the test process. Without one the test is
  // skipped, not failed.
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0) {
    GTEST_SKIP() << "no pseudo-terminal can be opened here (" << std::strerror(errno)
                 << "; is /dev/pts mounted?)";
  }
  ::close(terminal);
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  const std::string out = (dir_ / "tty").string();
  // Two shells read this command, the one std::system starts and the one script starts for -c, so
  // the tool's path is quoted twice. script gives the tool a terminal as standard input, while its
  // own input is /dev/null so that it does not wait for keys. With -e it returns the tool's exit
  // code.
  const std::string command = "script -qec " + ShellQuoted(ShellQuoted(QUORVEL_CLI) + " items") +
                              " /dev/null >" + ShellQuoted(out) + " 2>&1 </dev/null";
  const int status = std::system(command.c_str());
  // The exit code below has a meaning only if the shell ended normally and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  // The output passed through a terminal, which may turn "\n" into "\r\n", so the check looks for
  // one piece of text within a line.
  EXPECT_NE(quorvel::test_support::ReadFile(out).find(
                "quorvel-cli: no LOG given and standard input is a terminal"),
            std::string::npos);
}

}  // namespace
