// The single layout: a header, then a "transaction,item" pair a line (the first two columns). The
// rows of a transaction may stand anywhere; the transactions keep the order of their first row.

#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

#include "delimited_fields.h"
#include "layout_reading.h"
#include "text_lines.h"

namespace quorvel::rules {

namespace {

/// The transactions' ids in the order of their first row.
class TransactionIds {
 public:
  std::uint32_t IndexOf(std::string_view id) {
    const auto found = index_.find(id);
    if (found != index_.end()) return found->second;
    const auto index = static_cast<std::uint32_t>(ids_.size());
    ids_.emplace_back(id);
    index_.emplace(ids_.back(), index);
    return index;
  }
  std::size_t size() const { return ids_.size(); }

 private:
  std::deque<std::string> ids_;  // stays where it is, for the keys
  std::unordered_map<std::string_view, std::uint32_t> index_;
};

/// Ends a transaction per id, with the items of its rows: the pairs bucketed by transaction.
void AddTransactions(std::size_t transactions,
                     const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs,
                     TransactionsBuilder& builder) {
  std::vector<std::size_t> starts(transactions + 1, 0);
  for (const auto& pair : pairs) ++starts[pair.first + 1];
  for (std::size_t t = 0; t < transactions; ++t) starts[t + 1] += starts[t];
  std::vector<std::uint32_t> items(pairs.size());
  std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
  for (const auto& [transaction, item] : pairs) items[next[transaction]++] = item;
  for (std::size_t t = 0; t < transactions; ++t) {
    for (std::size_t i = starts[t]; i < starts[t + 1]; ++i) builder.Add(items[i]);
    builder.EndTransaction();
  }
}

}  // namespace

LayoutResult ReadSingle(std::string_view text, bool detecting) {
  const char separator = SeparatorOf(text);
  LayoutReading reading(DataFormat::Single);
  TransactionsBuilder& builder = reading.builder();
  DelimitedFields fields;
  TransactionIds transactions;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  bool header_read = false;
  bool judged_header = false;
  ForEachTextLine(text, [&](std::string_view line, std::int64_t number) {
    if (TrimSpace(line).empty()) return true;
    if (!reading.CountDataLine(line, number)) return false;
    if (!fields.Split(line, separator)) {
      if (!header_read) {
        reading.Refuse(line, number, std::string(kOpenQuote));
        return false;
      }
      return reading.NotInLayout(line, number, std::string(kOpenQuote));
    }
    const auto& cells = fields.fields();
    if (!header_read) {
      header_read = true;
      // Detected, a header of more columns is a table's.
      if (cells.size() < 2 || (detecting && cells.size() != 2)) {
        reading.Refuse(line, number,
                       detecting ? "not a header of two columns, transaction and item"
                                 : "not a header of at least two columns, transaction and item");
        return false;
      }
      judged_header = !detecting;
      return true;
    }
    if (!judged_header) {
      // Only now: the cheap test of the header's width comes first.
      judged_header = true;
      if (auto refusal = NoHeader(text, separator)) {
        reading.Refuse(refusal->text, static_cast<std::int64_t>(refusal->line),
                       std::move(refusal->reason));
        return false;
      }
    }
    if (cells.size() < 2) return reading.NotInLayout(line, number, "no item after the transaction");
    const std::string_view transaction = TrimSpace(cells[0]);
    if (transaction.empty())
      return reading.NotInLayout(line, number, "no transaction before the item");
    const std::uint32_t index = transactions.IndexOf(transaction);
    const std::string_view item = TrimSpace(cells[1]);
    if (!item.empty()) pairs.emplace_back(index, builder.Intern(item));
    return true;
  });
  if (!reading.refused()) {
    if (!header_read) {
      reading.Refuse({}, 0, std::string(kNoLine));
    } else if (reading.data_lines() == 1) {
      const auto first = FirstNonBlankLine(text);
      reading.Refuse(first->text, first->number, "a header and no row after it");
    }
  }
  if (reading.refused()) return reading.Finish();
  AddTransactions(transactions.size(), pairs, builder);
  return reading.Finish();
}

}  // namespace quorvel::rules
