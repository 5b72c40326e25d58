// The basket layout: a transaction a line, its items as CSV fields; empty fields are no items.

#include "delimited_fields.h"
#include "layout_reading.h"
#include "text_lines.h"

namespace quorvel::rules {

LayoutResult ReadBasket(std::string_view text) {
  // One separator is chosen from the whole text before any line is split, so it cannot change
  // between lines.
  const char separator = SeparatorOf(text);
  LayoutReading reading(DataFormat::Basket);
  TransactionsBuilder& builder = reading.builder();
  DelimitedFields fields;
  ForEachTextLine(text, [&](std::string_view line, std::int64_t number) {
    // Returning true moves on to the next line, so blank lines neither count as data nor form a
    // transaction.
    if (TrimSpace(line).empty()) return true;
    if (!reading.CountDataLine(line, number)) return false;
    if (!fields.Split(line, separator)) {
      return reading.NotInLayout(line, number, std::string(kOpenQuote));
    }
    for (const std::string_view field : fields.fields()) {
      const std::string_view item = TrimSpace(field);
      if (!item.empty()) builder.Add(builder.Intern(item));
    }
    builder.EndTransaction();
    return true;
  });
  // An earlier refusal keeps its own line and reason; only a text without data lines gets this
  // one, with line number 0 because no single line is to blame.
  if (!reading.refused() && reading.data_lines() == 0) reading.Refuse({}, 0, std::string(kNoLine));
  return reading.Finish();
}

}  // namespace quorvel::rules
