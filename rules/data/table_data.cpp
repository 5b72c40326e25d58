// The table layout: CSV with a header of column names, a row a transaction; the cell of column
// c holding v is the item "c=v". An empty cell, or one equal to the missing-value text, is no
// item; a row with more cells than the header is skipped.

#include <unordered_map>
#include <vector>

#include "delimited_fields.h"
#include "layout_reading.h"
#include "text_lines.h"

namespace quorvel::rules {

namespace {

class TableRows {
 public:
  TableRows(LayoutReading& reading, std::optional<std::string> missing)
      : reading_(reading), missing_(std::move(missing)) {}

  /// Reads a header or a row of split cells; whether to read on.
  bool Read(std::string_view line, std::int64_t number,
            const std::vector<std::string_view>& cells) {
    if (!header_line_) return ReadHeader(line, number, cells);
    if (cells.size() > columns_.size()) {
      reading_.Skip(number, std::to_string(cells.size()) + " cells, more than the header's " +
                                std::to_string(columns_.size()));
      return true;
    }
    TransactionsBuilder& builder = reading_.builder();
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const std::string_view value = TrimSpace(cells[c]);
      if (value.empty() || (missing_ && value == *missing_)) continue;
      builder.Add(ItemOf(c, value));
    }
    builder.EndTransaction();
    return true;
  }

  std::int64_t header_line() const { return header_line_; }

 private:
  bool ReadHeader(std::string_view line, std::int64_t number,
                  const std::vector<std::string_view>& cells) {
    header_line_ = number;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const std::string_view name = TrimSpace(cells[c]);
      if (name.empty()) {
        reading_.Refuse(line, number,
                        "column " + std::to_string(c + 1) + " of the header has no name");
        return false;
      }
      columns_.emplace_back(name);
    }
    by_value_.resize(columns_.size());
    return true;
  }

  /// The item "c=v": a lookup by value within the column, so that no name is built for a value
  /// seen before.
  std::uint32_t ItemOf(std::size_t column, std::string_view value) {
    auto& known = by_value_[column];
    const auto found = known.find(value);
    if (found != known.end()) return found->second;
    name_.assign(columns_[column]).append("=").append(value);
    TransactionsBuilder& builder = reading_.builder();
    const std::uint32_t id = builder.Intern(name_);
    // The key views the value's bytes at the end of the kept name.
    const std::string_view kept = builder.Name(id);
    known.emplace(kept.substr(kept.size() - value.size()), id);
    return id;
  }

  LayoutReading& reading_;
  std::optional<std::string> missing_;
  std::int64_t header_line_ = 0;
  std::vector<std::string> columns_;
  std::vector<std::unordered_map<std::string_view, std::uint32_t>> by_value_;
  std::string name_;
};

}  // namespace

LayoutResult ReadTable(std::string_view text, const DataReadOptions& options, bool detecting) {
  const char separator = SeparatorOf(text);
  if (detecting) {
    if (auto refusal = NoHeader(text, separator)) return std::move(*refusal);
  }
  LayoutReading reading(DataFormat::Table);
  TableRows rows(reading, options.missing);
  DelimitedFields fields;
  NumberedLine header;
  ForEachTextLine(text, [&](std::string_view line, std::int64_t number) {
    if (TrimSpace(line).empty()) return true;
    if (!reading.CountDataLine(line, number)) return false;
    if (!fields.Split(line, separator)) {
      if (!rows.header_line()) {
        reading.Refuse(line, number, std::string(kOpenQuote));
        return false;
      }
      return reading.NotInLayout(line, number, std::string(kOpenQuote));
    }
    if (!rows.header_line()) header = {line, number};
    return rows.Read(line, number, fields.fields());
  });
  if (!reading.refused()) {
    if (!rows.header_line()) {
      reading.Refuse({}, 0, std::string(kNoLine));
    } else if (reading.data_lines() == 1) {
      reading.Refuse(header.text, header.number, "a header and no row after it");
    }
  }
  return reading.Finish();
}

}  // namespace quorvel::rules
