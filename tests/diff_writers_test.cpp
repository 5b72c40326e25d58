// The diff's records written and read back: CSV with libcsv, JSON with nlohmann::json, and the
// aligned text table.

#include "diff_writers.h"

#include <csv.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <numeric>
#include <string>
#include <vector>

#include "diff.h"
#include "rule_table.h"

namespace quorvel::rules {
namespace {

using Records = std::vector<std::vector<std::string>>;

// Parses the text with libcsv and expects no error. The list starts with one empty record, a field
// goes into the last record and a record end opens a new one, so an empty record is left over at
// the end and is dropped before returning.
Records ReadCsv(const std::string& text) {
  struct State {
    Records records{{}};
  } state;
  csv_parser parser;
  // CSV_STRICT makes a misplaced quote stop csv_parse short of the full size, and CSV_STRICT_FINI
  // makes csv_fini fail on a quoted field left open. Without them libcsv would accept such text.
  csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
  // Neither callback captures anything, because libcsv takes plain function pointers; the records
  // reach them through the void pointer.
  const auto on_field = [](void* data, std::size_t size, void* s) {
    static_cast<State*>(s)->records.back().emplace_back(static_cast<char*>(data), size);
  };
  const auto on_record = [](int, void* s) { static_cast<State*>(s)->records.emplace_back(); };
  EXPECT_EQ(csv_parse(&parser, text.data(), text.size(), on_field, on_record, &state), text.size());
  EXPECT_EQ(csv_fini(&parser, on_field, on_record, &state), 0);
  csv_free(&parser);
  state.records.pop_back();
  return state.records;
}

class DiffWritersTest : public ::testing::Test {
 protected:
  // Rule 1 of the old log and rule 3 of the new one are the same rule with its premise items
  // swapped, at 1000000/2000000 = 0.5 and 1500000/2000000 = 0.75. Rules 2 and 4 are in one log
  // only. Just the old log states its number of instances, which a support needs.
  DiffWritersTest()
      : old_(ParseRuleLog("Instances: 1000000\n"
                          " 1. x=\"a,b\" bread and cake=t 2000000 ==> c=1 1000000    conf:(0.5)\n"
                          " 2. gone=1 10 ==> c=1 5    conf:(0.5)\n")
                 .table),
        new_(ParseRuleLog(" 3. bread and cake=t x=\"a,b\" 2000000 ==> c=1 1500000    conf:(0.75) "
                          "lift:(1.5)\n"
                          " 4. new=1 10 ==> c=1 5    conf:(0.5)\n")
                 .table),
        diff_(DiffRules(old_, new_)) {}

  // Selects every record by its index, 0 to n-1, and joins the pieces the writer hands to the
  // callback.
  std::string Written(Format format) {
    std::vector<std::size_t> all(diff_.records.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    std::string text;
    WriteDiff({old_, new_}, diff_, all, format, [&](std::string_view piece) { text += piece; });
    return text;
  }

  // old_ and new_ must stay declared before diff_: members are initialized in declaration order,
  // and diff_ is computed from both.
  RuleTable old_;
  RuleTable new_;
  RuleDiff diff_;
};

TEST_F(DiffWritersTest, CsvReadsBackFieldForField) {
  const Records records = ReadCsv(Written(Format::Csv));
  ASSERT_EQ(records.size(), 4u);
  const auto& names = DiffRecordFieldNames();
  EXPECT_EQ(records[0], std::vector<std::string>(names.begin(), names.end()));
  ASSERT_EQ(records[1].size(), names.size());
  // The name has to be one of DiffRecordFieldNames(), since the position of a name not found would
  // lie past the end of the row.
  const auto field = [&](std::size_t row, std::string_view name) {
    return records[row][static_cast<std::size_t>(std::find(names.begin(), names.end(), name) -
                                                 names.begin())];
  };
  EXPECT_EQ(field(1, "status"), "changed");
  EXPECT_EQ(field(1, "premise"), "{bread and cake=t,x=\"a,b\"}");  // the new rule's order
  EXPECT_EQ(field(1, "old_count"), "1000000");                     // counts as integers
  EXPECT_EQ(field(1, "delta_count"), "500000");
  EXPECT_EQ(field(1, "old_support"), "1");
  EXPECT_EQ(field(1, "new_support"), "");  // the new file gave no dataset size
  EXPECT_EQ(field(1, "delta_conf"), "0.25");
  EXPECT_EQ(field(1, "old_lift"), "");
  EXPECT_EQ(field(1, "new_lift"), "1.5");
  EXPECT_EQ(std::stod(field(1, "change_p")), 0);  // far below the double range
  EXPECT_EQ(field(2, "status"), "gained");
  EXPECT_EQ(field(2, "old_rule"), "");
  EXPECT_EQ(field(2, "change_p"), "");
  EXPECT_EQ(field(3, "status"), "lost");
  EXPECT_EQ(field(3, "premise"), "{gone=1}");
}

TEST_F(DiffWritersTest, JsonReadsBackWithTypes) {
  const auto json = nlohmann::json::parse(Written(Format::Json));
  ASSERT_EQ(json.size(), 3u);
  EXPECT_EQ(json[0]["status"], "changed");
  EXPECT_EQ(json[0]["premise"], (nlohmann::json{"bread and cake=t", "x=\"a,b\""}));
  EXPECT_EQ(json[0]["new_count"], 1500000);
  EXPECT_EQ(json[0]["delta_conf"], 0.25);
  EXPECT_TRUE(json[0]["delta_lift"].is_null());
  EXPECT_EQ(json[0]["change_p"], 0);
  EXPECT_EQ(json[1]["new_rule"], 4);
  EXPECT_TRUE(json[1]["old_rule"].is_null());
  EXPECT_EQ(json[2]["old_rule"], 2);
  std::vector<std::string> keys;
  // Values that are absent must be written as null, not left out, or the object would have fewer
  // keys than there are fields.
  for (const auto& [key, value] : json[0].items()) keys.push_back(key);
  EXPECT_EQ(keys.size(), DiffRecordFieldNames().size());
  std::string empty;
  WriteDiff({old_, new_}, diff_, {}, Format::Json, [&](std::string_view piece) { empty += piece; });
  EXPECT_EQ(empty, "[]\n");
}

// A column without a value in any record, such as old_lift or new_support, is left out. In the
// columns kept, "-" stands for an absent value. The lost rule's support is 5/1000000, printed as
// 5e-06.
TEST_F(DiffWritersTest, TextShowsTheColumnsSomeRecordHas) {
  EXPECT_EQ(Written(Format::Text),
            "status   old_rule  new_rule  old_count  new_count  delta_count  old_premise_count  "
            "new_premise_count  delta_premise_count  old_support  old_conf  new_conf  delta_conf  "
            "new_lift  change_p  change_p_adjusted  premise ==> consequence\n"
            "changed         1         3    1000000    1500000       500000            2000000  "
            "          2000000                    0            1       0.5      0.75        0.25  "
            "     1.5         0                  0  bread and cake=t x=\"a,b\" ==> c=1\n"
            "gained          -         4          -          5            -                  -  "
            "               10                    -            -         -       0.5           -  "
            "       -         -                  -  new=1 ==> c=1\n"
            "lost            2         -          5          -            -                 10  "
            "                -                    -        5e-06       0.5         -           -  "
            "       -         -                  -  gone=1 ==> c=1\n");
}

}  // namespace
}  // namespace quorvel::rules
