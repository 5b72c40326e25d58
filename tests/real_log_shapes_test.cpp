// The line shapes of real rule logs: measures after the confidence, items with decimal dots,
// items whose names hold blanks, items that begin with a digit or "&".

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "char_frequency.h"
#include "item_filter.h"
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
  return "1. " + body + "\n2. " + body + "\n3. " + body + "\n";
}

/// The side list of three rules: each rule's marker followed by its entries.
Strings ThreeTimes(const Strings& entries) {
  Strings list;
  for (int r = 0; r < 3; ++r) {
    list.push_back("&" + std::to_string(r));
    list.insert(list.end(), entries.begin(), entries.end());
  }
  return list;
}

/// What the filter copies for an item found once per rule on one side.
Strings FilterOutput(const std::string& item, const std::string& log, bool premise) {
  Strings out{"=Premisses with \"" + item + "\"="};
  const Strings rules = [&] {
    Strings lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }();
  if (premise) out.insert(out.end(), rules.begin(), rules.end());
  out.push_back("=Consequences with \"" + item + "\"=");
  if (!premise) out.insert(out.end(), rules.begin(), rules.end());
  return out;
}

struct ShapeCase {
  const char* name;
  std::string body;  ///< one rule without its number
  Strings premises;  ///< the premise side list of one rule, after its marker
  Strings consequences;
  std::string premise_item;  ///< filtered for: found in every rule's premise side
  std::string consequence_item;
  std::string measure;  ///< filtered for: found nowhere
};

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
    EXPECT_THAT(result, Not(Contains(HasSubstr(":("))));
    for (int r = 0; r < 3; ++r) {
      const std::string rule = " -> " + std::to_string(r) + " !~ ";
      EXPECT_THAT(LinesOf(ws.Memo_DELETEME), Contains(StartsWith(c.premise_item + rule)));
      EXPECT_THAT(LinesOf(ws.Memo_DELETEME2), Contains(StartsWith(c.consequence_item + rule)));
    }

    for (const auto& [item, premise] :
         {std::pair{c.premise_item, true}, std::pair{c.consequence_item, false}}) {
      ws.memo_sRules.Clear();
      FilterItem(ws, item, true, true);
      EXPECT_THAT(LinesOf(ws.memo_sRules), ElementsAreArray(FilterOutput(item, log, premise)));
    }
    ws.memo_result.Clear();
    FilterItem(ws, c.measure, true, true);
    EXPECT_EQ(LinesOf(ws.memo_result).back(), "Lines with \"" + c.measure + "\": 0");
  }
}

TEST(RealLogShapes, CharacterFrequencyCountsNoMeasures) {
  Workspace ws;
  Analyse(ws, ThreeRules(kShapes[1].body));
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
  ASSERT_EQ(rules.size(), 13u);

  struct Case {
    std::string item;
    std::vector<int> premise_rules, consequence_rules;
  };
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

}  // namespace
}  // namespace quorvel
