#pragma once

// The driver of the delimited rule files (R arules, mlxtend's CSV): the first non-blank line is
// the header, which makes the reader of the rows; each later non-blank line is one rule.

#include <optional>
#include <string>
#include <string_view>

#include "rule_formats.h"
#include "table_builder.h"
#include "text_lines.h"

namespace quorvel::rules {

/// read_header(line) gives the header's columns (a std::optional), from which a RowReader is
/// made as RowReader(builder, columns); its Read(line, number) adds the line's rule to builder
/// or returns why it is not one. A line that is no header ends the reading with header_refusal.
template <typename RowReader, typename ReadHeader>
void ReadDelimitedRows(std::string_view text, RuleFile& file, TableBuilder& builder,
                       std::string_view header_refusal, const ReadHeader& read_header) {
  std::optional<RowReader> reader;
  ForEachTextLine(text, [&](std::string_view line, std::int64_t number) {
    if (TrimSpace(line).empty()) return true;
    if (!reader) {
      auto header = read_header(line);
      if (!header) {
        file.bad_lines.push_back({number, std::string(header_refusal)});
        return false;
      }
      reader.emplace(builder, std::move(*header));
      return true;
    }
    if (auto reason = reader->Read(line, number)) {
      builder.Discard();
      file.bad_lines.push_back({number, std::move(*reason)});
    }
    return true;
  });
  builder.Finish();
}

}  // namespace quorvel::rules
