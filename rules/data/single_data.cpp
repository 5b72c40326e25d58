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

/// The header and the rows of a single text, split into cells.
class SingleRows {
 public:
  SingleRows(std::string_view text, char separator, bool detecting, LayoutReading& reading)
      : text_(text), separator_(separator), detecting_(detecting), reading_(reading) {}

  /// Reads the header or a row; whether to read on.
  bool Read(std::string_view line, std::int64_t number,
            const std::vector<std::string_view>& cells) {
    if (!header_.number) return ReadHeader(line, number, cells);
    if (!judged_header_) {
      // Only now: the cheap test of the header's width comes first.
      judged_header_ = true;
      if (auto refusal = NoHeader(text_, separator_)) {
        reading_.Refuse(refusal->text, static_cast<std::int64_t>(refusal->line),
                        std::move(refusal->reason));
        return false;
      }
    }
    if (cells.size() < 2)
      return reading_.NotInLayout(line, number, "no item after the transaction");
    const std::string_view transaction = TrimSpace(cells[0]);
    if (transaction.empty()) {
      return reading_.NotInLayout(line, number, "no transaction before the item");
    }
    const std::uint32_t index = transactions_.IndexOf(transaction);
    const std::string_view item = TrimSpace(cells[1]);
    if (!item.empty()) pairs_.emplace_back(index, reading_.builder().Intern(item));
    if (reading_.data_lines() <= kJudgedLines) ++judged_rows_;
    return reading_.data_lines() != kJudgedLines || !NoTransactionRecurs();
  }

  /// Refuses a text without rows, or ends its transactions.
  void Finish() {
    if (reading_.refused()) return;
    if (!header_.number) {
      reading_.Refuse({}, 0, std::string(kNoLine));
    } else if (reading_.data_lines() == 1) {
      reading_.Refuse(header_.text, header_.number, "a header and no row after it");
    } else if (reading_.data_lines() >= kJudgedLines || !NoTransactionRecurs()) {
      AddTransactions(transactions_.size(), pairs_, reading_.builder());
    }
  }

 private:
  bool ReadHeader(std::string_view line, std::int64_t number,
                  const std::vector<std::string_view>& cells) {
    header_ = {line, number};
    // Detected, a header of more columns is a table's.
    if (cells.size() < 2 || (detecting_ && cells.size() != 2)) {
      reading_.Refuse(line, number,
                      detecting_ ? "not a header of two columns, transaction and item"
                                 : "not a header of at least two columns, transaction and item");
      return false;
    }
    judged_header_ = !detecting_;
    return true;
  }

  /// Detected, some transaction must have two rows among the judged lines: else each row would
  /// be a transaction, and the header a table's of two columns. Whether it refused.
  bool NoTransactionRecurs() {
    if (!detecting_ || transactions_.size() < judged_rows_) return false;
    reading_.Refuse(header_.text, header_.number,
                    "no transaction has two rows in the lines after it: a table's header");
    return true;
  }

  std::string_view text_;
  char separator_;
  bool detecting_;
  LayoutReading& reading_;
  NumberedLine header_;
  bool judged_header_ = false;
  std::size_t judged_rows_ = 0;
  TransactionIds transactions_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs_;
};

}  // namespace

LayoutResult ReadSingle(std::string_view text, bool detecting) {
  const char separator = SeparatorOf(text);
  LayoutReading reading(DataFormat::Single);
  SingleRows rows(text, separator, detecting, reading);
  DelimitedFields fields;
  bool first = true;
  ForEachTextLine(text, [&](std::string_view line, std::int64_t number) {
    if (TrimSpace(line).empty()) return true;
    if (!reading.CountDataLine(line, number)) return false;
    const bool header = std::exchange(first, false);
    if (!fields.Split(line, separator)) {
      if (header) reading.Refuse(line, number, std::string(kOpenQuote));
      return !header && reading.NotInLayout(line, number, std::string(kOpenQuote));
    }
    return rows.Read(line, number, fields.fields());
  });
  rows.Finish();
  return reading.Finish();
}

}  // namespace quorvel::rules
