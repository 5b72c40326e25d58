// Rule lines as the miner prints them, and as people paste them, turned into records.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "rule_table.h"
#include "test_support.h"

namespace quorvel::rules {
namespace {

using Names = std::vector<std::string>;
using Opt = std::optional<double>;

// Each name is built as a string of its own, in the order of the ids and with repeats kept, so
// comparing the result with a list also checks the order of the items.
Names NamesOf(const RuleTable& table, std::span<const ItemId> items) {
  Names names;
  for (const ItemId id : items) names.emplace_back(table.ItemName(id));
  return names;
}

// One case for RuleLineShape: a single rule line and the record it must become. The cases fill it
// by position, so a field added or moved here shifts the meaning of the values in each case below.
struct Shape {
  const char* what;
  std::string line;
  std::int64_t rule;
  Names premise;
  Names consequence;
  // The number that ends the premise side and the one that ends the consequence side: "a=1 50 ==>
  // b=1 20" gives 50 and 20.
  std::int64_t premise_count, count;
  // Empty means the line doesn't print that measure, which is different from a measure of 0.
  Opt conf, lift, lev, conv;
  // The whole number in square brackets behind lev, which may be negative: "lev:(-0.01) [-12]"
  // gives -12.
  std::optional<std::int64_t> lev_count;
  // The measure that the "<" and ">" of the line enclose, or empty when the line has no such pair.
  std::optional<Measure> ranked_by;
};

class RuleLineShape : public ::testing::TestWithParam<Shape> {};

TEST_P(RuleLineShape, BecomesItsRecord) {
  const Shape& s = GetParam();
  const ParsedLog parsed = ParseRuleLog(s.line);
  // The first reason is read only when the check fails, and then the list has at least one entry.
  ASSERT_TRUE(parsed.bad_lines.empty()) << parsed.bad_lines[0].reason;
  const RuleTable& t = parsed.table;
  // This has to stop the test on failure, because everything below reads row 0.
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t.rule_number[0], s.rule);
  // The line number counts lines of the input, not rules, so it is 1 even for the case whose rule
  // number is 60001.
  EXPECT_EQ(t.line[0], 1);
  EXPECT_EQ(NamesOf(t, t.Premise(0)), s.premise);
  EXPECT_EQ(NamesOf(t, t.Consequence(0)), s.consequence);
  EXPECT_EQ(t.premise_count[0], s.premise_count);
  EXPECT_EQ(t.count[0], s.count);
  // Optionals are compared here, so a missing measure matches only an empty expectation. There is
  // no tolerance: "0.66" must parse to the very double that the literal 0.66 gives.
  EXPECT_EQ(t.MeasureOf(0, Measure::Conf), s.conf);
  EXPECT_EQ(t.MeasureOf(0, Measure::Lift), s.lift);
  EXPECT_EQ(t.MeasureOf(0, Measure::Lev), s.lev);
  EXPECT_EQ(t.MeasureOf(0, Measure::Conv), s.conv);
  EXPECT_EQ(t.LevCount(0), s.lev_count);
  EXPECT_EQ(t.RankedBy(0), s.ranked_by);
}

// Trailing {} entries are empty optionals, while {} in the place of a premise is an empty list.
// The cases also fix how blanks are settled: a token without "=" joins the item that follows it,
// so "biscuits=t canned vegetables=t 277" holds "biscuits=t" and "canned vegetables=t". With no
// later "=" on its side it extends the last value instead, so "milk bread=1 x 3" is the one item
// "milk bread=1 x" with the count 3.
INSTANTIATE_TEST_SUITE_P(
    Lines, RuleLineShape,
    ::testing::Values(
        Shape{"conf only",
              " 1. outlook=overcast 4 ==> play=yes 4    conf:(1)",
              1,
              {"outlook=overcast"},
              {"play=yes"},
              4,
              4,
              1,
              {},
              {},
              {},
              {},
              {}},
        Shape{"ranked by lift",
              "5001. duration='(-inf-26.666667]' age='(-inf-37.666667]' 502 ==> job=skilled 331"
              "    conf:(0.66) < lift:(1.2)> lev:(0.05) [54] conv:(1.31)",
              5001,
              {"duration='(-inf-26.666667]'", "age='(-inf-37.666667]'"},
              {"job=skilled"},
              502,
              331,
              0.66,
              1.2,
              0.05,
              1.31,
              54,
              Measure::Lift},
        Shape{"ranked by conv, last",
              "  3. petallength='(-inf-2.966667]' 50 ==> class=Iris-setosa 50    conf:(1) "
              "lift:(3) lev:(0.22) [33] < conv:(33.33)>",
              3,
              {"petallength='(-inf-2.966667]'"},
              {"class=Iris-setosa"},
              50,
              50,
              1,
              3,
              0.22,
              33.33,
              33,
              Measure::Conv},
        Shape{"ranked by conf, \"<\" as first character",
              "7. a=1 5 ==> b=2 4    <conf:(0.8)> lift:(1.1)",
              7,
              {"a=1"},
              {"b=2"},
              5,
              4,
              0.8,
              1.1,
              {},
              {},
              {},
              Measure::Conf},
        Shape{"ranked by lev, no conf, lone \"<\"",
              "8. a=1 5 ==> b=2 4 < lev:(0.01)> [3]",
              8,
              {"a=1"},
              {"b=2"},
              5,
              4,
              {},
              {},
              0.01,
              {},
              3,
              Measure::Lev},
        Shape{"ranked by lev, its count closing the brackets",
              "1. tear-prod-rate=reduced 12 ==> contact-lenses=none 12    conf:(1) lift:(1.6) < "
              "lev:(0.19) [4]> conv:(4.5)",
              1,
              {"tear-prod-rate=reduced"},
              {"contact-lenses=none"},
              12,
              12,
              1,
              1.6,
              0.19,
              4.5,
              4,
              Measure::Lev},
        Shape{"negative leverage",
              "9. a=1 50 ==> b=1 20    conf:(0.4) lift:(0.95) lev:(-0.01) [-12] conv:(0.98)",
              9,
              {"a=1"},
              {"b=1"},
              50,
              20,
              0.4,
              0.95,
              -0.01,
              0.98,
              -12,
              {}},
        Shape{"names with blanks",
              "60001. biscuits=t canned vegetables=t 277 ==> frozen foods=t 243    conf:(0.88)",
              60001,
              {"biscuits=t", "canned vegetables=t"},
              {"frozen foods=t"},
              277,
              243,
              0.88,
              {},
              {},
              {},
              {},
              {}},
        Shape{"blanks inside a name kept as they are",
              "1. bread  and\tcake=t 3 ==> milk=t 2",
              1,
              {"bread  and\tcake=t"},
              {"milk=t"},
              3,
              2,
              {},
              {},
              {},
              {},
              {},
              {}},
        Shape{"tokens without \"=\" that end a side end its last value",
              "4. milk bread=1 x 3 ==> y z=2 w 2",
              4,
              {"milk bread=1 x"},
              {"y z=2 w"},
              3,
              2,
              {},
              {},
              {},
              {},
              {},
              {}},
        Shape{"no rule number: the line's number",
              "a=1 3 ==> b=2 2 conf:(0.67)",
              1,
              {"a=1"},
              {"b=2"},
              3,
              2,
              0.67,
              {},
              {},
              {},
              {},
              {}},
        Shape{"items beginning with \"&\" or a digit",
              "30001. &lt=1 000=1 4th=1 dlrs.=1 87 ==> reuter=1 87    conf:(1)",
              30001,
              {"&lt=1", "000=1", "4th=1", "dlrs.=1"},
              {"reuter=1"},
              87,
              87,
              1,
              {},
              {},
              {},
              {},
              {}},
        Shape{"UTF-8 and decimals",
              " 6. Aussicht=雨 wage=4.5 3 ==> windig=nein 3    conf:(1)",
              6,
              {"Aussicht=雨", "wage=4.5"},
              {"windig=nein"},
              3,
              3,
              1,
              {},
              {},
              {},
              {},
              {}},
        Shape{"quotes",
              "2. range='(-inf-2.9]' q=\"a\" 3 ==> r=? 2",
              2,
              {"range='(-inf-2.9]'", "q=\"a\""},
              {"r=?"},
              3,
              2,
              {},
              {},
              {},
              {},
              {},
              {}},
        Shape{"other measures ignored",
              "1. a=1 3 ==> b=1 2 conf:(0.67) foo:(9) [x]",
              1,
              {"a=1"},
              {"b=1"},
              3,
              2,
              0.67,
              {},
              {},
              {},
              {},
              {}},
        Shape{"empty premise",
              "1. 5 ==> a=1 5 conf:(1)",
              1,
              {},
              {"a=1"},
              5,
              5,
              1,
              {},
              {},
              {},
              {},
              {}}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in these names, so "conf only"
      // becomes "conf_only". The results must also differ from each other, so two descriptions
      // can't differ in punctuation alone.
      std::string name;
      for (const char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
      return name;
    });

TEST(RuleParser, BrokenRuleLinesAreReportedOnceAndSkipped) {
  const std::string log =
      "1. a=1 ==> b=1 2\n"               // 1: premise count missing
      "2. a=1 3 ==> b=1\n"               // 2: rule count missing
      "3. a=1 3 ==> b=1 x conf:(1)\n"    // 3: rule count not a number
      "4. a=1 3 ==> b=1 2 ==> c 1\n"     // 4: two arrows
      "5. a=1 3 ==> b=1 2 conf:(abc)\n"  // 5: measure not a number
      "==>\n"                            // 6
      "6. a=1 3 ==> b=1 2 conf:(0.5)\n"  // 7: fine
      "a==>b 3 ==>x 2\n";                // 8: no "==>" token, not a rule line
  const ParsedLog parsed = ParseRuleLog(log);
  ASSERT_EQ(parsed.table.size(), 1u);
  EXPECT_EQ(parsed.table.line[0], 7);
  std::vector<std::int64_t> lines;
  for (const auto& bad : parsed.bad_lines) lines.push_back(bad.line);
  // Comparing the whole list checks three things at once: no broken line is missed, none is
  // reported twice, and the reports come in the order of the lines.
  EXPECT_EQ(lines, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(parsed.bad_lines[0].reason, "no premise count before \"==>\"");
  EXPECT_EQ(parsed.bad_lines[1].reason, "no rule count after \"==>\"");
  EXPECT_EQ(parsed.bad_lines[3].reason, "it holds \"==>\" more than once");
  EXPECT_EQ(parsed.bad_lines[4].reason, "the value of conf is not a number");
}

TEST(RuleParser, WholeMinerOutputWithEveryLineEnd) {
  const std::string log =
      "\r\nApriori\r\n=======\r\n\r\nInstances:    14\r\n"
      "Minimum metric <confidence>: 0.9\r\n\r\nBest rules found:\r\n\r\n"
      " 1. outlook=overcast 4 ==> play=yes 4    conf:(1)\r\n"
      " 2. temperature=cool 4 ==> humidity=normal 4    conf:(1)\r"
      " 3. humidity=normal windy=FALSE 4 ==> play=yes 4    conf:(1)\n"
      "\r\n=== Evaluation ===\r\n";
  ParsedLog parsed = ParseRuleLog(log);
  // Headings, "=======" and "=== Evaluation ===" are neither rules nor broken rules, as none of
  // them holds a "==>" token.
  EXPECT_TRUE(parsed.bad_lines.empty());
  const RuleTable& t = parsed.table;
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t.line, (std::vector<std::int64_t>{10, 11, 12}));
  EXPECT_EQ(NamesOf(t, t.Consequence(2)), Names{"play=yes"});
  EXPECT_EQ(t.Consequence(2)[0], t.Consequence(0)[0]);  // one id per name
  // The rules mention seven items, but "play=yes" and "humidity=normal" each occur twice, the
  // latter once as a consequence and once in a premise. Both sides share one set of ids, which
  // leaves five.
  EXPECT_EQ(t.ItemCount(), 5u);
  // The size comes from the "Instances:" line. The test must stop if it is missing, since the
  // ratios below are dereferenced.
  ASSERT_EQ(t.dataset_size, 14);
  // Both counts are 4 in rows 0 and 2, so both expected ratios are 4 / 14, about 0.286.
  EXPECT_DOUBLE_EQ(*t.Support(0, t.dataset_size), 4.0 / 14);
  EXPECT_DOUBLE_EQ(*t.Coverage(2, t.dataset_size), 4.0 / 14);
  EXPECT_FALSE(t.ConsequenceSupport(0));  // no lift

  // A size passed in the options wins over the 14 that the log itself states.
  const ParsedLog given = ParseRuleLog(log, {.dataset_size = 100});
  EXPECT_EQ(given.table.dataset_size, 100);
  // With neither an "Instances:" line nor an option there is nothing to divide by, and the support
  // comes back empty instead of as a number.
  const ParsedLog none = ParseRuleLog("1. a=1 3 ==> b=1 2\n");
  EXPECT_FALSE(none.table.Support(0, none.table.dataset_size));
}

// Lift is confidence divided by the consequence's share of the data, so dividing confidence by
// lift gives that share back: 0.8 / 1.6 = 0.5. No data set size is needed, and this log has none.
TEST(RuleParser, ConsequenceSupportIsConfOverLift) {
  const ParsedLog parsed = ParseRuleLog("1. a=1 10 ==> b=1 8 conf:(0.8) < lift:(1.6)>");
  EXPECT_DOUBLE_EQ(*parsed.table.ConsequenceSupport(0), 0.5);
}

/// The fixtures of real logs parse without a bad line, one record per rule line.
TEST(RuleParser, RealLogsParseWhole) {
  for (const char* name : {"weather_nominal_conf_10.rules", "vote_car_100.rules",
                           "iris_disc3_conv_200.rules", "labor_n2n_conf_500.rules",
                           "supermarket_conf_slice300.rules", "credit_g_disc3_lift_slice300.rules",
                           "reuters_words_slice300.rules", "weather_relabelled_whole_output.txt"}) {
    const std::string log = quorvel::test_support::ReadFixture(name);
    const ParsedLog parsed = ParseRuleLog(log);
    EXPECT_TRUE(parsed.bad_lines.empty()) << name;
    // The arrows are counted in the raw text, independently of the parser, so a rule line that was
    // dropped without a report shows up as a difference. This relies on each rule line of the
    // fixtures having one arrow with a blank on both sides.
    std::size_t arrows = 0;
    for (std::size_t at = log.find(" ==> "); at != std::string::npos;
         at = log.find(" ==> ", at + 1)) {
      ++arrows;
    }
    EXPECT_EQ(parsed.table.size(), arrows) << name;
    for (Row row = 0; row < parsed.table.size(); ++row) {
      ASSERT_TRUE(parsed.table.MeasureOf(row, Measure::Conf)) << name << " row " << row;
      // Numbers are compared relative to the first row, so a slice may begin at any rule number as
      // long as it goes on without gaps.
      EXPECT_EQ(parsed.table.rule_number[row], parsed.table.rule_number[0] + row) << name;
    }
  }
}

/// Everything a parse gives, with items by name, to compare two parses of one log.
std::string Dump(const ParsedLog& parsed) {
  const RuleTable& t = parsed.table;
  std::ostringstream out;
  for (Row row = 0; row < t.size(); ++row) {
    // The stored columns are printed directly, not through accessors such as LevCount, so what is
    // stored for an absent value is compared too. The int{} makes a value print as a number even
    // if its column has a character-sized type.
    out << t.rule_number[row] << ' ' << t.line[row] << ' ' << t.premise_count[row] << ' '
        << t.count[row] << ' ' << t.lev_count[row] << ' ' << int{t.ranked_by[row]};
    for (std::size_t m = 0; m < kMeasureCount; ++m)
      out << ' ' << t.measures[m][row] << '/' << int{t.decimals[m][row]};
    for (const auto side : {t.Premise(row), t.Consequence(row)}) {
      // The bar opens each side even when it is empty, so an item that moved from premise to
      // consequence changes the text.
      out << " |";
      // The id shows a different order of first use, and the name shows an id that leads to the
      // wrong text.
      for (const ItemId id : side) out << ' ' << id << ':' << t.ItemName(id);
    }
    out << '\n';
  }
  for (const BadLine& bad : parsed.bad_lines)
    out << "bad " << bad.line << ' ' << bad.reason << '\n';
  // -1 stands for a log without a data set size.
  out << "items " << t.ItemCount() << " N " << t.dataset_size.value_or(-1) << ' '
      << static_cast<int>(t.dataset_size_from) << '\n';
  return out.str();
}

/// A big log is read in two pieces at once; cut anywhere, the table is the one of one pass:
/// the same rows, line numbers, bad lines, item ids in order of first use, and names that
/// stand alone only in the other piece settle the grouping of this one.
TEST(RuleParser, TwoPiecesGiveTheTableOfOnePass) {
  const std::vector<std::string> logs = {
      quorvel::test_support::ReadFixture("credit_g_disc3_lift_slice300.rules"),
      quorvel::test_support::ReadFixture("supermarket_conf_slice300.rules"),
      quorvel::test_support::ReadFixture("weather_relabelled_whole_output.txt"),
      quorvel::test_support::ReadFixture("real_log_shapes.rules"),
      // The first piece's rule asks for "b c", which stands alone only in the second piece,
      // and the other way round; the "Instances:" line is in the second piece only.
      " 1. a=1 x y b c=2 3 ==> d=4 3    conf:(1)\n2. broken ==> 1\n 3. p=1 q r=2 3 ==> d=4 3\n"
      " 4. b c=5 2 ==> d=4 2    conf:(1)\r\nInstances: 40\r\n 5. r=1 2 ==> z 2\r 6. a=1 2 ==> q "
      "r=3 2\n",
  };
  for (const std::string& rules : logs) {
    // A line of padding before the rules moves the cut, which falls after the middle.
    for (const std::size_t padding :
         {std::size_t{0}, rules.size() / 3, rules.size() / 2, rules.size() - rules.size() / 8}) {
      // More padding moves the middle of the log towards the start of the rules. For rules of n
      // bytes the middle falls about n/2, n/3, n/4 and n/16 into them for the four paddings. The
      // padding is a single line, empty when its length is 0, so it shifts line numbers by one in
      // each case.
      const std::string log = std::string(padding, '#') + "\n" + rules;
      ParseOptions one_piece;
      // Two pieces are used from this log size on, so one byte more than the log keeps it in one
      // pass, and 0 below splits even the shortest log.
      one_piece.two_pieces_from = log.size() + 1;
      ParseOptions two_pieces;
      two_pieces.two_pieces_from = 0;
      const std::string one_pass = Dump(ParseRuleLog(log, one_piece));
      EXPECT_EQ(Dump(ParseRuleLog(log, two_pieces)), one_pass)
          << rules.substr(0, 60) << " after " << padding << " bytes";
    }
  }
}

// Room is made for the rules a log's bytes can hold, not for each of its lines: a log of blank
// lines once asked for 64 bytes of items a line, and a big one for more memory than there is.
TEST(RuleParser, BlankLinesGetNoRoom) {
  // 0 forces two pieces, and 1 << 30 is far above this log of about a million bytes, so both ways
  // of reading have to keep to the limit.
  for (const std::size_t two_pieces_from : {std::size_t{0}, std::size_t{1} << 30}) {
    const std::string log = " 1. a=1 3 ==> b=2 3    conf:(1)\n" + std::string(1'000'000, '\n');
    ParseOptions options;
    options.two_pieces_from = two_pieces_from;
    // Taking the member from the temporary lets the table be moved, and a moved vector keeps its
    // capacity. A copy could hold just what its size needs and hide the room that was asked for.
    const RuleTable table = ParseRuleLog(log, options).table;
    ASSERT_EQ(table.size(), 1u);
    // Capacity is measured, not size, because the size is tiny here however much was reserved.
    const std::size_t room = table.items.capacity() * sizeof(ItemId) +
                             table.item_offset.capacity() * sizeof(std::uint32_t) +
                             table.rule_number.capacity() * sizeof(std::int64_t) +
                             table.line.capacity() * sizeof(std::int64_t);
    // The limit is about 4 million bytes. Room for one rule per line would break it with the two
    // 64-bit columns alone, at 16 bytes for each of a million lines.
    EXPECT_LE(room, 4 * log.size()) << "two pieces from " << two_pieces_from;
  }
}

}  // namespace
}  // namespace quorvel::rules
