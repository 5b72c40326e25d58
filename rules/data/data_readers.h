#pragma once

// Reading the transactions a rule file was mined from: a table with a header (one row a
// transaction, the cell of column c holding v is the item c=v), baskets (one line of items a
// transaction), single (transaction,item pairs) or SPMF's transaction database. The layout is
// detected from the content unless the caller names it.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "transactions.h"

namespace quorvel::rules {

enum class DataFormat { Table, Basket, Single, Spmf };

/// "table", "basket", "single", "spmf".
std::string_view DataFormatName(DataFormat format);
/// The format of one of those names.
std::optional<DataFormat> ParseDataFormat(std::string_view name);

struct DataReadOptions {
  /// Reads the text as this layout; detected from the content when absent.
  std::optional<DataFormat> format;
  /// A table cell equal to this text is no item (e.g. "?" or "NA").
  std::optional<std::string> missing;
};

struct SkippedDataLine {
  std::size_t line = 0;  ///< 1-based
  std::string reason;
};

struct DataFile {
  Transactions transactions;
  DataFormat format = DataFormat::Table;
  /// Rows reported and skipped (a table row with more cells than the header), in line order.
  std::vector<SkippedDataLine> skipped;
};

/// Thrown when the text fits no layout (or not the given one); what() names each layout tried
/// and its first failing line.
struct DataFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

DataFile ReadDataFile(std::string_view text, const DataReadOptions& options);

/// The data's name for a rule item: the miner writes a value holding blanks or special
/// characters in single quotes (sepallength='(-inf-5.5]'); the data names that item
/// sepallength=(-inf-5.5]. Other names unchanged.
std::string DataItemName(std::string_view rule_item);

}  // namespace quorvel::rules
