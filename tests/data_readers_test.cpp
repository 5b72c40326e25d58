// Transaction data read in its four layouts: hand-made texts for the corners of each, detection,
// the refusal, and the real data sets the fixture rule files were mined from.

#include "data_readers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "rule_formats.h"
#include "test_support.h"

namespace quorvel::rules {
namespace {

using Basket = std::vector<std::string>;
using Baskets = std::vector<Basket>;
using test_support::ReadFixture;

/// The layout's promises: ids once and ascending per transaction, every id named, names
/// distinct.
void ExpectWellFormed(const Transactions& data) {
  ASSERT_FALSE(data.offsets.empty());
  EXPECT_EQ(data.offsets.front(), 0u);
  EXPECT_EQ(data.offsets.back(), data.items.size());
  for (std::size_t t = 0; t < data.size(); ++t) {
    ASSERT_LE(data.offsets[t], data.offsets[t + 1]);
    for (std::uint32_t i = data.offsets[t]; i < data.offsets[t + 1]; ++i) {
      ASSERT_LT(data.items[i], data.item_names.size());
      if (i > data.offsets[t]) {
        ASSERT_LT(data.items[i - 1], data.items[i]) << "transaction " << t;
      }
    }
  }
  const std::unordered_set<std::string> distinct(data.item_names.begin(), data.item_names.end());
  EXPECT_EQ(distinct.size(), data.item_names.size());
}

/// Each transaction's item names, sorted.
Baskets BasketsOf(const Transactions& data) {
  Baskets baskets;
  for (std::size_t t = 0; t < data.size(); ++t) {
    Basket& basket = baskets.emplace_back();
    for (std::uint32_t i = data.offsets[t]; i < data.offsets[t + 1]; ++i) {
      basket.push_back(data.item_names[data.items[i]]);
    }
    std::sort(basket.begin(), basket.end());
  }
  return baskets;
}

DataFile Read(std::string_view text, std::optional<DataFormat> format = std::nullopt,
              std::optional<std::string> missing = std::nullopt) {
  DataFile file = ReadDataFile(text, {format, std::move(missing)});
  ExpectWellFormed(file.transactions);
  return file;
}

/// The message of the refusal, or "" when the text is read.
std::string Refusal(std::string_view text, std::optional<DataFormat> format = std::nullopt) {
  try {
    ReadDataFile(text, {format, std::nullopt});
  } catch (const DataFormatError& error) {
    return error.what();
  }
  return "";
}

TEST(DataFormatNames, RoundTrip) {
  for (const DataFormat format :
       {DataFormat::Table, DataFormat::Basket, DataFormat::Single, DataFormat::Spmf}) {
    EXPECT_EQ(ParseDataFormat(DataFormatName(format)), format);
  }
  EXPECT_EQ(DataFormatName(DataFormat::Spmf), "spmf");
  EXPECT_EQ(ParseDataFormat("Table"), std::nullopt);
}

struct LayoutCase {
  const char* name;
  std::string text;
  std::optional<DataFormat> format;
  std::optional<std::string> missing;
  DataFormat read_as;
  Baskets baskets;
};

class LayoutCases : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutCases, GiveTheItemSets) {
  const LayoutCase& c = GetParam();
  const DataFile file = Read(c.text, c.format, c.missing);
  EXPECT_EQ(file.format, c.read_as);
  EXPECT_EQ(BasketsOf(file.transactions), c.baskets);
  EXPECT_TRUE(file.skipped.empty());
}

INSTANTIATE_TEST_SUITE_P(
    DataReaders, LayoutCases,
    testing::Values(
        LayoutCase{"TableQuotedCells",
                   "income,name\n\"$0-$40,000\",\"say \"\"hi\"\"\"\n\"$40,000+\",plain\n",
                   std::nullopt,
                   std::nullopt,
                   DataFormat::Table,
                   {{"income=$0-$40,000", "name=say \"hi\""}, {"income=$40,000+", "name=plain"}}},
        // Blanks around a cell go, blanks inside stay; an empty cell and the missing text are
        // no items; a short row leaves its last columns empty; a row of nothing is an empty
        // transaction; blank lines are none.
        LayoutCase{"TableMissingAndEmpty",
                   "a;b;c\n x y ;?;1\n\n;;\nNA;2\n",
                   std::nullopt,
                   std::string("?"),
                   DataFormat::Table,
                   {{"a=x y", "c=1"}, {}, {"a=NA", "b=2"}}},
        LayoutCase{"TableTabsCrLfAndByteOrderMark",
                   "\xEF\xBB\xBFx\ty\ty\r\n1\t2\t2\r\n\r\n",
                   std::nullopt,
                   std::string("NA"),
                   DataFormat::Table,
                   {{"x=1", "y=2"}}},  // two columns of one name: the item once
        LayoutCase{"BasketQuotedItems",
                   "\"income=$40,000+\",sex=male,,citrus fruit\nsex=male,sex=male\n,,\n",
                   std::nullopt,
                   std::nullopt,
                   DataFormat::Basket,
                   {{"citrus fruit", "income=$40,000+", "sex=male"}, {"sex=male"}, {}}},
        LayoutCase{
            "BasketOfOneLine", "a,b", std::nullopt, std::nullopt, DataFormat::Basket, {{"a", "b"}}},
        LayoutCase{"BasketForcedOnAHeader",
                   "x,y\n1,2\n",
                   DataFormat::Basket,
                   std::nullopt,
                   DataFormat::Basket,
                   {{"x", "y"}, {"1", "2"}}},
        // The rows of transaction 7 stand apart; the transactions keep the order of their first
        // row; a row of no item still makes its transaction.
        LayoutCase{"SingleRowsApart",
                   "transaction,item\n7,milk\n3,bread\n7,eggs\n9,\n3,bread\n7,bread\n",
                   std::nullopt,
                   std::nullopt,
                   DataFormat::Single,
                   {{"bread", "eggs", "milk"}, {"bread"}, {}}},
        LayoutCase{"SingleForcedWithMoreColumns",
                   "tid;item;price\nt1;a;3\nt2;b;4\nt1;c;5\n",
                   DataFormat::Single,
                   std::nullopt,
                   DataFormat::Single,
                   {{"a", "c"}, {"b"}}},
        // Names from the @ITEM lines; an id without one is named by its number; comment lines
        // and other @ lines are passed over; an id twice in a line is one item.
        LayoutCase{"SpmfNamedIds",
                   "@CONVERTED_FROM_TEXT\n@ITEM=1=income=$40,000+\n# a comment\n% another\n"
                   "@ITEM=2=sex=male\n1 2  3\n\t2 2\n01\n",
                   std::nullopt,
                   std::nullopt,
                   DataFormat::Spmf,
                   {{"3", "income=$40,000+", "sex=male"}, {"sex=male"}, {"income=$40,000+"}}},
        // @ITEM lines after the transactions name them too; two ids of one name are one item.
        LayoutCase{"SpmfNamesLastAndShared",
                   "5 6\n6\n@ITEM=5=x\n@ITEM=6=x\n",
                   DataFormat::Spmf,
                   std::nullopt,
                   DataFormat::Spmf,
                   {{"x"}, {"x"}}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(TableData, SkipsARowWithMoreCellsThanTheHeaderAndSaysWhere) {
  const DataFile file = Read("a,b\n1,2\n\n3,4,5\n6,7\n");
  EXPECT_EQ(BasketsOf(file.transactions), (Baskets{{"a=1", "b=2"}, {"a=6", "b=7"}}));
  ASSERT_EQ(file.skipped.size(), 1u);
  EXPECT_EQ(file.skipped[0].line, 4u);
  EXPECT_EQ(file.skipped[0].reason, "3 cells, more than the header's 2");
}

TEST(DataReaders, JudgeTheFirstThousandLinesAndSkipBadOnesAfter) {
  std::string spmf;
  for (int i = 0; i < 1000; ++i) spmf += "1 2\n";
  const DataFile file = Read(spmf + "1 x\n3\n");
  EXPECT_EQ(file.format, DataFormat::Spmf);
  EXPECT_EQ(file.transactions.size(), 1001u);
  ASSERT_EQ(file.skipped.size(), 1u);
  EXPECT_EQ(file.skipped[0].line, 1001u);
  EXPECT_EQ(file.skipped[0].reason, "\"x\" is not an item id");

  // The same line among the judged ones refuses the layout.
  EXPECT_EQ(Refusal("1 2\n1 x\n", DataFormat::Spmf),
            "the data is not in the spmf layout:\n  spmf: line 2 \"1 x\": \"x\" is not an item id");
}

struct DetectionCase {
  const char* name;
  std::string text;
  DataFormat format;
};

class Detection : public testing::TestWithParam<DetectionCase> {};

TEST_P(Detection, PicksTheLayout) {
  EXPECT_EQ(Read(GetParam().text).format, GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(
    DataReaders, Detection,
    testing::Values(
        DetectionCase{"NumbersAreSpmf", "1 2 3\n4 5\n", DataFormat::Spmf},
        DetectionCase{"ItemLinesAndNumbersAreSpmf", "@ITEM=1=a\n1\n", DataFormat::Spmf},
        DetectionCase{"TwoColumnHeaderIsSingle", "transaction,item\n1,a\n1,b\n2,a\n",
                      DataFormat::Single},
        DetectionCase{"WiderHeaderIsTable", "outlook,windy,play\nsunny,TRUE,no\nrainy,FALSE,yes\n",
                      DataFormat::Table},
        DetectionCase{"OneColumnHeaderIsTable", "x\n1\n2\n", DataFormat::Table},
        // Items of the first line that recur: no header.
        DetectionCase{"RecurringFirstLineIsBasket", "milk,bread\nbread\nmilk,eggs\n",
                      DataFormat::Basket},
        DetectionCase{"TwoItemBasketsAreNoSingle", "a,b\nb,c\n", DataFormat::Basket},
        DetectionCase{"OneLineIsBasket", "x,y,z\n", DataFormat::Basket},
        // Two columns where no first value recurs: each row would be a transaction of one item.
        DetectionCase{"TwoColumnsOfDistinctIdsAreTable", "id,class\n1,a\n2,a\n",
                      DataFormat::Table}),
    [](const testing::TestParamInfo<DetectionCase>& info) { return info.param.name; });

TEST(DataReaders, RefuseATextOfNoLayoutNamingEachLayoutsFirstFailingLine) {
  EXPECT_EQ(Refusal("\"a,b\nc\n"),
            "the data is in none of the layouts:\n"
            "  table: line 1 \"\"a,b\": a quoted field does not end (or text follows its quote)\n"
            "  basket: line 1 \"\"a,b\": a quoted field does not end (or text follows its quote)\n"
            "  single: line 1 \"\"a,b\": a quoted field does not end (or text follows its quote)\n"
            "  spmf: line 1 \"\"a,b\": \"\"a,b\" is not an item id");
  EXPECT_EQ(Refusal(" \r\n\n"),
            "the data is in none of the layouts:\n"
            "  table: the text has no line that is not blank\n"
            "  basket: the text has no line that is not blank\n"
            "  single: the text has no line that is not blank\n"
            "  spmf: no line of item ids");
  // Binary bytes are no data; the message shows them escaped.
  EXPECT_NE(Refusal(std::string("a,b\nc\0d,e\n", 10))
                .find("basket: line 2 \"c\\x00d,e\": a NUL byte: not a text file"),
            std::string::npos);
}

TEST(DataReaders, RefuseAForcedLayoutThatDoesNotFit) {
  EXPECT_EQ(Refusal("a,,c\n1,2,3\n", DataFormat::Table),
            "the data is not in the table layout:\n"
            "  table: line 1 \"a,,c\": column 2 of the header has no name");
  EXPECT_EQ(Refusal("transaction\n1\n", DataFormat::Single),
            "the data is not in the single layout:\n  single: line 1 \"transaction\": not a header "
            "of at least two columns, transaction and item");
  EXPECT_EQ(Refusal("t,i\n1\n", DataFormat::Single),
            "the data is not in the single layout:\n  single: line 2 \"1\": no item after the "
            "transaction");
  EXPECT_EQ(Refusal("a,b\n", DataFormat::Table),
            "the data is not in the table layout:\n  table: line 1 \"a,b\": a header and no row "
            "after it");
  EXPECT_EQ(
      Refusal("@ITEM=x=milk\n1\n", DataFormat::Spmf),
      "the data is not in the spmf layout:\n  spmf: line 1 \"@ITEM=x=milk\": not @ITEM=ID=NAME "
      "with a whole number as ID and a name");
}

// Income as a table, as baskets and as an SPMF database holds the same transactions.
TEST(DataFixtures, IncomeInThreeLayoutsIsTheSameData) {
  const DataFile table = Read(ReadFixture("data/income_head.table.csv"));
  const DataFile basket = Read(ReadFixture("data/income_head.basket.csv"));
  const DataFile spmf = Read(ReadFixture("data/income_head.spmf.txt"));
  EXPECT_EQ(table.format, DataFormat::Table);
  EXPECT_EQ(basket.format, DataFormat::Basket);
  EXPECT_EQ(spmf.format, DataFormat::Spmf);
  EXPECT_EQ(table.transactions.size(), 500u);
  const Baskets baskets = BasketsOf(table.transactions);
  EXPECT_EQ(BasketsOf(basket.transactions), baskets);
  EXPECT_EQ(BasketsOf(spmf.transactions), baskets);
  EXPECT_EQ(baskets[0].front(), "age=35+");
  EXPECT_TRUE(std::count(baskets[0].begin(), baskets[0].end(), "income=$40,000+"));
  for (const DataFile* file : {&table, &basket, &spmf}) EXPECT_TRUE(file->skipped.empty());
}

TEST(DataFixtures, MushroomAsSinglePairs) {
  const DataFile file = Read(ReadFixture("data/mushroom_head.single.csv"));
  EXPECT_EQ(file.format, DataFormat::Single);
  ASSERT_EQ(file.transactions.size(), 100u);
  EXPECT_EQ(file.transactions.offsets[1], 22u);  // transaction 1 has no value for one column
  const Baskets baskets = BasketsOf(file.transactions);
  EXPECT_TRUE(std::count(baskets[0].begin(), baskets[0].end(), "Class=poisonous"));
}

TEST(DataFixtures, WeatherAndIrisTables) {
  const DataFile weather = Read(ReadFixture("data/weather_nominal.table.csv"));
  EXPECT_EQ(weather.format, DataFormat::Table);
  EXPECT_EQ(weather.transactions.size(), 14u);
  EXPECT_EQ(weather.transactions.item_names.size(), 12u);
  EXPECT_EQ(BasketsOf(weather.transactions)[0], (Basket{"humidity=high", "outlook=sunny", "play=no",
                                                        "temperature=hot", "windy=FALSE"}));

  const DataFile iris = Read(ReadFixture("data/iris_disc3.table.csv"));
  EXPECT_EQ(iris.transactions.size(), 150u);
  EXPECT_EQ(iris.transactions.item_names.size(), 15u);
  EXPECT_EQ(iris.transactions.items.size(), 150u * 5);
}

struct ItemNameCase {
  std::string rule_item;
  std::string data_item;
};

TEST(DataItemName, DropsTheMinersQuotes) {
  const ItemNameCase cases[] = {
      {"sepallength='(-inf-5.5]'", "sepallength=(-inf-5.5]"},
      {"class=Iris-setosa", "class=Iris-setosa"},
      {"'sepal length'='(5.5-6.7]'", "sepal length=(5.5-6.7]"},
      {"x='a=b'", "x=a=b"},
      {"x='it\\'s'", "x=it's"},
      {"'whole item'", "whole item"},
      {"o'brien=yes", "o'brien=yes"},  // no quoted part
      {"x='", "x='"},
      {"income=$0-$40,000", "income=$0-$40,000"},
  };
  for (const ItemNameCase& c : cases) EXPECT_EQ(DataItemName(c.rule_item), c.data_item);
}

// Every item of the rules mined from iris names an item of iris's data.
TEST(DataItemName, MatchesTheIrisRulesToTheirData) {
  const DataFile iris = Read(ReadFixture("data/iris_disc3.table.csv"));
  const std::set<std::string> data_items(iris.transactions.item_names.begin(),
                                         iris.transactions.item_names.end());
  auto read = ReadRuleFile(ReadFixture("iris_disc3_conv_200.rules"));
  ASSERT_TRUE(std::holds_alternative<RuleFile>(read));
  const RuleTable& rules = std::get<RuleFile>(read).table;
  ASSERT_GT(rules.ItemCount(), 10u);
  for (ItemId id = 0; id < rules.ItemCount(); ++id) {
    EXPECT_TRUE(data_items.count(DataItemName(rules.ItemName(id)))) << rules.ItemName(id);
  }
}

}  // namespace
}  // namespace quorvel::rules
