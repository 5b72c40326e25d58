// Rules written as other tools write their rule files: every file of data/formats/ and two
// miner logs written in every tool's format and read back with ReadRuleFile; the real files
// written again from their own rules; names that need the tools' quoting; the texts of R,
// Python and Java numbers.

#include "tool_writers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "rule_formats.h"
#include "rule_measures.h"
#include "rule_table.h"
#include "test_support.h"
#include "tool_texts.h"

namespace quorvel::rules {
namespace {

using test_support::ReadFixture;

RuleFile Read(std::string_view text, const ReadOptions& options = {}) {
  auto read = ReadRuleFile(text, options);
  if (const auto* unknown = std::get_if<UnknownFormat>(&read)) {
    ADD_FAILURE() << unknown->Message();
    return {};
  }
  return std::move(std::get<RuleFile>(read));
}

RuleFile ReadWithSize(std::string_view text, std::optional<std::int64_t> dataset_size) {
  ReadOptions options;
  options.dataset_size = dataset_size;
  return Read(text, options);
}

/// The rules of table in format, as `quorvel-cli rules --format NAME` writes them: with the
/// measures of the counts and the dataset size they know.
std::string Written(const RuleTable& table, ToolFormat format) {
  const RuleMeasures measures(table, Adjust::Bh);
  const RuleColumns columns{measures.dataset_size(), &measures, {}};
  std::string text;
  WriteToolFile(
      table, AllRows(table), format, [&](std::string_view piece) { text += piece; }, columns);
  return text;
}

std::vector<std::string> Names(const RuleTable& table, std::span<const ItemId> items) {
  std::vector<std::string> names;
  for (const ItemId item : items) names.emplace_back(table.ItemName(item));
  return names;
}

// --- what Quorvel knows of a rule, and what a tool's file carries of it ------------------------

enum class Quantity { Rule, Count, PremiseCount, Support, Coverage, Conf, Lift, Lev, Conv };
constexpr Quantity kQuantities[] = {Quantity::Rule,    Quantity::Count,    Quantity::PremiseCount,
                                    Quantity::Support, Quantity::Coverage, Quantity::Conf,
                                    Quantity::Lift,    Quantity::Lev,      Quantity::Conv};
const char* NameOf(Quantity q) {
  static const char* const names[] = {"rule", "count", "premise_count", "support", "coverage",
                                      "conf", "lift",  "lev",           "conv"};
  return names[static_cast<int>(q)];
}

/// A rule's quantity as Quorvel states it: the counts, the supports under N, and with measures
/// conf, lift, lev and conv of the counts where they allow, else as the file states them.
std::optional<double> ValueOf(const RuleTable& table, const RuleMeasures* measures,
                              std::optional<std::int64_t> dataset_size, Row row, Quantity q) {
  const auto measure = [&](Measure m) -> std::optional<double> {
    if (!measures) return table.MeasureOf(row, m);
    const double value = measures->Value(row, static_cast<CountMeasure>(m));
    if (std::isnan(value)) return std::nullopt;
    return value;
  };
  const auto count = [](std::optional<std::int64_t> c) -> std::optional<double> {
    if (!c) return std::nullopt;
    return static_cast<double>(*c);
  };
  switch (q) {
    case Quantity::Rule:
      return static_cast<double>(table.rule_number[row]);
    case Quantity::Count:
      return count(table.Count(row));
    case Quantity::PremiseCount:
      return count(table.PremiseCount(row));
    case Quantity::Support:
      return table.Support(row, dataset_size);
    case Quantity::Coverage:
      return table.Coverage(row, dataset_size);
    case Quantity::Conf:
      return measure(Measure::Conf);
    case Quantity::Lift:
      return measure(Measure::Lift);
    case Quantity::Lev:
      return measure(Measure::Lev);
    case Quantity::Conv:
      return measure(Measure::Conv);
  }
  return std::nullopt;
}

/// Whether a file of format carries q: always, only when N is known (the counts that its
/// supports give), or not at all.
enum class Carried { No, Yes, WithN };

struct FormatCase {
  ToolFormat format;
  std::map<Quantity, Carried> carries;  ///< not listed: No
  double relative;                      ///< the precision of its numbers
  double absolute;
};

const std::vector<FormatCase>& FormatCases() {
  using enum Quantity;
  constexpr Carried Y = Carried::Yes, N = Carried::WithN;
  static const std::vector<FormatCase> cases{
      // 15 significant digits; the row names are the rule numbers.
      {ToolFormat::Arules,
       {{Rule, Y},
        {Count, Y},
        {PremiseCount, N},
        {Support, Y},
        {Coverage, Y},
        {Conf, Y},
        {Lift, Y}},
       1e-13,
       0},
      {ToolFormat::Spmf, {{Count, Y}, {PremiseCount, Y}, {Conf, Y}, {Lift, Y}}, 1e-12, 0},
      {ToolFormat::Mlxtend,
       {{Count, N},
        {PremiseCount, N},
        {Support, Y},
        {Coverage, Y},
        {Conf, Y},
        {Lift, Y},
        {Lev, Y},
        {Conv, Y}},
       1e-12,
       1e-17},
      {ToolFormat::Spark,
       {{Count, N}, {PremiseCount, N}, {Support, Y}, {Conf, Y}, {Lift, Y}},
       1e-12,
       0},
      // Three decimals, so no counts.
      {ToolFormat::EfficientApriori,
       {{Support, Y}, {Conf, Y}, {Lift, Y}, {Conv, Y}},
       0,
       0.0005 + 1e-12},
  };
  return cases;
}

bool Near(double expected, double got, const FormatCase& format) {
  if (std::isinf(expected) || std::isinf(got)) return expected == got;
  return std::fabs(expected - got) <= format.absolute + format.relative * std::fabs(expected);
}

struct Source {
  const char* file;
  std::optional<std::int64_t> dataset_size;  ///< given, as --dataset-size
};

void PrintTo(const Source& source, std::ostream* out) {
  *out << source.file;
}

class ToolRoundTrip : public ::testing::TestWithParam<Source> {};

// Every rule reads back with its item sets, in its place, with every value the format
// carries (what the file states, and the counts that its supports and N give); a value the
// rule lacks stays absent, and a rule the format cannot hold is refused.
TEST_P(ToolRoundTrip, ReadsBackWhatTheFormatCarries) {
  const Source& source = GetParam();
  ReadOptions options;
  options.dataset_size = source.dataset_size;
  const RuleFile original = Read(ReadFixture(source.file), options);
  const RuleTable& table = original.table;
  ASSERT_FALSE(table.empty());
  const RuleMeasures measures(table, Adjust::Bh);
  const bool has_n = measures.dataset_size().has_value();

  for (const FormatCase& format : FormatCases()) {
    SCOPED_TRACE(ToolFormatName(format.format));
    if (const auto problem = ToolFileProblem(table, AllRows(table), format.format)) {
      // Only SPMF refuses, and only rules without a count.
      EXPECT_EQ(format.format, ToolFormat::Spmf) << *problem;
      EXPECT_FALSE(table.Count(0)) << *problem;
      continue;
    }
    const std::string text = Written(table, format.format);
    ReadOptions back_options;
    back_options.format = InputFormatOf(format.format);
    back_options.dataset_size = measures.dataset_size();
    const RuleFile back = Read(text, back_options);
    EXPECT_TRUE(back.bad_lines.empty()) << back.bad_lines.front().reason;
    ASSERT_EQ(back.table.size(), table.size());
    for (Row row = 0; row < table.size(); ++row) {
      ASSERT_EQ(Names(back.table, back.table.Premise(row)), Names(table, table.Premise(row)));
      ASSERT_EQ(Names(back.table, back.table.Consequence(row)),
                Names(table, table.Consequence(row)));
      for (const Quantity q : kQuantities) {
        const auto carried = format.carries.find(q);
        if (carried == format.carries.end() || (carried->second == Carried::WithN && !has_n)) {
          continue;
        }
        const auto expected = ValueOf(table, &measures, measures.dataset_size(), row, q);
        const auto got = ValueOf(back.table, nullptr, measures.dataset_size(), row, q);
        ASSERT_EQ(got.has_value(), expected.has_value()) << NameOf(q) << " of rule " << row;
        if (expected) {
          ASSERT_TRUE(Near(*expected, *got, format))
              << NameOf(q) << " of rule " << row << ": " << *expected << " read back as " << *got;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ToolRoundTrip,
    ::testing::Values(Source{"formats/arules_mushroom.csv", std::nullopt},
                      Source{"formats/arules_income_space.txt", std::nullopt},
                      Source{"formats/mlxtend_income.csv", 6876},
                      Source{"formats/mlxtend_income.json", 6876},
                      Source{"formats/spark_income.jsonl", 6876},
                      Source{"formats/spark_income.jsonl", std::nullopt},
                      Source{"formats/spmf_income.txt", 6876},
                      Source{"formats/efficient_apriori_income.txt", 6876},
                      // N implied by the printed lift, lev and conv: 1000.
                      Source{"credit_g_disc3_lift_slice300.rules", std::nullopt},
                      // No N, no lift: the supports and lift are missing everywhere.
                      Source{"weather_nominal_conf_10.rules", std::nullopt}),
    [](const ::testing::TestParamInfo<Source>& info) {
      std::string name = std::to_string(info.index) + "_" + info.param.file;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// --- the real files -----------------------------------------------------------------------------

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// An SPMF file's rule lines with the item ids replaced by the names of its "@ITEM=" lines.
std::vector<std::string> SpmfRulesByName(const std::string& text) {
  std::map<std::string, std::string> names;
  std::vector<std::string> rules;
  for (const std::string& line : Lines(text)) {
    if (line.starts_with("@ITEM=")) {
      const std::size_t equals = line.find('=', 6);
      names[line.substr(6, equals - 6)] = line.substr(equals + 1);
    } else if (!line.starts_with("@")) {
      std::istringstream tokens(line);
      std::string rule;
      for (std::string token; tokens >> token;) {
        const bool id = token.find_first_not_of("0123456789") == std::string::npos &&
                        rule.find('#') == std::string::npos;
        rule += (rule.empty() ? "" : " ") + (id ? "[" + names.at(token) + "]" : token);
      }
      rules.push_back(rule);
    }
  }
  return rules;
}

// A tool's own file, read and written again, is the tool's file: byte for byte where the
// rules carry every value the file holds.
TEST(ToolFiles, WrittenAgainFromTheirOwnRules) {
  struct Case {
    const char* file;
    ToolFormat format;
    std::optional<std::int64_t> dataset_size;
  };
  for (const Case& c :
       {Case{"formats/arules_mushroom.csv", ToolFormat::Arules, std::nullopt},
        Case{"formats/spark_income.jsonl", ToolFormat::Spark, std::nullopt},
        Case{"formats/spark_income.jsonl", ToolFormat::Spark, 6876},
        Case{"formats/efficient_apriori_income.txt", ToolFormat::EfficientApriori, std::nullopt}}) {
    SCOPED_TRACE(c.file);
    const std::string file = ReadFixture(c.file);
    EXPECT_EQ(Written(ReadWithSize(file, c.dataset_size).table, c.format), file);
  }

  // mlxtend's representativity needs the data: Quorvel leaves it empty (the file has 1.0).
  const std::string mlxtend = ReadFixture("formats/mlxtend_income.csv");
  const auto written = Lines(Written(ReadWithSize(mlxtend, 6876).table, ToolFormat::Mlxtend));
  const auto expected = Lines(mlxtend);
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_EQ(written[0], expected[0]);
  for (std::size_t i = 1; i < written.size(); ++i) {
    std::string line = written[i];
    const std::size_t empty = line.find(",,");
    ASSERT_NE(empty, std::string::npos) << line;
    EXPECT_EQ(line.replace(empty, 2, ",1.0,"), expected[i]);
  }

  // SPMF numbers the items in their order in the rules; by name the rules are the file's.
  const std::string spmf = ReadFixture("formats/spmf_income.txt");
  const std::string spmf_written = Written(Read(spmf).table, ToolFormat::Spmf);
  EXPECT_TRUE(spmf_written.starts_with("@CONVERTED_FROM_TEXT\n@ITEM=1=sex=male\n"));
  EXPECT_EQ(SpmfRulesByName(spmf_written), SpmfRulesByName(spmf));
}

// --- names --------------------------------------------------------------------------------------

/// Quorvel's JSON of one rule a name, each name the premise of a rule concluding "c=1".
std::string JsonOf(const std::vector<std::string>& names) {
  std::string json = "[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string quoted;
    AppendJsonString(quoted, names[i]);
    json += (i ? ",\n" : "\n") + std::string("{\"rule\":") + std::to_string(i + 1) +
            ",\"premise\":[" + quoted +
            ",\"z=0\"],\"consequence\":[\"c=1\"],\"premise_count\":4,"
            "\"count\":2,\"conf\":0.5}";
  }
  return json + "\n]\n";
}

// Names with the characters that each tool quotes survive its file. arules and
// efficient-apriori join a set's names with no quoting at all: there a name with the joining
// text reads back whole only among names that hold "=" (the readers' rule).
TEST(ToolFiles, NamesSurviveEachToolsQuoting) {
  const std::vector<std::string> everywhere{
      "x=\"a,b\"",  "income=$0-$40,000", "list=a, b", "bread and cake=t", "{set}=1",
      "it's=1",     "both'\"=1",         "=lead",     "back\\slash=1",    "Aussicht=雨",
      "tab\there=1"};
  // Names without "=" that hold what arules or efficient-apriori join with, and line breaks.
  const std::vector<std::string> quoted_only{"a, b",       "c,d",          "{x} => {y}",
                                             "two\nlines", "\x01 control", "\xc2\x85 next line"};
  for (const ToolFormat format : ToolFormats()) {
    SCOPED_TRACE(ToolFormatName(format));
    std::vector<std::string> names = everywhere;
    if (format == ToolFormat::Mlxtend || format == ToolFormat::Spark) {
      names.insert(names.end(), quoted_only.begin(), quoted_only.end());
    }
    if (format == ToolFormat::Spmf) names.insert(names.end(), {"a, b", "c,d", "{x} => {y}"});
    const RuleFile file = Read(JsonOf(names));
    ASSERT_EQ(file.table.size(), names.size());
    ASSERT_FALSE(ToolFileProblem(file.table, AllRows(file.table), format));
    ReadOptions options;
    options.format = InputFormatOf(format);
    const RuleFile back = Read(Written(file.table, format), options);
    ASSERT_EQ(back.table.size(), names.size());
    for (Row row = 0; row < names.size(); ++row) {
      EXPECT_EQ(Names(back.table, back.table.Premise(row)),
                (std::vector<std::string>{names[row], "z=0"}));
    }
  }
}

TEST(ToolFiles, RefusesWhatAFileOfOneRuleALineCannotHold) {
  const RuleFile file = Read(JsonOf({"two\nlines=1"}));
  for (const ToolFormat format : ToolFormats()) {
    const auto problem = ToolFileProblem(file.table, AllRows(file.table), format);
    const bool one_a_line = format == ToolFormat::Spmf || format == ToolFormat::Arules ||
                            format == ToolFormat::EfficientApriori;
    ASSERT_EQ(problem.has_value(), one_a_line) << ToolFormatName(format);
    if (problem) {
      EXPECT_NE(problem->find("line break"), std::string::npos) << *problem;
    }
  }
  const RuleFile supports_only = Read(ReadFixture("formats/efficient_apriori_income.txt"));
  EXPECT_EQ(ToolFileProblem(supports_only.table, AllRows(supports_only.table), ToolFormat::Spmf),
            "an SPMF rule file needs every rule's count (#SUP:), and rule 1 has none");
}

// --- numbers and strings ------------------------------------------------------------------------

TEST(ToolTexts, NumbersAsEachToolPrintsThem) {
  struct Case {
    double value;
    const char* r;
    const char* python;
    const char* java;
    const char* fixed3;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0.621873182082606, "0.621873182082606", "0.621873182082606", "0.621873182082606", "0.622"},
      {1.0 / 3, "0.333333333333333", "0.3333333333333333", "0.3333333333333333", "0.333"},
      {1, "1", "1.0", "1.0", "1.000"},
      {0, "0", "0.0", "0.0", "0.000"},
      {-0.25, "-0.25", "-0.25", "-0.25", "-0.250"},
      {1e-4, "1e-04", "0.0001", "1.0E-4", "0.000"},
      {1.2e-4, "0.00012", "0.00012", "1.2E-4", "0.000"},  // R: as wide either way, fixed
      {1e-5, "1e-05", "1e-05", "1.0E-5", "0.000"},
      {0.001, "0.001", "0.001", "0.001", "0.001"},
      {123456, "123456", "123456.0", "123456.0", "123456.000"},
      {1e5, "1e+05", "100000.0", "100000.0", "100000.000"},
      {1e7, "1e+07", "10000000.0", "1.0E7", "10000000.000"},
      {1e16, "1e+16", "1e+16", "1.0E16", "10000000000000000.000"},
      {1.5e300, "1.5e+300", "1.5e+300", "1.5E300", nullptr},
      {401687027.341, "401687027.341", "401687027.341", "4.01687027341E8", "401687027.341"},
      {inf, "Inf", "inf", "Infinity", "inf"},
      {-inf, "-Inf", "-inf", "-Infinity", "-inf"},
  };
  for (const Case& c : cases) {
    std::string r, python, java, fixed3;
    AppendRNumber(r, c.value);
    AppendPythonFloat(python, c.value);
    AppendJavaDouble(java, c.value);
    AppendPythonFixed3(fixed3, c.value);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(python, c.python);
    EXPECT_EQ(java, c.java);
    if (c.fixed3) {
      EXPECT_EQ(fixed3, c.fixed3);
    }
  }
}

TEST(ToolTexts, PythonStringsQuoteAsRepr) {
  const std::pair<std::string, std::string> cases[] = {
      {"a=1", "'a=1'"},
      {"it's", "\"it's\""},
      {"a'\"b", "'a\\'\"b'"},
      {"back\\slash", "'back\\\\slash'"},
      {"tab\tline\nend\r", "'tab\\tline\\nend\\r'"},
      {"\x01\x7f", "'\\x01\\x7f'"},
      {"\xc2\x85", "'\\x85'"},
      {"Aussicht=雨", "'Aussicht=雨'"},
  };
  for (const auto& [text, repr] : cases) {
    std::string out;
    AppendPythonString(out, text);
    EXPECT_EQ(out, repr);
  }
}

}  // namespace
}  // namespace quorvel::rules
