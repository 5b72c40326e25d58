// libFuzzer target: arbitrary bytes as transaction data of any layout, detected or forced,
// with or without a missing-value text. Every input is read, with its skipped lines in order, or
// refused with a message; what is read keeps the layout's promises, and reading it again as the
// layout detected gives the same transactions.
//
// Input layout: two header bytes, the missing-value text, then the data.
//   byte 0: bits 0-1 the forced layout (table, basket, single, spmf), bit 2 force it (else
//           detected), bit 3 give the missing-value text
//   byte 1: the length of the missing-value text

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "data_readers.h"
#include "fuzz_checks.h"

namespace quorvel::fuzz {
namespace {

using namespace quorvel::rules;

constexpr DataFormat kFormats[] = {DataFormat::Table, DataFormat::Basket, DataFormat::Single,
                                   DataFormat::Spmf};

std::size_t LineCount(std::string_view text) {
  std::size_t lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++lines;
    }
  }
  return lines + 1;
}

void CheckTransactions(const Transactions& data) {
  Require(!data.offsets.empty() && data.offsets.front() == 0, "the offsets start at 0");
  Require(data.offsets.back() == data.items.size(), "the offsets end at the items' end");
  for (std::size_t t = 0; t < data.size(); ++t) {
    Require(data.offsets[t] <= data.offsets[t + 1], "offsets ascending");
    for (std::uint32_t i = data.offsets[t]; i < data.offsets[t + 1]; ++i) {
      Require(data.items[i] < data.item_names.size(), "an id of a named item");
      Require(i == data.offsets[t] || data.items[i - 1] < data.items[i],
              "ids ascending and once in a transaction");
    }
  }
  const std::unordered_set<std::string_view> names(data.item_names.begin(), data.item_names.end());
  Require(names.size() == data.item_names.size(), "item names distinct");
}

void CheckSkipped(const DataFile& file, std::size_t lines) {
  std::size_t last = 0;
  for (const SkippedDataLine& skipped : file.skipped) {
    Require(skipped.line > last && skipped.line <= lines, "skipped lines in order, once each");
    Require(!skipped.reason.empty(), "a skipped line says why");
    last = skipped.line;
  }
}

}  // namespace
}  // namespace quorvel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel::fuzz;
  InputParts<2> parts(data, size);
  const std::uint8_t flags = parts.Header(0);
  const std::string missing(parts.Take(parts.Header(1)));
  const std::string text(parts.Rest());

  DataReadOptions options;
  if (flags & 4) options.format = kFormats[flags & 3];
  if (flags & 8) options.missing = missing;

  DataFile file;
  try {
    file = ReadDataFile(text, options);
  } catch (const DataFormatError& error) {
    Require(std::string_view(error.what()).starts_with("the data is "), "a refusal says why");
    return 0;
  }
  CheckTransactions(file.transactions);
  CheckSkipped(file, LineCount(text));
  if (options.format) {
    Require(file.format == *options.format, "the layout asked for");
    return 0;
  }
  // What detection accepts, the layout forced reads alike.
  DataReadOptions forced = options;
  forced.format = file.format;
  const DataFile again = ReadDataFile(text, forced);
  Require(again.transactions.item_names == file.transactions.item_names &&
              again.transactions.offsets == file.transactions.offsets &&
              again.transactions.items == file.transactions.items &&
              again.skipped.size() == file.skipped.size(),
          "the layout detected reads the same when forced");
  return 0;
}
