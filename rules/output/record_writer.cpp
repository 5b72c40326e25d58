/*
 * Prints filled records as delimited lines, JSON objects or rows of an aligned table. Values are
 * paired with layout fields by index, so a record must follow its layout's order. CSV, TSV and
 * JSON need one pass; a TextTable must first Measure every record, possibly in parts joined by
 * Merge, before AppendHeader and AppendRow can use the widths.
 */
#include "record_writer.h"

#include <algorithm>
#include <cmath>

#include "field_writers.h"

namespace quorvel::rules {

// The match is exact and case-sensitive; "CSV" or an empty name gives nullopt.
std::optional<Format> FormatFromName(std::string_view name) {
  if (name == "text") return Format::Text;
  if (name == "csv") return Format::Csv;
  if (name == "tsv") return Format::Tsv;
  if (name == "json") return Format::Json;
  return std::nullopt;
}

// --- CSV and TSV ------------------------------------------------------------------------------

namespace {

char SeparatorOf(Format format) {
  return format == Format::Csv ? ',' : '\t';
}

std::string_view LineEndOf(Format format) {
  return format == Format::Csv ? "\r\n" : "\n";
}

bool IsNumeric(const Value& value) {
  return value.kind == Value::Kind::Number || value.kind == Value::Kind::Integer;
}

}  // namespace

// Field names are written unescaped here and in AppendJsonRecord, so a layout's names must not
// contain separators, quotes, backslashes or line breaks.
void AppendDelimitedHeader(std::string& out, const RecordLayout& layout, Format format) {
  for (std::size_t i = 0; i < layout.size(); ++i) {
    if (i) out.push_back(SeparatorOf(format));
    out.append(layout[i].name);
  }
  out.append(LineEndOf(format));
}

void AppendDelimitedRecord(std::string& out, const Record& record, Format format,
                           std::string& scratch) {
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (i) out.push_back(SeparatorOf(format));
    if (IsNumeric(record[i])) {
      AppendPlain(out, record[i]);  // digits, signs, points and letters: nothing to escape
      continue;
    }
    // The plain text is built first because quoting depends on the whole field: the item set {a,b}
    // holds a comma, so CSV writes "{a,b}" in quotes.
    scratch.clear();
    AppendPlain(scratch, record[i]);
    if (format == Format::Csv) {
      AppendCsvField(out, scratch);
    } else {
      AppendTsvField(out, scratch);
    }
  }
  out.append(LineEndOf(format));
}

// --- JSON -------------------------------------------------------------------------------------

namespace {

// NaN becomes null whatever infinity_as_text says; the flag matters for infinities alone.
void AppendJsonNumber(std::string& out, const Value& value) {
  if (std::isinf(value.number) && value.infinity_as_text) {
    out.append(value.number > 0 ? "\"inf\"" : "\"-inf\"");
  } else if (!std::isfinite(value.number)) {
    out.append("null");  // JSON has no infinity
  } else {
    AppendNumber(out, value.number);
  }
}

void AppendJsonItems(std::string& out, const Value& value) {
  out.push_back('[');
  const auto items = value.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out.push_back(',');
    AppendJsonString(out, value.table->ItemName(items[i]));
  }
  out.push_back(']');
}

void AppendJsonValue(std::string& out, const Value& value) {
  switch (value.kind) {
    case Value::Kind::Absent:
      out.append("null");
      break;
    case Value::Kind::Integer:
      AppendInteger(out, value.integer);
      break;
    case Value::Kind::Number:
      AppendJsonNumber(out, value);
      break;
    case Value::Kind::Text:
      AppendJsonString(out, value.text());
      break;
    case Value::Kind::Items:
      AppendJsonItems(out, value);
      break;
  }
}

}  // namespace

// Writes no array brackets; WriteRecords adds them. The separator comes before the object, so
// blocks formatted on different threads join up without knowing which record is last.
void AppendJsonRecord(std::string& out, const RecordLayout& layout, const Record& record,
                      bool first) {
  out.append(first ? "\n{" : ",\n{");
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (i) out.push_back(',');
    out.push_back('"');
    out.append(layout[i].name);
    out.append("\":");
    AppendJsonValue(out, record[i]);
  }
  out.push_back('}');
}

// --- text -------------------------------------------------------------------------------------

TextTable::TextTable(const RecordLayout& layout)
    : layout_(&layout), width_(layout.size()), shown_(layout.size()) {
  // A column is at least as wide as its name, counted in bytes. Fields with the role Shown start
  // out invisible until Measure finds a value.
  for (std::size_t i = 0; i < layout.size(); ++i) {
    width_[i] = layout[i].name.size();
    const TextRole role = layout[i].text;
    shown_[i] = role == TextRole::Always || role == TextRole::Label;
    if (role == TextRole::Premise) premise_ = i;
    if (role == TextRole::Consequence) consequence_ = i;
  }
}

// Premise and Consequence are left out because the rule is printed last and unpadded, so its width
// is never needed.
bool TextTable::Measures(std::size_t field) const {
  const TextRole role = (*layout_)[field].text;
  return role == TextRole::Shown || role == TextRole::Always || role == TextRole::Label;
}

void TextTable::Measure(const Record& record) {
  for (std::size_t i = 0; i < record.size(); ++i) {
    // Absent cells are skipped so that they don't make a column appear; their "-" fits under any
    // non-empty name.
    if (!Measures(i) || record[i].kind == Value::Kind::Absent) continue;
    shown_[i] = true;
    scratch_.clear();
    AppendPlain(scratch_, record[i]);
    width_[i] = std::max(width_[i], scratch_.size());
  }
}

// Both tables must be built from the same layout. Maximum and "or" don't depend on order, so the
// halves can be merged either way round.
void TextTable::Merge(const TextTable& other) {
  for (std::size_t i = 0; i < width_.size(); ++i) {
    width_[i] = std::max(width_[i], other.width_[i]);
    shown_[i] = shown_[i] || other.shown_[i];
  }
}

inline void TextTable::AppendCell(std::string& out, std::size_t field, std::string_view cell,
                                  bool left, bool& first) const {
  if (!first) out.append("  ");
  first = false;
  // The subtraction is unsigned, so a cell wider than its column would wrap to a huge pad. Each
  // record to be printed must therefore have been measured. A 4-byte cell in a 7-byte column gets
  // 3 spaces.
  const std::size_t pad = width_[field] - cell.size();
  if (!left) out.append(pad, ' ');
  out.append(cell);
  if (left) out.append(pad, ' ');
}

void TextTable::AppendHeader(std::string& out) const {
  bool first = true;
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    if (shown_[i]) {
      // The header is aligned by role but the cells in AppendRow by kind, so a Label field should
      // hold text for the two to line up.
      AppendCell(out, i, (*layout_)[i].name, (*layout_)[i].text == TextRole::Label, first);
    }
  }
  if (premise_ && consequence_) {
    if (!first) out.append("  ");
    out.append("premise ==> consequence");
  }
  out.push_back('\n');
}

// Dereferences both positions unchecked; AppendRow calls it only when the layout has both. Items
// {a,b} and {c} print as "a b ==> c".
void TextTable::AppendRule(std::string& out, const Record& record) const {
  const auto join = [&](const Value& value) {
    const auto items = value.items();
    for (std::size_t k = 0; k < items.size(); ++k) {
      if (k) out.push_back(' ');
      out.append(value.table->ItemName(items[k]));
    }
  };
  join(record[*premise_]);
  out.append(" ==> ");
  join(record[*consequence_]);
}

// The scratch text is the caller's, not scratch_, because two threads format rows from the same
// const table at once.
void TextTable::AppendRow(std::string& out, const Record& record, std::string& scratch) const {
  bool first = true;
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    if (!shown_[i]) continue;
    scratch.clear();
    if (record[i].kind == Value::Kind::Absent) {
      scratch.push_back('-');  // not `= "-"`, which GCC 12 at -O3 warns of (-Wrestrict)
    } else {
      AppendPlain(scratch, record[i]);
    }
    AppendCell(out, i, scratch, record[i].kind == Value::Kind::Text, first);
  }
  if (premise_ && consequence_) {
    if (!first) out.append("  ");
    AppendRule(out, record);
  }
  out.push_back('\n');
}

}  // namespace quorvel::rules
