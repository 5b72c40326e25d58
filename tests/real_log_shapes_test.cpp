// The line shapes of real rule logs: measures after the confidence, items with decimal dots,
// items whose names or values hold blanks, items that begin with a digit or "&", a miner's whole
// output.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "char_frequency.h"
#include "item_filter.h"
#include "rule_table.h"
#include "test_support.h"

namespace quorvel {
namespace {

using test_support::Analyse;
using test_support::LinesOf;
using test_support::ListTexts;
using test_support::ReadFixture;
using test_support::Strings;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

/// Three rules of one shape: "n. " + body for n = 1 to 3.
std::string ThreeRules(const std::string& body) {
  // The printed numbers run from 1 to 3, while the markers and index lines that the tests expect
  // number the same lines from 0 to 2.
  return "1. " + body + "\n2. " + body + "\n3. " + body + "\n";
}

/// The side list of three rules: each rule's marker followed by its entries.
Strings ThreeTimes(const Strings& entries) {
  Strings list;
  for (int r = 0; r < 3; ++r) {
    // The marker stands before its entries even when a rule has none on this side, so the position
    // of a rule can be read off the list.
    list.push_back("&" + std::to_string(r));
    list.insert(list.end(), entries.begin(), entries.end());
  }
  return list;
}

/// What the filter copies for an item found once per rule on one side.
Strings FilterOutput(const std::string& item, const std::string& log, bool premise) {
  // Both headings are expected whichever side holds the item; the side without it is a heading
  // with nothing below.
  Strings out{"=Premisses with \"" + item + "\"="};
  const Strings rules = [&] {
    Strings lines;
    std::istringstream in(log);
    // getline yields no extra empty line for the newline that ends the log, so three rules give
    // exactly three expected lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }();
  // The item stands in every rule of the log but on one side only, so the whole log is copied
  // under one heading, in input order.
  if (premise) out.insert(out.end(), rules.begin(), rules.end());
  out.push_back("=Consequences with \"" + item + "\"=");
  if (!premise) out.insert(out.end(), rules.begin(), rules.end());
  return out;
}

// One rule and what must be read from it. The measure field need not be a real measure: it can be
// any text that is not a whole item, such as "foods=t", the tail of "frozen  foods=t", or the
// count "87". Even "conf:(0.56)", which does stand in the consequence list, must be found in no
// line by the filter.
struct ShapeCase {
  const char* name;
  std::string body;  ///< one rule without its number
  Strings premises;  ///< the premise side list of one rule, after its marker
  Strings consequences;
  std::string premise_item;  ///< filtered for: found in every rule's premise side
  std::string consequence_item;
  std::string measure;  ///< filtered for: found nowhere
};

// The order matters, because the character frequency test picks its rule by index 1. Two cases are
// easy to misread. "<conf:(1)>" does not begin with "conf:(" and so leaves no entry in the
// consequence list. In "baking needs=t x y 50" the words x y belong to the value, since no further
// item follows them, and only the number before the arrow is dropped.
const std::array<ShapeCase, 7> kShapes = {{
    {"measures after the confidence",
     "tear-prod-rate=reduced 12 ==> contact-lenses=none 12    conf:(1) lift:(1.6) < "
     "lev:(0.19) [4]> conv:(4.5)",
     {"tear-prod-rate=reduced"},
     {"contact-lenses=none", "conf:(1)"},
     "tear-prod-rate=reduced",
     "contact-lenses=none",
     "lev:(0.19)"},
    {"a ranked measure after the confidence",
     "temperature=64 1 ==> humidity=65 1    conf:(1) < lift:(14)> lev:(0.07) [0] conv:(0.93)",
     {"temperature=64"},
     {"humidity=65", "conf:(1)"},
     "temperature=64",
     "humidity=65",
     "lift:(14)>"},
    {"the confidence ranked",
     "outlook=overcast 4 ==> play=yes 4    <conf:(1)> lift:(1.56) lev:(0.1) [1] conv:(1.43)",
     {"outlook=overcast"},
     {"play=yes"},
     "outlook=overcast",
     "play=yes",
     "[1]"},
    {"decimal dots inside items",
     "mass='(27.85-inf)' temp='(1.5-2]' 54 ==> temp='(1.7-inf)' 30    conf:(0.56)",
     {"mass='(27.85-inf)'", "temp='(1.5-2]'"},
     {"temp='(1.7-inf)'", "conf:(0.56)"},
     "mass='(27.85-inf)'",
     "temp='(1.7-inf)'",
     "conf:(0.56)"},
    {"a dot before the equals sign",
     "dlrs.=1 mln=1 20 ==> reuter=1 20    conf:(1)",
     {"dlrs.=1", "mln=1"},
     {"reuter=1", "conf:(1)"},
     "mln=1",
     "reuter=1",
     "=1"},
    {"names with blanks",
     "bread and cake=t baking needs=t x y 50 ==> frozen  foods=t 40    conf:(0.8)",
     {"bread and cake=t", "baking needs=t x y"},
     {"frozen  foods=t", "conf:(0.8)"},
     "bread and cake=t",
     "frozen  foods=t",
     "foods=t"},
    {"items that begin with a digit or &",
     "&lt=1 4th=1 000=1 87 ==> &#3=1 87    conf:(1)",
     {"&lt=1", "4th=1", "000=1"},
     {"&#3=1", "conf:(1)"},
     "4th=1",
     "&#3=1",
     "87"},
}};

// Runs the metadata analysis once per shape and follows the items through its results: the side
// lists, the printed counts, the index lines in the two Memo_DELETEME panes and finally the
// filter, which works on what the analysis left in the workspace.
TEST(RealLogShapes, SideListsIndexAndFilter) {
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.name);
    const std::string log = ThreeRules(c.body);
    Workspace ws;
    Analyse(ws, log);

    EXPECT_EQ(ListTexts(ws, ws.tables.prem_list), ThreeTimes(c.premises));
    EXPECT_EQ(ListTexts(ws, ws.tables.cons_list), ThreeTimes(c.consequences));
    // Every item of three rules is listed with 3; confidence tokens and measures never are.
    const Strings result = LinesOf(ws.memo_result);
    for (const std::string& item : c.premises) EXPECT_THAT(result, Contains(item + ": 3"));
    EXPECT_THAT(result, Contains(c.consequence_item + ": 3"));
    // The text ":(" occurs in conf, lift, lev and conv tokens but in none of the items above,
    // whose brackets follow a quote, as in temp='(1.5-2]'. One check therefore covers all of these
    // tokens.
    EXPECT_THAT(result, Not(Contains(HasSubstr(":("))));
    for (int r = 0; r < 3; ++r) {
      // The closing " !~ " is part of the prefix so that the rule number is matched whole: without
      // it, rule 1 would also accept a line for rule 10.
      const std::string rule = " -> " + std::to_string(r) + " !~ ";
      EXPECT_THAT(LinesOf(ws.Memo_DELETEME), Contains(StartsWith(c.premise_item + rule)));
      EXPECT_THAT(LinesOf(ws.Memo_DELETEME2), Contains(StartsWith(c.consequence_item + rule)));
    }

    for (const auto& [item, premise] :
         {std::pair{c.premise_item, true}, std::pair{c.consequence_item, false}}) {
      // The pane is compared as a whole, so the output for one item must not still be there when
      // the next is filtered.
      ws.memo_sRules.Clear();
      FilterItem(ws, item, true, true);
      EXPECT_THAT(LinesOf(ws.memo_sRules), ElementsAreArray(FilterOutput(item, log, premise)));
    }
    ws.memo_result.Clear();
    FilterItem(ws, c.measure, true, true);
    // Only the last line is checked, because it carries the total for the filtered text.
    EXPECT_EQ(LinesOf(ws.memo_result).back(), "Lines with \"" + c.measure + "\": 0");
  }
}

TEST(RealLogShapes, CharacterFrequencyCountsNoMeasures) {
  Workspace ws;
  Analyse(ws, ThreeRules(kShapes[1].body));
  // Removes the item counts that the analysis wrote, as the comparison below takes in the whole
  // pane. Each letter is counted once per occurrence: i stands twice in humidity, so three rules
  // give 6. Had lift been read as well, i would reach 9 and l would appear.
  ws.memo_result.Clear();
  ASSERT_TRUE(CharFrequency(ws, "0"));
  // The consequence side holds humidity=65 and conf:(1) three times; lift, lev, conv and [0] are
  // no part of it.
  EXPECT_EQ(LinesOf(ws.memo_result), (Strings{"", "=Char frequences=", "c:3", "d:3", "f:3", "h:3",
                                              "i:6", "m:3", "n:3", "o:3", "t:3", "u:3", "y:3"}));
}

// Lines of the real logs: a market basket with blanks in its item names, word presence with
// items that begin with a digit or "&", discretised data with measures and decimal dots.
TEST(RealLogShapes, RealLogLines) {
  const std::string log = ReadFixture("real_log_shapes.rules");
  Workspace ws;
  Analyse(ws, log);
  const Strings rules = LinesOf(ws.Memo_input);
  // An assertion that stops the test, because the cases below index this list with rule numbers up
  // to 12.
  ASSERT_EQ(rules.size(), 13u);

  // The numbers are positions in the input counted from 0, not the numbers printed in the rules,
  // and they must be listed in ascending order to match the order of the filter output.
  struct Case {
    std::string item;
    std::vector<int> premise_rules, consequence_rules;
  };
  // The last three texts occur in no rule as an item: two are pieces of measures, and "bread" is
  // only the beginning of "bread and cake=t". For these the filter must give its two headings and
  // nothing else.
  const std::vector<Case> cases = {
      {"bread and cake=t", {0}, {1, 2, 3}},
      {"baking needs=t", {1, 3}, {0}},
      {"tissues-paper prd=t", {0}, {}},
      {"&#3=1", {}, {6, 7, 8}},
      {"&lt=1", {6, 7, 8}, {}},
      {"4th=1", {4, 5}, {}},
      {"000=1", {4, 5, 6, 7, 8}, {}},
      {"duration='(-inf-26.666667]'", {9}, {10}},
      {"petallength='(-inf-2.966667]'", {12}, {}},
      {"lev:(0.05)", {}, {}},
      {"[54]", {}, {}},
      {"bread", {}, {}},
  };
  for (const Case& c : cases) {
    ws.memo_sRules.Clear();
    FilterItem(ws, c.item, true, true);
    Strings expected{"=Premisses with \"" + c.item + "\"="};
    for (int r : c.premise_rules) expected.push_back(rules[r]);
    expected.push_back("=Consequences with \"" + c.item + "\"=");
    for (int r : c.consequence_rules) expected.push_back(rules[r]);
    EXPECT_EQ(LinesOf(ws.memo_sRules), expected) << c.item;
  }
}

// One grammar for every reader: the metadata run and the rule records take the same items from
// each of these logs. A line without an arrow holds no items.
struct LogLine {
  // Both item lists stay empty for a line without an arrow. The confidence is not listed here; the
  // test takes it from the text.
  std::string text;
  Strings premise;  ///< the items of a rule line
  Strings consequence;
};

struct LogShape {
  const char* name;
  std::vector<LogLine> lines;
};

// A blank can separate two items or belong to a name or value, so one line alone may be ambiguous.
// In "credit_history=existing paid credit_amount=..." the name credit_amount is known because it
// stands directly after the arrow in another rule, which leaves "paid" to the value. In the last
// log "a=1 x y b c=2" splits before "b c" only because rule 4 begins with that name. Rule 4 comes
// later, so the names have to be gathered from the whole log before items are split.
const std::array<LogShape, 4> kLogShapes = {{
    {"credit-g: values with blanks, told apart by the names that stand alone elsewhere",
     {{"   5. credit_history=existing paid credit_amount='(-inf-6308]' age='(-inf-37.666667]' "
       "other_payment_plans=none 292 ==> existing_credits='(-inf-2]' 292    conf:(1)",
       {"credit_history=existing paid", "credit_amount='(-inf-6308]'", "age='(-inf-37.666667]'",
        "other_payment_plans=none"},
       {"existing_credits='(-inf-2]'"}},
      {"  15. duration='(-inf-26.666667]' credit_history=existing paid "
       "num_dependents='(-inf-1.333333]' class=good 275 ==> existing_credits='(-inf-2]' 275    "
       "conf:(1)",
       {"duration='(-inf-26.666667]'", "credit_history=existing paid",
        "num_dependents='(-inf-1.333333]'", "class=good"},
       {"existing_credits='(-inf-2]'"}},
      {"1311. credit_history=existing paid personal_status=male single 256 ==> "
       "existing_credits='(-inf-2]' 251    conf:(0.98)",
       {"credit_history=existing paid", "personal_status=male single"},
       {"existing_credits='(-inf-2]'"}},
      {"1922. installment_commitment='(3-inf)' personal_status=male single 280 ==> "
       "foreign_worker=yes 273    conf:(0.98)",
       {"installment_commitment='(3-inf)'", "personal_status=male single"},
       {"foreign_worker=yes"}},
      {"2064. checking_status=no checking duration='(-inf-26.666667]' "
       "num_dependents='(-inf-1.333333]' 267 ==> credit_amount='(-inf-6308]' 260    conf:(0.97)",
       {"checking_status=no checking", "duration='(-inf-26.666667]'",
        "num_dependents='(-inf-1.333333]'"},
       {"credit_amount='(-inf-6308]'"}},
      {"3053. property_magnitude=real estate existing_credits='(-inf-2]' 268 ==> "
       "credit_amount='(-inf-6308]' 259    conf:(0.97)",
       {"property_magnitude=real estate", "existing_credits='(-inf-2]'"},
       {"credit_amount='(-inf-6308]'"}}}},
    {"supermarket: names with blanks, canned vegetables=t next to vegetables=t",
     {{" 60025. canned vegetables=t sauces-gravy-pkle=t cheese=t margarine=t total=high 334 ==> "
       "bread and cake=t 293    conf:(0.88)",
       {"canned vegetables=t", "sauces-gravy-pkle=t", "cheese=t", "margarine=t", "total=high"},
       {"bread and cake=t"}},
      {" 60001. juice-sat-cord-ms=t biscuits=t canned vegetables=t sauces-gravy-pkle=t frozen "
       "foods=t fruit=t total=high 277 ==> vegetables=t 243    conf:(0.88)",
       {"juice-sat-cord-ms=t", "biscuits=t", "canned vegetables=t", "sauces-gravy-pkle=t",
        "frozen foods=t", "fruit=t", "total=high"},
       {"vegetables=t"}},
      {" 60112. baking needs=t canned vegetables=t margarine=t dairy foods=t fruit=t 285 ==> "
       "vegetables=t 250    conf:(0.88)",
       {"baking needs=t", "canned vegetables=t", "margarine=t", "dairy foods=t", "fruit=t"},
       {"vegetables=t"}}}},
    {"a miner's whole output: no header word is an item",
     {{"=== Run information ===", {}, {}},
      {"Scheme:       weka.associations.Apriori -N 10 -T 0 -C 0.9 -D 0.05", {}, {}},
      {"Relation:     weather.symbolic", {}, {}},
      {"Instances:    14", {}, {}},
      {"Attributes:   5", {}, {}},
      {"              outlook", {}, {}},
      {"              play", {}, {}},
      {"Minimum support: 0.15 (2 instances)", {}, {}},
      {"Minimum metric <confidence>: 0.9", {}, {}},
      {"Size of set of large itemsets L(1): 12", {}, {}},
      {"", {}, {}},
      {"Best rules found:", {}, {}},
      {" 1. outlook=overcast 4 ==> play=yes 4    conf:(1)", {"outlook=overcast"}, {"play=yes"}},
      {" 2. temperature=cool 4 ==> humidity=normal 4    conf:(1)",
       {"temperature=cool"},
       {"humidity=normal"}},
      {"=== Evaluation ===", {}, {}}}},
    {"words between items: the longest tail that makes a known name, else all of them",
     {{" 1. a=1 e f=2 3 ==> d=4 g 3    conf:(1)", {"a=1", "e f=2"}, {"d=4 g"}},
      {" 2. x y 3 ==> d=4 3    conf:(1)", {"x", "y"}, {"d=4"}},
      {" 3. a=1 x y b c=2 3 ==> d=4 3    conf:(1)", {"a=1 x y", "b c=2"}, {"d=4"}},
      {" 4. b c=5 2 ==> d=4 2    conf:(1)", {"b c=5"}, {"d=4"}}}},
}};

/// The token of line that begins with prefix, or nothing.
std::optional<std::string> TokenStartingWith(const std::string& line, std::string_view prefix) {
  // Splits at white space and takes the first match, so the prefix has to begin a token:
  // "<conf:(1)>" would not be found with "conf:(".
  std::istringstream in(line);
  for (std::string token; in >> token;)
    if (token.starts_with(prefix)) return token;
  return std::nullopt;
}

// Builds the expected side lists, counts and rule numbers from the tables above, then holds both
// readers against them: first the metadata run with its lists, index and filter, then the rule
// records of ParseRuleLog.
TEST(RealLogShapes, ValuesWithBlanksAndWholeOutputsReadAlike) {
  for (const LogShape& shape : kLogShapes) {
    SCOPED_TRACE(shape.name);
    // Three times over, so that every item is counted often enough to be listed.
    std::vector<const LogLine*> lines;
    for (int copy = 0; copy < 3; ++copy)
      for (const LogLine& line : shape.lines) lines.push_back(&line);
    std::string log;
    for (const LogLine* line : lines) log += line->text + "\n";
    Workspace ws;
    Analyse(ws, log);

    Strings premises, consequences;
    std::map<std::string, int> counts[2];
    std::map<std::string, std::vector<int>> rules_with[2];  // by side, item -> rule numbers
    for (std::size_t r = 0; r < lines.size(); ++r) {
      const LogLine& line = *lines[r];
      // Every input line gets a marker on both sides, header lines and the empty line included, so
      // markers number lines rather than rules.
      premises.push_back("&" + std::to_string(r));
      consequences.push_back("&" + std::to_string(r));
      premises.insert(premises.end(), line.premise.begin(), line.premise.end());
      consequences.insert(consequences.end(), line.consequence.begin(), line.consequence.end());
      // The confidence closes the rule's entries in the consequence list but is left out of the
      // counts, as it must not be printed among the frequent items.
      if (const auto conf = TokenStartingWith(line.text, "conf:(")) consequences.push_back(*conf);
      for (int side = 0; side < 2; ++side) {
        for (const std::string& item : side == 0 ? line.premise : line.consequence) {
          ++counts[side][item];
          rules_with[side][item].push_back(static_cast<int>(r));
        }
      }
    }
    EXPECT_EQ(ListTexts(ws, ws.tables.prem_list), premises);
    EXPECT_EQ(ListTexts(ws, ws.tables.cons_list), consequences);

    // The lists hold every item with its count and nothing else.
    Strings listed;
    // Drops the blank lines and the headings, which leaves the "item: count" lines of both sides
    // together.
    for (const std::string& line : LinesOf(ws.memo_result))
      if (!line.empty() && !line.starts_with("=Most")) listed.push_back(line);
    Strings expected_listed;
    // The sides are counted apart, so an item found on both gives two lines:
    // credit_amount='(-inf-6308]' is a premise in one rule and a consequence in two, which three
    // copies turn into 3 and 6.
    for (int side = 0; side < 2; ++side)
      for (const auto& [item, count] : counts[side])
        expected_listed.push_back(item + ": " + std::to_string(count));
    // Compared without regard to order, since the maps run by name while the printed lists are
    // ranked by count.
    EXPECT_THAT(listed, ::testing::UnorderedElementsAreArray(expected_listed));

    // Index lines, and the filter on each item: the rules that hold it, on each side.
    const Strings index[2] = {LinesOf(ws.Memo_DELETEME), LinesOf(ws.Memo_DELETEME2)};
    const Strings input = LinesOf(ws.Memo_input);
    for (int side = 0; side < 2; ++side) {
      for (const auto& [item, rules] : rules_with[side]) {
        for (const int r : rules) {
          EXPECT_THAT(index[side],
                      Contains(StartsWith(item + " -> " + std::to_string(r) + " !~ ")));
        }
        ws.memo_sRules.Clear();
        FilterItem(ws, item, true, true);
        Strings expected{"=Premisses with \"" + item + "\"="};
        // Looking up an item that this side lacks inserts an empty list, which gives the bare
        // heading that is expected. Inserting into a std::map leaves the iterators of the running
        // loop valid. Items added this way to the consequence map are visited again in the second
        // pass, where they have no index lines to check and only repeat the filter check.
        for (const int r : rules_with[0][item]) expected.push_back(input[r]);
        expected.push_back("=Consequences with \"" + item + "\"=");
        for (const int r : rules_with[1][item]) expected.push_back(input[r]);
        EXPECT_EQ(LinesOf(ws.memo_sRules), expected) << item;
      }
    }

    // The rule records: the rule lines, with the same items.
    const rules::ParsedLog parsed = rules::ParseRuleLog(log);
    // Header lines and the empty line must be passed over without being reported as bad.
    EXPECT_TRUE(parsed.bad_lines.empty());
    std::vector<std::pair<Strings, Strings>> records, expected_records;
    // Rows count rules only, unlike the markers: the 45 lines of the tripled miner's output give 6
    // records. The ids are turned back into names so that order and spelling are compared, and the
    // confidence is no part of a record's consequence.
    for (std::size_t row = 0; row < parsed.table.size(); ++row) {
      std::pair<Strings, Strings> record;
      for (const rules::ItemId id : parsed.table.Premise(row))
        record.first.emplace_back(parsed.table.ItemName(id));
      for (const rules::ItemId id : parsed.table.Consequence(row))
        record.second.emplace_back(parsed.table.ItemName(id));
      records.push_back(record);
    }
    // Takes the rule lines in log order, copies included, so repeated rules must stay separate
    // records and keep their order.
    for (const LogLine* line : lines)
      if (line->text.find(" ==> ") != std::string::npos)
        expected_records.emplace_back(line->premise, line->consequence);
    EXPECT_EQ(records, expected_records);
  }
}

}  // namespace
}  // namespace quorvel
