// The writers' output read back with real parsers: libcsv for CSV, nlohmann::json for JSON.

#include "rule_writers.h"

#include <csv.h>
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "format_in_blocks.h"
#include "rule_query.h"
#include "rule_table.h"

namespace quorvel::rules {
namespace {

using Records = std::vector<std::vector<std::string>>;

// Names with commas, quotes, blanks, a backslash, UTF-8 and a byte that is not UTF-8.
const std::string kLog =
    "Instances: 20\n"
    "1. x=\"a,b\" bread and cake=t 10 ==> c=1 8    conf:(0.8) < lift:(1.5)> lev:(-0.1) [-5] "
    "conv:(2)\n"
    "2. Aussicht=雨 10 ==> back\\slash=1 bad=\xff 9    conf:(0.9)\n"
    "3. a=1 3 ==> c=1 1    conf:(0.333333)\n";

std::string Written(const RuleTable& table, Format format) {
  std::ostringstream out;
  WriteRules(table, AllRows(table), format, out);
  return out.str();
}

Records ReadCsv(const std::string& text) {
  // libcsv hands over fields and record ends separately. The list starts with one empty record so
  // that the first field has a record to go into, and each record end opens the next.
  struct State {
    Records records{{}};
  } state;
  csv_parser parser;
  // With CSV_STRICT a misplaced quote stops csv_parse early, so it returns less than the text's
  // size. With CSV_STRICT_FINI an unclosed quote makes csv_fini fail.
  csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
  // libcsv takes plain function pointers, so the callbacks capture nothing and reach the records
  // through the void pointer. The size is needed because the field's bytes are not
  // null-terminated.
  const auto on_field = [](void* data, std::size_t size, void* s) {
    static_cast<State*>(s)->records.back().emplace_back(static_cast<char*>(data), size);
  };
  const auto on_record = [](int, void* s) { static_cast<State*>(s)->records.emplace_back(); };
  EXPECT_EQ(csv_parse(&parser, text.data(), text.size(), on_field, on_record, &state), text.size());
  EXPECT_EQ(csv_fini(&parser, on_field, on_record, &state), 0);
  csv_free(&parser);
  state.records.pop_back();  // the empty record after the last line break
  return state.records;
}

class RuleWritersTest : public ::testing::Test {
 protected:
  RuleWritersTest() : table_(ParseRuleLog(kLog).table) {}
  RuleTable table_;
};

TEST_F(RuleWritersTest, CsvReadsBackFieldForField) {
  const std::string csv = Written(table_, Format::Csv);
  EXPECT_NE(csv.find("\r\n"), std::string::npos);  // RFC 4180 line ends
  const Records records = ReadCsv(csv);
  ASSERT_EQ(records.size(), 4u);
  const std::vector<std::string> header(RuleFieldNames().begin(), RuleFieldNames().end());
  EXPECT_EQ(records[0], header);
  // The last numbers are derived: 8 of 20 instances give 0.4, 10 of 20 give 0.5, and 0.8 / 1.5
  // gives 0.5333333333333333.
  EXPECT_EQ(records[1],
            (std::vector<std::string>{"1", "2", "{x=\"a,b\",bread and cake=t}", "{c=1}", "10", "8",
                                      "0.8", "1.5", "-0.1", "-5", "2", "lift", "0.4", "0.5",
                                      "0.5333333333333333", "miner", "20"}));
  EXPECT_EQ(records[2][3], "{back\\slash=1,bad=\xff}");  // CSV keeps the bytes
  EXPECT_EQ(records[2][7], "");                          // absent lift
  EXPECT_EQ(records[3][6], "0.333333");
  // Rule 3 holds for 1 of 20 instances. The comparison is exact, so a text with too few digits
  // would fail here.
  EXPECT_EQ(std::stod(records[3][12]), 1.0 / 20);  // shortest text, same value
}

// The parser throws on malformed JSON and on bytes that are not UTF-8, so parsing alone already
// tests the escaping.
TEST_F(RuleWritersTest, JsonReadsBackWithTypes) {
  const auto json = nlohmann::json::parse(Written(table_, Format::Json));
  ASSERT_TRUE(json.is_array());
  ASSERT_EQ(json.size(), 3u);
  const auto& first = json[0];
  EXPECT_EQ(first["rule"], 1);
  EXPECT_EQ(first["line"], 2);
  // A braced list of plain strings becomes a JSON array; a list of key and value pairs, as in the
  // item test, becomes an object.
  EXPECT_EQ(first["premise"], (nlohmann::json{"x=\"a,b\"", "bread and cake=t"}));
  EXPECT_EQ(first["lev"], -0.1);
  EXPECT_EQ(first["lev_count"], -5);
  EXPECT_EQ(first["ranked_by"], "lift");
  EXPECT_EQ(first["support"], 0.4);
  EXPECT_EQ(first["consequence_support"].get<double>(), 0.8 / 1.5);
  const auto& second = json[1];
  EXPECT_EQ(second["premise"][0], "Aussicht=雨");
  // JSON text must be UTF-8, so the lone byte 0xFF comes back as U+FFFD, while CSV and TSV keep
  // it.
  EXPECT_EQ(second["consequence"], (nlohmann::json{"back\\slash=1", "bad=\xEF\xBF\xBD"}));
  EXPECT_TRUE(second["lift"].is_null());
  EXPECT_TRUE(second["ranked_by"].is_null());
  std::vector<std::string> keys;
  // The key count is compared but not the order, since nlohmann::json sorts an object's keys and
  // the written order is lost in parsing.
  for (const auto& [key, value] : first.items()) keys.push_back(key);
  EXPECT_EQ(keys.size(), RuleFieldNames().size());
  EXPECT_EQ(Written(ParseRuleLog("").table, Format::Json), "[]\n");
}

TEST_F(RuleWritersTest, TsvEscapesAndTextAligns) {
  const std::string tsv = Written(table_, Format::Tsv);
  // In TSV the one backslash of the item is written as two, and the tab after the brace ends the
  // field.
  EXPECT_NE(tsv.find("{back\\\\slash=1,bad=\xff}\t"), std::string::npos) << tsv;

  const std::string text = Written(table_, Format::Text);
  std::istringstream lines(text);
  std::string line;
  std::vector<std::size_t> arrow_at;
  while (std::getline(lines, line)) arrow_at.push_back(line.find(" ==> "));
  ASSERT_EQ(arrow_at.size(), 4u);
  // Every column before the rule is padded to one width: the rules start in one column.
  const std::size_t rule_column = text.find("premise ==> consequence");
  // The heading is the first line, so its position in the text is its column. For the first rule
  // the column is the distance from the character after the first line break.
  EXPECT_EQ(text.find("x=\"a,b\"") - text.find('\n') - 1, rule_column);
}

TEST_F(RuleWritersTest, ItemsInEveryFormat) {
  const auto counts = CountItems(table_, AllRows(table_));
  std::ostringstream csv, json;
  WriteItems(table_, counts, Format::Csv, csv);
  WriteItems(table_, counts, Format::Json, json);
  const Records records = ReadCsv(csv.str());
  EXPECT_EQ(records[0], (std::vector<std::string>{"item", "premise", "consequence", "rules"}));
  // c=1 is in the consequences of rules 1 and 3 and in no premise, hence 0, 2 and 2. It is the one
  // item that more than one rule holds.
  EXPECT_EQ(records[1], (std::vector<std::string>{"c=1", "0", "2", "2"}));
  const auto parsed = nlohmann::json::parse(json.str());
  EXPECT_EQ(parsed[0],
            (nlohmann::json{{"item", "c=1"}, {"premise", 0}, {"consequence", 2}, {"rules", 2}}));
}

TEST(FormatNumber, ShortestRoundTrip) {
  for (const double value : {0.1, 1.0 / 3, 1e-7, 123456789.0, -0.05, 2.0}) {
    EXPECT_EQ(std::stod(FormatNumber(value)), value);
  }
  EXPECT_EQ(FormatNumber(0.66), "0.66");
  EXPECT_EQ(FormatNumber(3), "3");
}

// Blocks formatted two at a time reach the sink in order, at and around the block size.
TEST(FormatInBlocks, HandsTheBlocksOnInOrder) {
  // With blocks of 16384 entries, 50000 make three full blocks and a last one of 848, and 0 must
  // leave the sink's text empty.
  for (const std::size_t count : {0u, 1u, 16383u, 16384u, 16385u, 50000u}) {
    std::string expected;
    for (std::size_t i = 0; i < count; ++i) expected += std::to_string(i) + '\n';
    std::string written;
    FormatInBlocks(
        count,
        [](std::size_t begin, std::size_t end, std::string& text) {
          // The formatter writes to the text it is handed and to nothing shared, so two blocks can
          // be formatted at once.
          for (std::size_t i = begin; i < end; ++i) text += std::to_string(i) + '\n';
        },
        [&](std::string_view block) { written += block; });
    EXPECT_EQ(written, expected) << count << " entries";
  }
}

// A big table's columns are measured in two halves at once: a cell of either half widens its
// column, and a field that only one half has is a column.
TEST(TextTable, MeasuresBothHalvesOfABigTable) {
  // Row 0 lies in the first half and row 39999 in the second, so each half in turn is the one that
  // has the lift.
  for (const std::size_t wide_at : {std::size_t{0}, std::size_t{39999}}) {
    std::string log;
    for (std::size_t i = 0; i < 40000; ++i) {
      log += std::to_string(i + 1) + ". a=1 2 ==> b=1 1    conf:(0.5)";
      if (i == wide_at) log += " lift:(1.23456789)";
      log += '\n';
    }
    const RuleTable table = ParseRuleLog(log).table;
    std::istringstream lines(Written(table, Format::Text));
    std::string line;
    std::getline(lines, line);
    // The value 1.23456789 takes 10 characters and the heading 4, so 6 of the 8 blanks are padding
    // and the rest part the columns.
    EXPECT_NE(line.find("        lift"), std::string::npos) << line;
    const std::size_t rule_column = line.find("premise ==> consequence");
    std::size_t rows = 0;
    while (std::getline(lines, line)) {
      // ASSERT stops at the first misaligned row instead of reporting thousands.
      ASSERT_EQ(line.find("a=1 ==> b=1"), rule_column) << line;
      ++rows;
    }
    // The row count makes sure that the loop above did not pass for want of lines.
    EXPECT_EQ(rows, 40000u);
  }
}

}  // namespace
}  // namespace quorvel::rules
