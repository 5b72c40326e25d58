// Rule files of other tools read as records: the real files those tools wrote, hand-made lines
// for the corners of each format, detection, and Quorvel's JSON read back.

#include "rule_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "rule_checks.h"
#include "rule_writers.h"
#include "test_support.h"

namespace quorvel::rules {
namespace {

using Names = std::vector<std::string>;
using test_support::ReadFixture;

// Holds the rule-file reader to real fixture files, to one-rule texts for the corners of each
// format, and to texts it has to refuse in whole or in part. Tests get their tables through Read,
// which turns an unrecognised text into a test failure, or call DetectFormat and ReadRuleFile
// directly where a refusal is the expected result. Sized and Forced build the options that supply
// the number of transactions N or name a format. The expected values sit in constant tables, and
// kFormatFixtures is shared by the detection, impossible-figure and export tests, so a file added
// there has to satisfy all three. The export tests write a table and read the text back.
constexpr std::int64_t kIncomeSize = 6876;
// Both sizes can be checked against the arules rows below, which state a count and a support: 4208
// / 0.517971442639094 = 8124 here, and 4276 / 0.621873182082606 = 6876 for the income data.
constexpr std::int64_t kMushroomSize = 8124;

// Keeps the order in which the table holds the items, which BecomesItsRecord compares directly.
// The names are copied into strings of their own, so the result does not depend on the table
// staying alive.
Names NamesOf(const RuleTable& table, std::span<const ItemId> items) {
  Names names;
  for (const ItemId id : items) names.emplace_back(table.ItemName(id));
  return names;
}

// Takes its argument by value and sorts that copy, so the caller's list keeps its order.
Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Uses ADD_FAILURE because the fatal assertions of GoogleTest need a function that returns void.
// The failure is recorded but the caller carries on with an empty RuleFile, so a test that goes on
// to index a row must first assert that the row is there.
RuleFile Read(std::string_view text, const ReadOptions& options = {}) {
  auto read = ReadRuleFile(text, options);
  if (auto* unknown = std::get_if<UnknownFormat>(&read)) {
    ADD_FAILURE() << unknown->Message();
    return {};
  }
  // std::get on the local variant yields an lvalue, so without the move the whole table would be
  // copied into the result.
  return std::move(std::get<RuleFile>(read));
}

// Takes an optional so that a table entry without a size can be passed straight through: nullopt
// leaves the reader with no N but what the file itself implies.
ReadOptions Sized(std::optional<std::int64_t> size) {
  ReadOptions options;
  options.dataset_size = size;
  return options;
}

// Naming a format replaces detection: the text is tried in that format alone, and a refusal then
// lists that one format.
ReadOptions Forced(InputFormat format) {
  ReadOptions options;
  options.format = format;
  return options;
}

/// The row whose sides hold these items, in any order.
std::optional<Row> FindRule(const RuleTable& table, const Names& premise,
                            const Names& consequence) {
  // A linear scan that returns the first match, so of two rows with the same sides the later one
  // is not found.
  for (Row row = 0; row < table.size(); ++row) {
    // Sorting both sides makes the order of items irrelevant but keeps repeats: {a, a} does not
    // match {a}.
    if (Sorted(NamesOf(table, table.Premise(row))) == Sorted(premise) &&
        Sorted(NamesOf(table, table.Consequence(row))) == Sorted(consequence)) {
      return row;
    }
  }
  return std::nullopt;
}

// Nullopt is an expectation of its own here: a value that is present where none is expected fails,
// just as a missing one does. The ASSERT leaves this helper alone, so the calling test goes on to
// its next value, and what tells the failures apart.
void ExpectNear(std::optional<double> actual, std::optional<double> expected, double tolerance,
                const char* what) {
  ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
  // Past the assertion both sides are present or both absent, so testing expected is enough before
  // dereferencing the two.
  if (expected) {
    EXPECT_NEAR(*actual, *expected, tolerance) << what;
  }
}

// --- the files the tools wrote ----------------------------------------------------------------

/// One rule of a fixture, with the values its row states and, with the dataset size given,
/// the counts they imply.
struct FixtureRule {
  const char* file;
  // Checked twice: as the format detected for the file, and as the source recorded for the row.
  InputFormat format;
  // The number of rules in the whole file, not of those listed in the table below.
  std::size_t rules;
  std::optional<std::int64_t> stated_size;  ///< N the file implies (arules: count / support)
  std::int64_t size;                        ///< N of the dataset
  std::int64_t line;
  Names premise, consequence;
  std::optional<std::int64_t> premise_count, count;  ///< with N given
  // Nullopt means that the table must not give the value. Where a file has no column for the
  // consequence support, it is expected as conf / lift, as 0.7014 / 1.1982 = 0.5854.
  std::optional<double> conf, lift, support, coverage, consequence_support;
  double tolerance;  ///< of the values as the file rounds them
};

std::string FixtureName(const ::testing::TestParamInfo<FixtureRule>& info) {
  std::string name = info.param.file;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
  return name + "_line_" + std::to_string(info.param.line);
}

const FixtureRule kFixtureRules[] = {
    {"arules_income_space.txt",
     InputFormat::Arules,
     114,
     kIncomeSize,
     kIncomeSize,
     17,
     {"income=$0-$40,000"},
     {"age=14-34"},
     4280,
     3002,
     0.701401869158878,
     1.1982209322575,
     0.436591041303083,
     0.622454915648633,
     0.701401869158878 / 1.1982209322575,
     1e-15},
    {"arules_income_space.txt",
     InputFormat::Arules,
     114,
     kIncomeSize,
     kIncomeSize,
     2,
     {},
     {"number of children=0"},
     6876,
     4276,
     0.621873182082606,
     1,
     0.621873182082606,
     1,
     0.621873182082606,
     1e-15},
    {"arules_mushroom.csv",
     InputFormat::Arules,
     273,
     kMushroomSize,
     kMushroomSize,
     6,
     {"Class=edible"},
     {"VeilType=partial"},
     4208,
     4208,
     1,
     1,
     0.517971442639094,
     0.517971442639094,
     1,
     1e-15},
    {"mlxtend_income.csv",
     InputFormat::Mlxtend,
     141,
     std::nullopt,
     kIncomeSize,
     2,
     {"income=$0-$40,000"},
     {"age=14-34"},
     4280,
     3002,
     0.7014018691588785,
     1.1982209322575026,
     0.4365910413030832,
     0.622454915648633,
     0.585369400814427,
     1e-15},
    {"mlxtend_income.csv",
     InputFormat::Mlxtend,
     141,
     std::nullopt,
     kIncomeSize,
     15,
     {"marital status=single"},
     {"dual incomes=not married"},
     2813,
     2813,
     1.0,
     1.6713660670879924,
     0.40910413030831877,
     0.40910413030831877,
     0.5983129726585223,
     1e-15},
    {"mlxtend_income.json",
     InputFormat::Mlxtend,
     141,
     std::nullopt,
     kIncomeSize,
     1,
     {"income=$0-$40,000"},
     {"age=14-34"},
     4280,
     3002,
     0.7014018692,
     1.1982209323,
     0.4365910413,
     0.6224549156,
     0.5853694008,
     1e-10},
    {"spmf_income.txt",
     InputFormat::Spmf,
     51,
     std::nullopt,
     kIncomeSize,
     52,
     {"sex=male"},
     {"language in home=english"},
     3067,
     2755,
     0.8982719269644603,
     0.9839919977389883,
     2755.0 / kIncomeSize,
     3067.0 / kIncomeSize,
     0.8982719269644603 / 0.9839919977389883,
     1e-15},
    {"efficient_apriori_income.txt",
     InputFormat::EfficientApriori,
     80,
     std::nullopt,
     kIncomeSize,
     4,
     {"income=$0-$40,000"},
     {"age=14-34"},
     std::nullopt,
     std::nullopt,
     0.701,
     1.198,
     0.437,
     std::nullopt,
     0.701 / 1.198,
     1e-15},
    {"spark_income.jsonl",
     InputFormat::Spark,
     117,
     std::nullopt,
     kIncomeSize,
     15,
     {"income=$0-$40,000"},
     {"age=14-34"},
     4280,
     3002,
     0.7014018691588785,
     1.1982209322575026,
     0.4365910413030832,
     0.4365910413030832 / 0.7014018691588785,
     0.7014018691588785 / 1.1982209322575026,
     1e-15},
};

class FixtureFile : public ::testing::TestWithParam<FixtureRule> {};

// Reads the text twice: first without a size, to pin what the file implies by itself, then with N
// given, so that counts can be worked out from supports and supports from counts.
TEST_P(FixtureFile, ReadsEveryRuleAndTheValuesOfItsRows) {
  const FixtureRule& f = GetParam();
  const std::string text = ReadFixture(std::string("formats/") + f.file);

  const RuleFile plain = Read(text);
  EXPECT_EQ(plain.format, f.format);
  EXPECT_EQ(plain.table.size(), f.rules);
  // The streamed message is evaluated on failure alone, so indexing bad_lines[0] happens when
  // there is an element to index.
  EXPECT_TRUE(plain.bad_lines.empty()) << plain.bad_lines[0].line << plain.bad_lines[0].reason;
  EXPECT_EQ(plain.table.dataset_size, f.stated_size);
  // An arules file states both a count and a support, from which N follows. The other fixtures
  // leave N unknown, and the origin must then be None.
  EXPECT_EQ(plain.table.dataset_size_from, f.stated_size ? SizeFrom::Supports : SizeFrom::None);

  const RuleFile file = Read(text, Sized(f.size));
  const RuleTable& t = file.table;
  // A size passed in the options is recorded as Given even for the arules files, whose own figures
  // imply the same number.
  EXPECT_EQ(t.dataset_size_from, SizeFrom::Given);
  // The row is looked up by its items, so the test does not depend on where the rule stands in the
  // table. The assertion after it must stay ahead of the dereferences of row.
  const auto row = FindRule(t, f.premise, f.consequence);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(t.line[*row], f.line);
  EXPECT_EQ(t.SourceOf(*row), f.format);
  EXPECT_EQ(t.PremiseCount(*row), f.premise_count);
  EXPECT_EQ(t.Count(*row), f.count);
  ExpectNear(t.MeasureOf(*row, Measure::Conf), f.conf, f.tolerance, "conf");
  ExpectNear(t.MeasureOf(*row, Measure::Lift), f.lift, f.tolerance, "lift");
  ExpectNear(t.Support(*row, t.dataset_size), f.support, f.tolerance, "support");
  ExpectNear(t.Coverage(*row, t.dataset_size), f.coverage, f.tolerance, "coverage");
  ExpectNear(t.ConsequenceSupport(*row), f.consequence_support, f.tolerance, "consequence_support");

  // Every row: the counts agree with the supports they came from or that they give.
  for (Row r = 0; r < t.size(); ++r) {
    const auto count = t.Count(r);
    const auto support = t.Support(r, t.dataset_size);
    if (count && support) {
      // The difference is measured in transactions, not as a share of the support:
      // 0.4365910413030832 × 6876 has to land within a millionth of 3002.
      EXPECT_NEAR(*support * static_cast<double>(f.size), static_cast<double>(*count), 1e-6)
          << "line " << t.line[r];
    }
    const auto premise = t.PremiseCount(r);
    const auto conf = t.MeasureOf(r, Measure::Conf);
    // Compares the conf with the quotient of the two counts, as 3002 / 4280 with
    // 0.7014018691588785. The entry with tolerance 1e-10, mlxtend's JSON, is left out by the last
    // condition.
    if (count && premise && conf && f.tolerance < 1e-12) {
      EXPECT_NEAR(static_cast<double>(*count) / static_cast<double>(*premise), *conf, 1e-9)
          << "line " << t.line[r];
    }
    // The formats themselves allow an empty consequence, as some of kEdges show; this pins that
    // the rules in these files have one.
    EXPECT_FALSE(t.Consequence(r).empty()) << "line " << t.line[r];
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, FixtureFile, ::testing::ValuesIn(kFixtureRules), FixtureName);

// The paths are relative to the fixture directory, unlike those in kFixtureRules, to which the
// test adds "formats/". The tests loop over this list inside one test case, so their messages
// carry the file name.
const char* const kFormatFixtures[] = {
    "formats/arules_income_space.txt",
    "formats/arules_mushroom.csv",
    "formats/mlxtend_income.csv",
    "formats/mlxtend_income.json",
    "formats/spmf_income.txt",
    "formats/efficient_apriori_income.txt",
    "formats/spark_income.jsonl",
    "weather_nominal_conf_10.rules",
    "weather_relabelled_whole_output.txt",
    "real_log_shapes.rules",
    "reuters_words_slice300.rules",
    "credit_g_disc3_lift_slice300.rules",
};

// Detection may stop at the first format that fits, which would hide a second one that also fits.
// Each file is therefore forced through every other format, and each of those has to refuse it.
TEST(RuleFormatDetection, NoFixtureFitsAnotherFormat) {
  for (const char* name : kFormatFixtures) {
    const std::string text = ReadFixture(name);
    const auto detected = DetectFormat(text);
    // Ends the test at the first file that is not recognised, since the std::get below would throw
    // on the other alternative.
    ASSERT_TRUE(std::holds_alternative<InputFormat>(detected)) << name;
    const InputFormat own = std::get<InputFormat>(detected);
    for (const InputFormat other : InputFormats()) {
      if (other == own) continue;
      const auto read = ReadRuleFile(text, Forced(other));
      EXPECT_TRUE(std::holds_alternative<UnknownFormat>(read))
          << name << " read as " << InputFormatName(other);
    }
    // Quorvel's JSON of the same rules is Quorvel's JSON, whatever they were before.
    const RuleFile file = Read(text);
    // The writer hands its output to the callback in pieces, so they are appended rather than
    // assigned.
    std::string json;
    WriteRules(file.table, AllRows(file.table), Format::Json,
               [&](std::string_view piece) { json += piece; });
    EXPECT_EQ(std::get<InputFormat>(DetectFormat(json)), InputFormat::Json) << name;
  }
}

// The two blank lines are skipped but still counted, which puts the first line with text at 3. The
// line after it looks like a rule, yet each refusal has to name the first one.
TEST(RuleFormatDetection, TextInNoFormatNamesEachFormatAndTheLineThatFailedIt) {
  const auto read = ReadRuleFile("\n  \nrule,premise\n{a} => {b}\n");
  ASSERT_TRUE(std::holds_alternative<UnknownFormat>(read));
  const UnknownFormat& unknown = std::get<UnknownFormat>(read);
  ASSERT_EQ(unknown.refusals.size(), kInputFormatCount);
  for (const FormatRefusal& refusal : unknown.refusals) {
    EXPECT_EQ(refusal.line, 3) << InputFormatName(refusal.format);
    EXPECT_EQ(refusal.text, "rule,premise");
  }
  const std::string message = unknown.Message();
  // The part up to the first line break is the heading; the lines below it are checked one format
  // at a time.
  EXPECT_EQ(message.substr(0, message.find('\n')), "the log is in none of the rule formats:");
  for (const InputFormat format : InputFormats()) {
    // The search ends at the colon before the reason, so the wording of each reason is left open
    // here.
    EXPECT_NE(
        message.find("\n  " + std::string(InputFormatName(format)) + ": line 3 \"rule,premise\": "),
        std::string::npos)
        << message;
  }

  // A forced format names itself alone.
  const auto forced = ReadRuleFile("a ==> b\n", Forced(InputFormat::Spark));
  ASSERT_TRUE(std::holds_alternative<UnknownFormat>(forced));
  // With a single format the whole message is compared, reason included, and there is no line
  // break at its end.
  EXPECT_EQ(std::get<UnknownFormat>(forced).Message(),
            "the log is not in the spark format:\n  spark: line 1 \"a ==> b\": not a JSON "
            "object with \"antecedent\"");

  // Nothing at all is an empty log of the miner, as it always was.
  const RuleFile empty = Read(" \n\n");
  // No format is named here, so the blank text falls to the miner's format instead of being
  // refused. ANamedFormatTakesABlankTextAsNoRules covers the same kind of text with a format
  // named.
  EXPECT_EQ(empty.format, InputFormat::Miner);
  EXPECT_TRUE(empty.table.empty());
}

/// A text that two formats both read, and the one detection must pick.
struct TwoFormatText {
  const char* name;
  std::string text;
  InputFormat detected;
  InputFormat also;  ///< the other format that reads it when named
};

// Five of the six texts hold the miner's arrow inside an item name, which is enough for the
// miner's reader to take them; the sixth has an item named like a column of mlxtend. Moving the
// miner's format ahead of the others in detection would turn those five into logs.
const TwoFormatText kTwoFormatTexts[] = {
    // An item that holds the miner's arrow: the JSON is Quorvel's, not a log.
    {"json_item_with_arrow",
     "[\n{\"rule\":1,\"line\":2,\"premise\":[\"a ==> b\"],\"consequence\":[\"c\"]}\n]\n",
     InputFormat::Json, InputFormat::Miner},
    // An SPMF name line with the arrow comes before the first rule.
    {"spmf_name_with_arrow", "@ITEM=1=a ==> b\n1 ==> 2 #SUP: 3 #CONF: 0.5\n", InputFormat::Spmf,
     InputFormat::Miner},
    // Quorvel's JSON of an item named like mlxtend's column.
    {"json_item_antecedents",
     "[{\"rule\":1,\"line\":1,\"premise\":[\"antecedents\"],\"consequence\":[\"c\"]}]\n",
     InputFormat::Json, InputFormat::Mlxtend},
    // An arules CSV whose label holds the arrow.
    {"arules_label_with_arrow",
     "\"rules\",\"support\",\"confidence\",\"coverage\",\"lift\",\"count\"\n"
     "\"1\",\"{a ==> b} => {c}\",0.5,0.5,1,1,5\n",
     InputFormat::Arules, InputFormat::Miner},
    // efficient-apriori's rule line whose item holds the arrow.
    {"efficient_apriori_item_with_arrow", "{a ==> b} -> {c} (conf: 0.5, supp: 0.25, lift: 1.0)\n",
     InputFormat::EfficientApriori, InputFormat::Miner},
    // A Spark line whose item holds the arrow.
    {"spark_item_with_arrow",
     "{\"antecedent\":[\"a ==> b\"],\"consequent\":[\"c\"],\"confidence\":0.5,\"lift\":1.0,"
     "\"support\":0.25}\n",
     InputFormat::Spark, InputFormat::Miner},
};

TEST(RuleFormatDetection, TextsThatTwoFormatsReadGoToTheFormatOfTheirFirstLine) {
  for (const TwoFormatText& text : kTwoFormatTexts) {
    SCOPED_TRACE(text.name);
    const auto detected = DetectFormat(text.text);
    ASSERT_TRUE(std::holds_alternative<InputFormat>(detected));
    // Comparing the names instead of the enum values lets a failure print the formats in words.
    EXPECT_EQ(InputFormatName(std::get<InputFormat>(detected)), InputFormatName(text.detected));
    // Both formats take it when named, so the case pins the order of detection.
    EXPECT_EQ(Read(text.text).table.size(), 1u);
    // Requires that the other format accepts the text as a file, not that it finds a rule in it.
    EXPECT_TRUE(std::holds_alternative<RuleFile>(ReadRuleFile(text.text, Forced(text.also))))
        << InputFormatName(text.also);
  }
}

// Holds the list of refusals to one entry per format, in the order InputFormats() gives, so a
// reordering of either shows up here.
TEST(RuleFormatDetection, RefusalsComeInTheOrderOfTheFormats) {
  const auto detected = DetectFormat("no rule here\n");
  ASSERT_TRUE(std::holds_alternative<UnknownFormat>(detected));
  std::vector<InputFormat> order;
  for (const FormatRefusal& refusal : std::get<UnknownFormat>(detected).refusals)
    order.push_back(refusal.format);
  EXPECT_EQ(order, std::vector<InputFormat>(InputFormats().begin(), InputFormats().end()));
}

// Spaces and a tab count as blank too. Without this rule an empty result saved by a tool would be
// refused by the very format it was written in.
TEST(RuleFormatDetection, ANamedFormatTakesABlankTextAsNoRules) {
  for (const InputFormat format : InputFormats()) {
    const auto read = ReadRuleFile(" \n\t\n", Forced(format));
    ASSERT_TRUE(std::holds_alternative<RuleFile>(read)) << InputFormatName(format);
    EXPECT_TRUE(std::get<RuleFile>(read).table.empty()) << InputFormatName(format);
  }
}

// Mlxtend tables come as JSON or as CSV, and the refusal speaks of the one the text resembles. A
// text that starts with a bracket, even after blanks as in the second case, is judged as JSON;
// "a,b" is judged as a CSV header.
TEST(RuleFormatDetection, NamedMlxtendRefusesInTheEncodingTheTextLooksLike) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"[1, 2]\n", "not an array of objects with \"antecedents\""},
      {"  [{\"a\": 1}]\n", "not an array of objects with \"antecedents\""},
      {"a,b\n1,2\n", "not a header with \"antecedents\" and \"consequents\" columns"},
  };
  for (const auto& c : cases) {
    const auto read = ReadRuleFile(c.text, Forced(InputFormat::Mlxtend));
    ASSERT_TRUE(std::holds_alternative<UnknownFormat>(read)) << c.text;
    const UnknownFormat& unknown = std::get<UnknownFormat>(read);
    // Has to stop the test if it fails, because the next line indexes the first refusal.
    ASSERT_EQ(unknown.refusals.size(), 1u);
    EXPECT_EQ(unknown.refusals[0].reason, c.reason) << c.text;
  }
}

// --- hand-made lines --------------------------------------------------------------------------

struct Edge {
  // Used unchanged as the name of the test, so it may hold letters, digits and underscores alone
  // and must differ from the other names.
  const char* name;
  // Must hold exactly one readable rule and no broken line, since the test requires a table of
  // size one and an empty bad_lines.
  std::string text;
  InputFormat format;
  std::optional<std::int64_t> size;  ///< --dataset-size
  Names premise, consequence;        ///< of the rule read (its first)
  // Worked out where the text does not state them. SPMF: count / conf = 3 / 0.75 = 4 for the
  // premise, with no N needed. Arules: N = 5 / 0.25 = 20, so a coverage of 0.5 gives 10. Spark
  // with N = 8: 0.25 × 8 = 2 and 0.25 / 0.5 × 8 = 4. A support of 0.25 with N = 3 gives 0.75,
  // which is not whole, so both counts are absent.
  std::optional<std::int64_t> premise_count, count;
  // Compared with ==, without a tolerance, so the expected figures are ones that the reader
  // reaches exactly. INFINITY equals itself and can be listed; a NaN could not.
  std::optional<double> conf, lift, support, coverage, conv;
};

// Pins where item names end and how figures are spelled. In an arules label the comma of
// "$0-$40,000" stays in its item while the one before "sex=male" splits, but when no item holds an
// equals sign, as in "whole milk,bread", the comma splits. Decimal commas are read next to
// semicolon separators and in SPMF fields. NA and null make a value absent, whereas inf is kept as
// infinity. Several texts end their lines in CRLF, which must not leak into the last field.
const Edge kEdges[] = {
    {"spmf_plain",
     "2 4 ==> 1 #SUP: 3 #CONF: 0.75 #LIFT: 1.125\n",
     InputFormat::Spmf,
     std::nullopt,
     {"2", "4"},
     {"1"},
     4,
     3,
     0.75,
     1.125,
     std::nullopt,
     std::nullopt,
     std::nullopt},
    {"spmf_item_map_utf8_other_fields_crlf",
     "@CONVERTED_FROM_TEXT\r\n@ITEM=1=Aussicht=雨\r\n@ITEM=2=bread and cake=t\r\n"
     "2 ==> 1 #SUP: 6 #CONF: 0.5 #KULC: 0.4\r\n",
     InputFormat::Spmf,
     12,
     {"bread and cake=t"},
     {"Aussicht=雨"},
     12,
     6,
     0.5,
     std::nullopt,
     0.5,
     1,
     std::nullopt},
    {"spmf_comma_decimals",
     "1 ==> 2 #SUP: 2 #CONF: 0,25 #LIFT: 1,5\n",
     InputFormat::Spmf,
     std::nullopt,
     {"1"},
     {"2"},
     8,
     2,
     0.25,
     1.5,
     std::nullopt,
     std::nullopt,
     std::nullopt},
    {"spmf_empty_consequent",
     "1 ==> #SUP: 2 #CONF: 1\n",
     InputFormat::Spmf,
     std::nullopt,
     {"1"},
     {},
     2,
     2,
     1,
     std::nullopt,
     std::nullopt,
     std::nullopt,
     std::nullopt},
    {"arules_comma_labels",
     "\"rules\",\"support\",\"confidence\",\"coverage\",\"lift\",\"count\"\n"
     "\"1\",\"{income=$0-$40,000,sex=male} => {age=14-34}\",0.25,0.5,0.5,2,5\n",
     InputFormat::Arules,
     std::nullopt,
     {"income=$0-$40,000", "sex=male"},
     {"age=14-34"},
     10,
     5,
     0.5,
     2,
     0.25,
     0.5,
     std::nullopt},
    {"arules_no_equals_every_comma_splits",
     "\"rules\",\"support\",\"confidence\",\"coverage\",\"lift\",\"count\"\n"
     "\"1\",\"{whole milk,bread} => {}\",0.25,0.5,0.5,2,5\n",
     InputFormat::Arules,
     std::nullopt,
     {"whole milk", "bread"},
     {},
     10,
     5,
     0.5,
     2,
     0.25,
     0.5,
     std::nullopt},
    {"arules_semicolon_comma_decimals_quotes",
     "\"rules\";\"support\";\"confidence\";\"coverage\";\"lift\";\"count\"\n"
     "\"1\";\"{say=\"\"hi\"\"} => {b=1}\";0,25;0,5;0,5;2;5\n",
     InputFormat::Arules,
     std::nullopt,
     {"say=\"hi\""},
     {"b=1"},
     10,
     5,
     0.5,
     2,
     0.25,
     0.5,
     std::nullopt},
    {"arules_tab_unquoted_na_lift",
     "rules\tsupport\tconfidence\tcoverage\tlift\tcount\n"
     "7\t{} => {a=1}\t0.5\t0.5\t1\tNA\t10\n",
     InputFormat::Arules,
     std::nullopt,
     {},
     {"a=1"},
     20,
     10,
     0.5,
     std::nullopt,
     0.5,
     1,
     std::nullopt},
    {"arules_blank_separator_crlf",
     "\"rules\" \"support\" \"confidence\" \"coverage\" \"lift\" \"count\"\r\n"
     "\"3\" \"{whole milk=1} => {other vegetables=1}\" 0.25 0.5 0.5 2 5\r\n",
     InputFormat::Arules,
     std::nullopt,
     {"whole milk=1"},
     {"other vegetables=1"},
     10,
     5,
     0.5,
     2,
     0.25,
     0.5,
     std::nullopt},
    {"mlxtend_csv_quotes_inf_utf8",
     ",antecedents,consequents,antecedent support,consequent support,support,confidence,lift,"
     "leverage,conviction\n"
     "0,\"frozenset({\"\"it's=1\"\", 'Aussicht=雨', 'a\\\\b'})\",frozenset({'x\\xe9=1'}),0.25,"
     "0.25,0.25,1.0,4.0,0.1875,inf\n",
     InputFormat::Mlxtend,
     8,
     {"it's=1", "Aussicht=雨", "a\\b"},
     {"xé=1"},
     2,
     2,
     1,
     4,
     0.25,
     0.25,
     INFINITY},
    {"mlxtend_csv_semicolon_comma_decimals",
     ";antecedents;consequents;antecedent support;consequent support;support;confidence;lift\n"
     "0;frozenset({'a=1'});frozenset({'b=1'});0,5;0,5;0,25;0,5;1,0\n",
     InputFormat::Mlxtend,
     100,
     {"a=1"},
     {"b=1"},
     50,
     25,
     0.5,
     1,
     0.25,
     0.5,
     std::nullopt},
    {"mlxtend_json_null_conviction_escapes",
     "[{\"antecedents\":[\"Aussicht=\\u96e8\",\"q=\\\"x\\\"\"],\"consequents\":[\"b\"],"
     "\"antecedent support\":0.25,\"consequent support\":0.25,\"support\":0.25,"
     "\"confidence\":1.0,\"lift\":4.0,\"conviction\":null}]",
     InputFormat::Mlxtend,
     std::nullopt,
     {"Aussicht=雨", "q=\"x\""},
     {"b"},
     std::nullopt,
     std::nullopt,
     1,
     4,
     0.25,
     0.25,
     std::nullopt},
    {"spark_null_lift_crlf",
     "{\"antecedent\":[\"a\"],\"consequent\":[\"b\"],\"confidence\":0.5,\"lift\":null,"
     "\"support\":0.25}\r\n",
     InputFormat::Spark,
     8,
     {"a"},
     {"b"},
     4,
     2,
     0.5,
     std::nullopt,
     0.25,
     0.5,
     std::nullopt},
    {"spark_without_support",
     "{\"antecedent\":[\"a\"],\"consequent\":[\"b\"],\"confidence\":0.5}\n",
     InputFormat::Spark,
     8,
     {"a"},
     {"b"},
     std::nullopt,
     std::nullopt,
     0.5,
     std::nullopt,
     std::nullopt,
     std::nullopt,
     std::nullopt},
    {"efficient_apriori_inf_and_labels_with_comma",
     "{income=$0-$40,000, sex=male} -> {age=14-34} (conf: 1.000, supp: 0.250, lift: 2.000, "
     "conv: inf)\n",
     InputFormat::EfficientApriori,
     4,
     {"income=$0-$40,000", "sex=male"},
     {"age=14-34"},
     1,
     1,
     1,
     2,
     0.25,
     0.25,
     INFINITY},
    {"efficient_apriori_empty_consequent",
     "{a} -> {} (conf: 0.500, supp: 0.250, lift: 1.000, conv: 1.000)\n",
     InputFormat::EfficientApriori,
     3,
     {"a"},
     {},
     std::nullopt,
     std::nullopt,
     0.5,
     1,
     0.25,
     std::nullopt,
     1},
    {"json_nulls",
     "[\n{\"rule\":4,\"line\":9,\"premise\":[],\"consequence\":[\"b\"],\"premise_count\":null,"
     "\"count\":null,\"conf\":null,\"lift\":null,\"lev\":null,\"lev_count\":null,\"conv\":null,"
     "\"ranked_by\":null,\"support\":0.5,\"coverage\":null,\"consequence_support\":null,"
     "\"source\":\"spark\",\"dataset_size\":10}\n]\n",
     InputFormat::Json,
     std::nullopt,
     {},
     {"b"},
     std::nullopt,
     5,
     std::nullopt,
     std::nullopt,
     0.5,
     std::nullopt,
     std::nullopt},
};

class EdgeLine : public ::testing::TestWithParam<Edge> {};

TEST_P(EdgeLine, BecomesItsRecord) {
  const Edge& e = GetParam();
  // No format is forced, so each text also has to be detected as the format listed for it.
  const RuleFile file = Read(e.text, Sized(e.size));
  EXPECT_EQ(file.format, e.format);
  ASSERT_TRUE(file.bad_lines.empty()) << file.bad_lines[0].reason;
  const RuleTable& t = file.table;
  // Guards the accesses to row 0 below, which need the rule to exist.
  ASSERT_EQ(t.size(), 1u);
  // Compared in the order of the text, unlike FindRule, so a reader that reorders or drops items
  // is caught.
  EXPECT_EQ(NamesOf(t, t.Premise(0)), e.premise);
  EXPECT_EQ(NamesOf(t, t.Consequence(0)), e.consequence);
  EXPECT_EQ(t.PremiseCount(0), e.premise_count);
  EXPECT_EQ(t.Count(0), e.count);
  EXPECT_EQ(t.MeasureOf(0, Measure::Conf), e.conf);
  EXPECT_EQ(t.MeasureOf(0, Measure::Lift), e.lift);
  EXPECT_EQ(t.Support(0, t.dataset_size), e.support);
  EXPECT_EQ(t.Coverage(0, t.dataset_size), e.coverage);
  EXPECT_EQ(t.MeasureOf(0, Measure::Conv), e.conv);
}

INSTANTIATE_TEST_SUITE_P(Formats, EdgeLine, ::testing::ValuesIn(kEdges),
                         [](const ::testing::TestParamInfo<Edge>& info) {
                           // Passes the name through as it stands, without the replacing of
                           // characters that FixtureName does.
                           return std::string(info.param.name);
                         });

TEST(RuleFormatRows, BrokenRowsAreReportedWithTheirLinesAndTheRestIsRead) {
  struct Case {
    std::string text;
    // Line numbers counted from 1, in the order in which the reader reports them.
    std::vector<std::int64_t> bad_lines;
    std::size_t rules;
  };
  const Case cases[] = {
      {"1 ==> 2 #SUP: 3 #CONF: 1\n1 2 #SUP: 3\n3 ==> 4 #SUP: x #CONF: 1\n2 ==> 1 #SUP: 1\n",
       {2, 3},
       2},
      {"\"rules\",\"support\"\n\"1\",\"{a} => {b}\",0.5\n\"2\",\"{a}\",0.5\n\"3\",\"{a} => "
       "{b}\n\"4\",\"{c} => {d}\",x\n\"5\",\"{c} => {d}\",0.1\n",
       {3, 4, 5},
       2},
      {",antecedents,consequents\n0,frozenset({'a'}),frozenset({'b'})\n1,frozenset({'a'),x\n"
       "2,frozenset({'a'})\n",
       {3, 4},
       1},
      {"{\"antecedent\":[\"a\"],\"consequent\":[\"b\"]}\n{\"antecedent\":[\"a\"],\n"
       "{\"antecedent\":\"a\",\"consequent\":[\"b\"]}\n{\"antecedent\":[],\"consequent\":[]} x\n",
       {2, 3, 4},
       1},
      {"{a} -> {b} (conf: 0.5)\n{a} -> {b} (conf: x)\n{a} -> {b}\n", {2, 3}, 1},
      {"[\n{\"rule\":1,\"premise\":[\"a\"],\"consequence\":[\"b\"]},\n{\"rule\":2,\n"
       "{\"rule\":3,\"premise\":[\"a\"]}\n]\n",
       {3, 4},
       1},
  };
  for (const Case& c : cases) {
    const RuleFile file = Read(c.text);
    std::vector<std::int64_t> lines;
    for (const BadLine& bad : file.bad_lines) lines.push_back(bad.line);
    // Comparing the whole list catches a good line reported as bad as well as a bad one passed
    // over.
    EXPECT_EQ(lines, c.bad_lines) << c.text;
    EXPECT_EQ(file.table.size(), c.rules) << c.text;
  }
}

// Rounding to the nearest whole number would invent counts: 2.4 would become 2, a number the file
// never implied. A product further than the tolerance from a whole number therefore leaves the
// count absent.
TEST(RuleFormatCounts, AreDerivedOnlyFromSupportsThatGiveWholeCounts) {
  // support × N: 0.25 × 8 = 2; 0.3 × 8 = 2.4 and 0.3750002 × 8 = 3.0000016 stay absent.
  const std::string text =
      "{\"antecedent\":[\"a\"],\"consequent\":[\"b\"],\"confidence\":0.5,\"support\":0.25}\n"
      "{\"antecedent\":[\"a\"],\"consequent\":[\"c\"],\"confidence\":0.5,\"support\":0.3}\n"
      "{\"antecedent\":[\"a\"],\"consequent\":[\"d\"],\"confidence\":0.625,\"support\":"
      "0.3750002}\n";
  const RuleFile file = Read(text, Sized(8));
  const RuleTable& t = file.table;
  EXPECT_EQ(t.Count(0), 2);
  // The premise count comes from support / confidence: 0.25 / 0.5 × 8 = 4.
  EXPECT_EQ(t.PremiseCount(0), 4);
  EXPECT_EQ(t.Count(1), std::nullopt);
  EXPECT_EQ(t.PremiseCount(1), std::nullopt);  // 0.3 / 0.5 × 8 = 4.8
  EXPECT_EQ(t.Count(2), std::nullopt);         // more than 1e-6 off
  // Without N nothing is derived, and the stated support stays what the file says.
  const RuleFile plain = Read(text);
  EXPECT_EQ(plain.table.Count(0), std::nullopt);
  EXPECT_EQ(plain.table.Support(1, plain.table.dataset_size), 0.3);
}

// --- figures that cannot be true ---------------------------------------------------------------

struct ImpossibleRow {
  const char* name;
  std::string text;  ///< a good rule, the impossible one on line `line`, another good rule
  std::int64_t line;
  // Compared in full, figures included. They appear as parsed and not as spelled in the text: a
  // support written -0.250 is reported as -0.25.
  std::string reason;
};

// The headers must stay above kImpossibleRows. They are built at run time, in the order of their
// definitions in the file, and the array concatenates them while it is being built itself.
const std::string kArulesHeader =
    "\"rules\",\"support\",\"confidence\",\"coverage\",\"lift\",\"count\"\n";
const std::string kMlxtendHeader =
    ",antecedents,consequents,antecedent support,consequent support,support,confidence,lift,"
    "leverage,conviction\n";
// The figures are the seven columns after the items, in the order of kMlxtendHeader. Index and
// items are the same in each row, so the two good rows of a text are duplicates, and the test
// expects both to be kept.
std::string MlxtendRow(const std::string& figures) {
  return "0,frozenset({'a'}),frozenset({'b'})," + figures + "\n";
}
// The figures are pasted in as JSON members, so they need their quoted keys and no comma at the
// end.
std::string SparkRow(const std::string& figures) {
  return "{\"antecedent\":[\"a\"],\"consequent\":[\"b\"]," + figures + "}\n";
}

// Each middle rule breaks one relation and keeps the others plausible, so that the expected reason
// is the one reported. The arules rows imply N = 20 / 0.2 = 100; the row with support 0.52 has a
// count of 52 to agree with that and fails on its coverage of 0.4. Lift is conf divided by a
// consequence support of at most 1, so it cannot lie below conf. Leverage stays within a quarter
// either way, since the largest value of x - x² is 0.25, at x = 0.5.
const ImpossibleRow kImpossibleRows[] = {
    {"arules_negative_count",
     kArulesHeader + "\"1\",\"{a} => {b}\",0.2,0.5,0.4,1.1,20\n" +
         "\"2\",\"{a} => {c}\",0.2,0.5,0.4,1.1,-5\n" + "\"3\",\"{c} => {b}\",0.2,0.5,0.4,1.1,20\n",
     3, "the count -5 is below 0"},
    {"arules_negative_coverage",
     kArulesHeader + "\"1\",\"{a} => {b}\",0.2,0.5,0.4,1.1,20\n" +
         "\"2\",\"{a} => {c}\",0.2,0.5,-1,1.1,20\n" + "\"3\",\"{c} => {b}\",0.2,0.5,0.4,1.1,20\n",
     3, "coverage -1 is below 0"},
    {"arules_support_above_coverage",
     kArulesHeader + "\"1\",\"{a} => {b}\",0.2,0.5,0.4,1.1,20\n" +
         "\"2\",\"{a} => {c}\",0.52,0.5,0.4,1.1,52\n" + "\"3\",\"{c} => {b}\",0.2,0.5,0.4,1.1,20\n",
     3, "support 0.52 is above the coverage 0.4"},
    {"arules_support_not_count_over_n",
     kArulesHeader + "\"1\",\"{a} => {b}\",0.2,0.5,0.4,1.1,20\n" +
         "\"2\",\"{a} => {c}\",0.3,0.5,0.4,1.1,20\n" + "\"3\",\"{c} => {b}\",0.2,0.5,0.4,1.1,20\n",
     3, "support 0.3 does not match count / N = 20 / 100"},
    {"arules_conf_not_support_over_coverage",
     kArulesHeader + "\"1\",\"{a} => {b}\",0.2,0.5,0.4,1.1,20\n" +
         "\"2\",\"{a} => {c}\",0.2,0.9,0.4,1.1,20\n" + "\"3\",\"{c} => {b}\",0.2,0.5,0.4,1.1,20\n",
     3, "confidence 0.9 does not match support / coverage = 0.2 / 0.4"},
    // A whole confidence in a file printed to 15 digits is exact: its lift cannot lie below it.
    {"arules_whole_conf_above_lift",
     kArulesHeader +
         "\"1\",\"{a} => {b}\",0.0738552437223043,0.507614213197969,0.145494830132939,1.08,600\n" +
         "\"2\",\"{a} => {c}\",0.0738552437223043,1,0.0738552437223043,0.982053603589619,600\n" +
         "\"3\",\"{c} => {b}\",0.0738552437223043,0.507614213197969,0.145494830132939,1.08,600\n",
     3, "lift 0.982053603589619 is below the confidence 1"},
    {"spark_confidence_above_1",
     SparkRow("\"confidence\":0.5,\"lift\":1.2,\"support\":0.2") +
         SparkRow("\"confidence\":2.5,\"lift\":1.2,\"support\":0.2") +
         SparkRow("\"confidence\":0.5,\"lift\":1.2,\"support\":0.2"),
     2, "confidence 2.5 is above 1"},
    {"spark_negative_lift",
     SparkRow("\"confidence\":0.5,\"lift\":1.2,\"support\":0.2") +
         SparkRow("\"confidence\":0.5,\"lift\":-3,\"support\":0.2") +
         SparkRow("\"confidence\":0.5,\"lift\":1.2,\"support\":0.2"),
     2, "lift -3 is below 0"},
    {"spark_support_above_1",
     SparkRow("\"confidence\":0.5,\"lift\":1.2,\"support\":0.2") +
         SparkRow("\"confidence\":0.5,\"lift\":1.2,\"support\":7") +
         SparkRow("\"confidence\":0.5,\"lift\":1.2,\"support\":0.2"),
     2, "support 7 is above 1"},
    {"miner_count_above_premise_count",
     " 1. a=1 4 ==> b=1 4    conf:(1)\n 2. a=1 3 ==> c=1 5    conf:(1)\n"
     " 3. c=1 4 ==> b=1 2    conf:(0.5)\n",
     2, "the count 5 is above the premise count 3"},
    {"miner_conf_not_count_over_premise_count",
     " 1. a=1 4 ==> b=1 4    conf:(1)\n 2. a=1 4 ==> c=1 2    conf:(0.9)\n"
     " 3. c=1 4 ==> b=1 2    conf:(0.5)\n",
     2, "confidence 0.9 does not match count / premise count = 2 / 4"},
    {"spmf_confidence_above_1",
     "1 ==> 2 #SUP: 3 #CONF: 0.5\n1 ==> 3 #SUP: 3 #CONF: 1.5\n2 ==> 3 #SUP: 3 #CONF: 0.75\n", 2,
     "confidence 1.5 is above 1"},
    {"efficient_apriori_negative_support",
     "{a} -> {b} (conf: 0.500, supp: 0.250, lift: 1.000, conv: 1.000)\n"
     "{a} -> {c} (conf: 0.500, supp: -0.250, lift: 1.000, conv: 1.000)\n"
     "{c} -> {b} (conf: 0.500, supp: 0.250, lift: 1.000, conv: 1.000)\n",
     2, "support -0.25 is below 0"},
    {"efficient_apriori_lift_below_conf",
     "{a} -> {b} (conf: 0.500, supp: 0.250, lift: 1.000, conv: 1.000)\n"
     "{a} -> {c} (conf: 0.751, supp: 0.440, lift: 0.255, conv: 1.000)\n"
     "{c} -> {b} (conf: 0.500, supp: 0.250, lift: 1.000, conv: 1.000)\n",
     2, "lift 0.255 is below the confidence 0.751"},
    {"mlxtend_leverage_outside",
     kMlxtendHeader + MlxtendRow("0.4,0.5,0.2,0.5,1,0,1") + MlxtendRow("0.4,0.5,0.2,0.5,1,0.3,1") +
         MlxtendRow("0.4,0.5,0.2,0.5,1,0,1"),
     3, "leverage 0.3 is outside -0.25 to 0.25"},
    {"mlxtend_negative_conviction",
     kMlxtendHeader + MlxtendRow("0.4,0.5,0.2,0.5,1,0,1") + MlxtendRow("0.4,0.5,0.2,0.5,1,0,-1") +
         MlxtendRow("0.4,0.5,0.2,0.5,1,0,1"),
     3, "conviction -1 is below 0"},
    {"mlxtend_lift_not_conf_over_consequent_support",
     kMlxtendHeader + MlxtendRow("0.4,0.5,0.2,0.5,1,0,1") + MlxtendRow("0.4,0.5,0.2,0.5,1.5,0,1") +
         MlxtendRow("0.4,0.5,0.2,0.5,1,0,1"),
     3, "lift 1.5 does not match confidence / consequence support = 0.5 / 0.5"},
    // Named by its line in the JSON, not by the line of the file it came from (40).
    {"json_count_above_premise_count",
     "[\n{\"rule\":1,\"line\":2,\"premise\":[\"a\"],\"consequence\":[\"b\"],\"premise_count\":4,"
     "\"count\":2},\n{\"rule\":2,\"line\":40,\"premise\":[\"a\"],\"consequence\":[\"c\"],"
     "\"premise_count\":3,\"count\":5},\n{\"rule\":3,\"line\":4,\"premise\":[\"c\"],"
     "\"consequence\":[\"b\"],\"premise_count\":4,\"count\":2}\n]\n",
     3, "the count 5 is above the premise count 3"},
};

TEST(ImpossibleFigures, LeaveTheirRuleOutNamedByLineAndTheRestIsRead) {
  for (const ImpossibleRow& row : kImpossibleRows) {
    SCOPED_TRACE(row.name);
    const RuleFile file = Read(row.text);
    EXPECT_EQ(file.table.size(), 2u);
    // Exactly one bad line means that the impossible rule does not drag its neighbours down; the
    // assertion also guards the indexing below.
    ASSERT_EQ(file.bad_lines.size(), 1u);
    EXPECT_EQ(file.bad_lines[0].line, row.line);
    EXPECT_EQ(file.bad_lines[0].reason, row.reason);
    // Runs the checks again over the finished table, to show that the rules that were kept pass
    // them too, not just that one was dropped.
    const FigureChecks checks(file.table);
    for (Row r = 0; r < file.table.size(); ++r) {
      EXPECT_NE(file.table.line[r], row.line);
      EXPECT_EQ(checks.Impossible(r, file.table.dataset_size), std::nullopt);
    }
  }
}

// Bad lines as such are allowed, since some fixtures may hold lines that are no rules. What must
// not occur is a reason about figures, recognised by the phrases used in kImpossibleRows; if those
// are reworded, the searches here have to follow or they will find nothing.
TEST(ImpossibleFigures, NoRealFileLosesARule) {
  for (const char* name : kFormatFixtures) {
    const RuleFile file = Read(ReadFixture(name));
    for (const BadLine& bad : file.bad_lines) {
      EXPECT_EQ(bad.reason.find(" is above "), std::string::npos) << name << ": " << bad.reason;
      EXPECT_EQ(bad.reason.find(" is below "), std::string::npos) << name << ": " << bad.reason;
      EXPECT_EQ(bad.reason.find(" does not match "), std::string::npos)
          << name << ": " << bad.reason;
    }
  }
}

// --- Quorvel's JSON and CSV -------------------------------------------------------------------

std::string Written(const RuleTable& table, Format format) {
  // Gathers the pieces into one string, so that two exports can be compared byte for byte.
  std::string text;
  WriteRules(table, AllRows(table), format, [&](std::string_view piece) { text += piece; });
  return text;
}

// Compares export with export, not with the fixture's own text: the table is written, read and
// written again. A field that the JSON dropped or rounded, and that the writer puts out, would
// make the second text differ.
TEST(RuleFormatExport, JsonReadsBackToTheSameBytes) {
  for (const char* name : kFormatFixtures) {
    const std::string text = ReadFixture(name);
    // Each file is tried without a size and with 6876, even those mined from other data. The
    // mushroom file, mined from 8124 transactions, may then hold counts above the size, which the
    // skip below deals with.
    for (const std::optional<std::int64_t> size : {std::optional<std::int64_t>{}, {kIncomeSize}}) {
      const RuleFile read = Read(text, Sized(size));
      // A size below a rule's count gives coverages above 1, which no file can state.
      if (size && FindCountAboveSize(read.table, *size)) continue;
      const std::string first = Written(read.table, Format::Json);
      // No size is passed for the second reading, so N has to come back from the JSON itself.
      const RuleFile again = Read(first, Forced(InputFormat::Json));
      EXPECT_TRUE(again.bad_lines.empty()) << name;
      EXPECT_EQ(Written(again.table, Format::Json), first) << name;
      EXPECT_EQ(Written(Read(first).table, Format::Json), first) << name;  // detected too
    }
  }
}

// A coverage beyond the double range counts as absent, as it does once the JSON export is read
// back: both readings take the premise count from the support and conf (4548 / 0.9578... = 4748).
TEST(RuleFormatExport, OverflowingCoverageLeavesItsRuleOut) {
  // The exponent lies far beyond the largest double, about 1.8e308, so the coverage cannot be held
  // as a finite number.
  const std::string text =
      "\"rules\",\"suppor_t\",\"confidence\",\"coverage\",\"lift\",\"count\"\n"
      "\"1\",\"{a=1} => {b=2}\",0.5,0.95787700084246,0.5e30868,0.98,4548\n";
  const RuleFile file = Read(text, Sized(1));
  EXPECT_TRUE(file.table.empty());
  ASSERT_EQ(file.bad_lines.size(), 1u);
  EXPECT_EQ(file.bad_lines[0].line, 2);
  EXPECT_EQ(file.bad_lines[0].reason, "coverage inf is above 1");
}

TEST(RuleFormatExport, JsonOfMixedSourcesKeepsEachRulesSource) {
  const std::string text =
      "[\n{\"rule\":1,\"premise\":[\"a\"],\"consequence\":[\"b\"],\"source\":\"arules\"},\n"
      "{\"rule\":2,\"premise\":[\"a\"],\"consequence\":[\"c\"],\"source\":\"spmf\"}\n]\n";
  const RuleTable table = Read(text).table;
  // The two rules come from different tools within one file, so a single source for the whole
  // table would get one of them wrong.
  EXPECT_EQ(table.SourceOf(0), InputFormat::Arules);
  EXPECT_EQ(table.SourceOf(1), InputFormat::Spmf);
  const std::string written = Written(table, Format::Json);
  EXPECT_EQ(Written(Read(written).table, Format::Json), written);
}

TEST(RuleFormatExport, CsvCarriesTheCountsAndTheDatasetSize) {
  const RuleFile file = Read(ReadFixture("formats/mlxtend_income.csv"), Sized(kIncomeSize));
  const std::string csv = Written(file.table, Format::Csv);
  const std::string header = csv.substr(0, csv.find("\r\n"));
  // Looks at the end of the header alone, so the columns in front of these are not pinned here.
  EXPECT_TRUE(
      header.ends_with(",premise_count,count,conf,lift,lev,lev_count,conv,ranked_by,"
                       "support,coverage,consequence_support,source,dataset_size"))
      << header;
  // The row starts two characters past the header, after its CRLF, and its length is the position
  // of the next CRLF minus that start.
  const std::string first =
      csv.substr(header.size() + 2, csv.find("\r\n", header.size() + 2) - header.size() - 2);
  // The mlxtend file states supports and no counts, so these two are worked out with the given N:
  // 0.4365910413030832 × 6876 = 3002 and 0.622454915648633 × 6876 = 4280.
  EXPECT_NE(first.find(",4280,3002,"), std::string::npos) << first;
  EXPECT_TRUE(first.ends_with(",mlxtend,6876")) << first;
}

}  // namespace
}  // namespace quorvel::rules
