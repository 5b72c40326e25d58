// quorvel-cli with transactions: rules counted again in the data they were mined from
// (--data) and tested on data held out (--holdout), as a user runs them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli_work_folder.h"

namespace {

using quorvel::test_support::CliRun;
using quorvel::test_support::FixturePath;
using quorvel::test_support::ReadFixture;
using quorvel::test_support::WriteFile;

// getline drops "\n" but keeps "\r", so a CSV row ends in "\r" in the tests below. A final "\n"
// adds no empty line: "a\r\nb\r\n" gives "a\r" and "b\r".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

class CliDataTest : public quorvel::test_support::CliWorkFolder {
 protected:
  static std::string Weather() { return FixturePath("weather_nominal_conf_10.rules"); }
  static std::string WeatherData() { return FixturePath("data/weather_nominal.table.csv"); }
  // Writes into the test's own folder and returns the full path for the command line; --info shows
  // just the file name, as in "data: renamed.csv".
  std::string WriteData(const std::string& name, const std::string& text) {
    WriteFile(dir_ / name, text);
    return (dir_ / name).string();
  }
};

TEST_F(CliDataTest, InfoSaysWhereTheSizeCameFromAndHowManyRulesDiffer) {
  const CliRun run = Run({"rules", Weather(), "--data", WeatherData(), "--info"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "format: miner\nrules: 10\ndataset size: 14 (data: weather_nominal.table.csv)\n"
            "lines not read: 0\nrules whose stated counts differ from the data: 0\n"
            "data lines skipped: 0\n");

  // A hot, humid day that was overcast turned sunny: rules 1, 5 and 9 state other counts now.
  std::string changed = ReadFixture("data/weather_nominal.table.csv");
  // Changes the first "overcast" alone; 8 is the length of that word. If the fixture lost the
  // word, find would give npos and replace would throw, so the test could not pass by accident.
  changed.replace(changed.find("overcast"), 8, "sunny");
  const CliRun wrong = Run({"rules", Weather(), "--data", WriteData("w.csv", changed), "--info"});
  // Counts that differ are reported and do not make the run fail. Data that does not fit the rules
  // at all is refused in RefusesDataThatIsNotTheRules.
  EXPECT_EQ(wrong.exit_code, 0) << wrong.err;
  EXPECT_NE(wrong.out.find("rules whose stated counts differ from the data: 3\n"),
            std::string::npos)
      << wrong.out;
}

// Every field follows from the data's counts; conv has no smoothing: inf without counterexamples.
TEST_F(CliDataTest, CountsAndMeasuresComeFromTheData) {
  const CliRun run = Run({"rules", Weather(), "--data", WeatherData(), "--top", "1", "--measures",
                          "consequence_count,consequence_count_from", "--format", "csv"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const auto lines = Lines(run.out);
  // The checks below index lines[0] and lines[1], so the test must stop here if a row is missing.
  ASSERT_EQ(lines.size(), 2U) << run.out;
  EXPECT_EQ(lines[0],
            "rule,line,premise,consequence,premise_count,count,conf,lift,lev,lev_count,conv,"
            "ranked_by,support,coverage,consequence_support,source,dataset_size,"
            "consequence_count,consequence_count_from\r");
  // The data has outlook=overcast in 4 of 14 rows, all with play=yes, and play=yes in 9. So conf
  // is 4 / 4 = 1 and lift is 1 / (9 / 14) = 1.5555555555555556.
  EXPECT_TRUE(lines[1].starts_with("1,1,{outlook=overcast},{play=yes},4,4,1,1.5555555555555556,"))
      << lines[1];
  // After conv comes an empty ranked_by, then support and coverage, both 4 / 14, and the
  // consequence support 9 / 14. The last field says that the 9 was counted in the data. lev and
  // lev_count lie between the two checked ends and are not compared.
  EXPECT_TRUE(
      lines[1].ends_with(",inf,,0.2857142857142857,0.2857142857142857,"
                         "0.6428571428571429,miner,14,9,data\r"))
      << lines[1];
  // pairs and groups select with the same counts.
  const CliRun pairs =
      Run({"pairs", Weather(), "--data", WeatherData(), "--min", "lift=1.5", "--format", "csv"});
  EXPECT_EQ(pairs.exit_code, 0) << pairs.err;
  // One rule stands behind this pair, so its maximum lift is that rule's own 14 / 9, which passes
  // the bound of 1.5.
  EXPECT_NE(pairs.out.find("outlook=overcast,play=yes,1,1,1.5555555555555556"), std::string::npos)
      << pairs.out;
}

TEST_F(CliDataTest, RefusesDataThatIsNotTheRules) {
  const CliRun unrelated =
      Run({"rules", Weather(), "--data", FixturePath("data/iris_disc3.table.csv")});
  // Exit code 1 stands for input that cannot be used, 2 for a wrong command line. The unrelated
  // data set is readable but does not fit the rules, hence 1, with nothing on standard output.
  EXPECT_EQ(unrelated.exit_code, 1);
  EXPECT_EQ(unrelated.out, "");
  EXPECT_NE(unrelated.err.find("the data is not the one the rules came from"), std::string::npos)
      << unrelated.err;

  // Refused although 14 is the right size: --data already settles the size, so giving it twice is
  // an error in itself.
  const CliRun both = Run({"rules", Weather(), "--data", WeatherData(), "--dataset-size", "14"});
  EXPECT_EQ(both.exit_code, 2);
  // There is no --holdout here, so there are no held-out tests to which the bound could apply.
  EXPECT_EQ(Run({"rules", Weather(), "--holdout-significant", "0.05"}).exit_code, 2);
  EXPECT_EQ(Run({"rules", Weather(), "--data", WeatherData(), "--data-format", "xls"}).exit_code,
            2);
  EXPECT_EQ(Run({"rules", Weather(), "--data", (dir_ / "none.csv").string()}).exit_code, 1);
}

// windy is called wind in this copy: each windy item is named once, with its rules, and counts 0.
TEST_F(CliDataTest, NamesEachMissingItemOnceAndSkipsLongRows) {
  std::string renamed = ReadFixture("data/weather_nominal.table.csv");
  // The first "windy" is the column name in the header. Items are named column=value, so this one
  // change renames the items of every row, and windy=FALSE of the rules is found nowhere.
  renamed.replace(renamed.find("windy"), 5, "wind");
  renamed += "sunny,mild,high,FALSE,no,extra\n";  // line 16: a cell more than the header
  const std::string data = WriteData("renamed.csv", renamed);
  const CliRun run = Run({"rules", Weather(), "--data", data, "--format", "csv"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Three rules hold windy=FALSE, yet the warning comes once and gives their number.
  EXPECT_EQ(Occurrences(run.err, "windy=FALSE"), 1U) << run.err;
  EXPECT_NE(run.err.find("windy=FALSE of 3 rules occurs in no transaction"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("line 16"), std::string::npos) << run.err;
  // Rule 3 keeps its place with premise count 0 and count 0. Its conf would be 0 / 0, so the field
  // stays empty.
  EXPECT_NE(run.out.find("3,3,\"{humidity=normal,windy=FALSE}\",{play=yes},0,0,,"),
            std::string::npos)
      << run.out;
  const CliRun info = Run({"rules", Weather(), "--data", data, "--info"});
  // The size stays 14: the row with the extra cell is left out of the count and shows up as the
  // skipped line.
  EXPECT_NE(info.out.find("dataset size: 14 (data: renamed.csv)\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("data lines skipped: 1\n"), std::string::npos) << info.out;
}

/// Income's SPMF transactions split in two: the first half to mine, the second held out.
class CliHoldoutTest : public CliDataTest {
 protected:
  void SetUp() override {
    // This must come first, because WriteData below writes into the folder held by dir_.
    CliDataTest::SetUp();
    std::string header, first, second;
    std::vector<std::string> rows;
    for (const std::string& line : Lines(ReadFixture("transactions/income.spmf.txt"))) {
      // The "@" lines hold the item names, so both halves need them to translate the item numbers
      // in their rows.
      if (line.starts_with("@")) {
        header += line + "\n";
      } else {
        rows.push_back(line + "\n");
      }
    }
    // The first half is rounded down: with 3 rows, 3 / 2 = 1 goes to first and 2 go to second. The
    // 6876 rows here give 3438 on each side.
    for (std::size_t i = 0; i < rows.size(); ++i) (i < rows.size() / 2 ? first : second) += rows[i];
    mined_ = WriteData("mined.txt", header + first);
    held_out_ = WriteData("held_out.txt", header + second);
    rules_ = FixturePath("formats/arules_income_space.txt");
  }
  std::string mined_, held_out_, rules_;
};

TEST_F(CliHoldoutTest, AddsTheHeldOutCountsAndTheirTests) {
  const CliRun run = Run({"rules", rules_, "--data", mined_, "--holdout", held_out_, "--adjust",
                          "holm", "--format", "json"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto records = nlohmann::json::parse(run.out);
  ASSERT_EQ(records.size(), 114U);
  std::size_t significant = 0;
  for (const auto& record : records) {
    // The size comes from the mined half, replacing the 6876 rows on which the rule file was made.
    EXPECT_EQ(record["dataset_size"], 3438);
    EXPECT_EQ(record["holdout_dataset_size"], 3438);
    const double n11 = record["holdout_count"];
    const double n1x = record["holdout_premise_count"];
    EXPECT_DOUBLE_EQ(record["holdout_conf"].get<double>(), n11 / n1x);
    // Lift is n11 * N / (n1x * nx1), with each count taken from the held-out half and N = 3438.
    EXPECT_DOUBLE_EQ(record["holdout_lift"].get<double>(),
                     n11 * 3438 / (n1x * record["holdout_consequence_count"].get<double>()));
    // Holm's adjustment multiplies p-values by factors of at least 1, so it cannot lower one.
    EXPECT_GE(record["holdout_fisher_p_adjusted"].get<double>(),
              record["holdout_fisher_p"].get<double>());
    // The comparison adds 0 or 1, which counts the rules that the second run has to keep.
    significant += record["holdout_fisher_p_adjusted"].get<double>() <= 0.01;
  }
  const CliRun kept = Run({"rules", rules_, "--data", mined_, "--holdout", held_out_, "--adjust",
                           "holm", "--holdout-significant", "0.01", "--format", "json"});
  ASSERT_EQ(kept.exit_code, 0) << kept.err;
  // The same command with the bound added keeps just as many rules as were counted above, so the
  // bound is inclusive and works on the adjusted values.
  EXPECT_EQ(nlohmann::json::parse(kept.out).size(), significant);
  // Some rules must pass and some must fail; if all or none passed, the equality above would say
  // little about the filter.
  EXPECT_GT(significant, 0U);
  EXPECT_LT(significant, records.size());

  // Without --data the file's counts stay; the holdout fields are keys of --sort and --min.
  const CliRun sorted = Run({"rules", rules_, "--holdout", held_out_, "--sort", "holdout_lift",
                             "--min", "holdout_conf=0.9", "--top", "1", "--format", "json"});
  ASSERT_EQ(sorted.exit_code, 0) << sorted.err;
  const auto top = nlohmann::json::parse(sorted.out);
  ASSERT_EQ(top.size(), 1U);
  // 6876 is the rule file's own size. The 3438 rows held out do not replace it.
  EXPECT_EQ(top[0]["dataset_size"], 6876);
  EXPECT_GE(top[0]["holdout_conf"].get<double>(), 0.9);
  const CliRun info = Run({"rules", rules_, "--holdout", held_out_, "--info"});
  EXPECT_NE(info.out.find("holdout dataset size: 3438 (holdout: held_out.txt)\n"),
            std::string::npos)
      << info.out;
}

}  // namespace
