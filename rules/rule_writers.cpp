/*
 * Writes rules or item counts to a sink in one of four formats. Each record first becomes a fixed
 * array of tagged values in the order of the field names, so the format writers need to know
 * nothing of rules; they turn the values into text and add it to a shared buffer. The buffer
 * passes full blocks on at the end of a record and the rest when it is destroyed. The text table
 * goes through the entries twice, first for the column widths and then to print; the other formats
 * need one pass.
 */
#include "rule_writers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace quorvel::rules {

namespace {

// The size is tested between records only, so a piece can exceed these 1,048,576 bytes by part of
// its last record.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

/// Collects output and hands it to the sink in blocks.
class Output {
 public:
  // Keeps a reference, so the sink must outlive this object.
  explicit Output(const Sink& sink) : sink_(sink) {}
  // A copy would hold the same pending text and send it a second time.
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  // Sends what is left below a full block; without this, a short output would never reach the
  // sink.
  ~Output() {
    if (!text_.empty()) sink_(text_);
  }

  void Add(std::string_view text) { text_.append(text); }
  void Add(char c) { text_.push_back(c); }
  void Pad(std::size_t count) { text_.append(count, ' '); }
  void Integer(std::int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text_.append(digits, result.ptr);
  }
  /// Ends a record; passes the text on once a block is full.
  void EndRecord(std::string_view end) {
    // The end mark goes in before the size test, so a full block stops at a record boundary.
    text_.append(end);
    if (text_.size() >= kBlockSize) {
      sink_(text_);
      text_.clear();
    }
  }

 private:
  const Sink& sink_;
  std::string text_;
};

// --- one field value, independent of the format ----------------------------------------------

/// A field's value: absent, an integer, a number, a text or an item list.
struct Value {
  // Says which of the fields below counts; the others stay zero or empty. Absent is the default,
  // so Value{} is an absent value.
  enum class Kind { Absent, Integer, Number, Text, Items } kind = Kind::Absent;
  std::int64_t integer = 0;
  double number = 0;
  // A view, so the name behind it must outlive the value. The names used here come from the table
  // or from literals.
  std::string_view text;
  std::span<const ItemId> items;
};

Value Integer(std::int64_t v) {
  return {Value::Kind::Integer, v, 0, {}, {}};
}
// Takes an optional: nullopt becomes Absent, and each format then writes that in its own way.
Value Number(std::optional<double> v) {
  if (!v) return {};
  return {Value::Kind::Number, 0, *v, {}, {}};
}
Value Text(std::string_view v) {
  return {Value::Kind::Text, 0, 0, v, {}};
}
Value Items(std::span<const ItemId> v) {
  return {Value::Kind::Items, 0, 0, {}, v};
}

// Must match the length of RuleFieldNames(), because the writers pair value i with name i.
constexpr std::size_t kRuleFields = 15;

/// The fields of one rule, in output order.
std::array<Value, kRuleFields> RuleValues(const RuleTable& table, Row row,
                                          std::optional<std::int64_t> dataset_size) {
  const auto lev_count = table.LevCount(row);
  const auto ranked = table.RankedBy(row);
  return {Integer(table.rule_number[row]),
          Integer(table.line[row]),
          Items(table.Premise(row)),
          Items(table.Consequence(row)),
          Integer(table.premise_count[row]),
          Integer(table.count[row]),
          Number(table.MeasureOf(row, Measure::Conf)),
          Number(table.MeasureOf(row, Measure::Lift)),
          Number(table.MeasureOf(row, Measure::Lev)),
          lev_count ? Integer(*lev_count) : Value{},
          Number(table.MeasureOf(row, Measure::Conv)),
          ranked ? Text(MeasureName(*ranked)) : Value{},
          Number(table.Support(row, dataset_size)),
          Number(table.Coverage(row, dataset_size)),
          Number(table.ConsequenceSupport(row))};
}

std::array<Value, 4> ItemValues(const RuleTable& table, const ItemCount& count) {
  return {Text(table.ItemName(count.item)), Integer(count.premise), Integer(count.consequence),
          Integer(count.rules)};
}

// to_chars without a format or precision gives the shortest text that reads back exactly, whatever
// the locale; an infinite value comes out as inf.
void AppendNumber(std::string& out, double value) {
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

/// "{a=1,b=2}", as other rule tools write item sets.
void AppendItemSet(std::string& out, const RuleTable& table, std::span<const ItemId> items) {
  out.push_back('{');
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out.push_back(',');
    out.append(table.ItemName(items[i]));
  }
  out.push_back('}');
}

/// The plain text of a value (absent: empty).
void AppendPlain(std::string& out, const RuleTable& table, const Value& value) {
  switch (value.kind) {
    case Value::Kind::Absent:
      break;
    case Value::Kind::Integer: {
      char digits[24];
      const auto result = std::to_chars(digits, digits + sizeof digits, value.integer);
      out.append(digits, result.ptr);
      break;
    }
    case Value::Kind::Number:
      AppendNumber(out, value.number);
      break;
    case Value::Kind::Text:
      out.append(value.text);
      break;
    case Value::Kind::Items:
      AppendItemSet(out, table, value.items);
      break;
  }
}

// --- CSV and TSV ------------------------------------------------------------------------------

/// RFC 4180: a field with a comma, a quote or a line break is quoted, its quotes doubled.
void AddCsvField(Output& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.Add(field);
    return;
  }
  // The field a"b,c comes out as "a""b,c".
  out.Add('"');
  for (const char c : field) {
    if (c == '"') out.Add('"');
    out.Add(c);
  }
  out.Add('"');
}

/// Tabs, line breaks and backslashes inside a TSV field are written \t, \n, \r and \\.
void AddTsvField(Output& out, std::string_view field) {
  for (const char c : field) {
    switch (c) {
      case '\t':
        out.Add("\\t");
        break;
      case '\n':
        out.Add("\\n");
        break;
      case '\r':
        out.Add("\\r");
        break;
      // Escaping the backslash as well keeps a real tab apart from a backslash followed by the
      // letter t.
      case '\\':
        out.Add("\\\\");
        break;
      default:
        out.Add(c);
    }
  }
}

// Writes one record. Each value is first made plain text and then escaped, so the escaping covers
// item sets too. scratch belongs to the caller and is cleared for each field, which lets its
// memory be reused across records.
template <std::size_t N>
void WriteDelimited(Output& out, const RuleTable& table, const std::array<Value, N>& values,
                    Format format, std::string& scratch) {
  for (std::size_t i = 0; i < N; ++i) {
    if (i) out.Add(format == Format::Csv ? ',' : '\t');
    scratch.clear();
    AppendPlain(scratch, table, values[i]);
    if (format == Format::Csv) {
      AddCsvField(out, scratch);
    } else {
      AddTsvField(out, scratch);
    }
  }
  out.EndRecord(format == Format::Csv ? "\r\n" : "\n");
}

// Names go out unescaped, so they must hold no separator, quote or line break.
void WriteHeader(Output& out, const std::vector<std::string_view>& names, Format format) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out.Add(format == Format::Csv ? ',' : '\t');
    out.Add(names[i]);
  }
  out.EndRecord(format == Format::Csv ? "\r\n" : "\n");
}

// --- JSON -------------------------------------------------------------------------------------

/// Length of the valid UTF-8 sequence at text[i], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  // C0 and C1 could only start overlong forms, 80 to BF are continuation bytes and F5 upward lies
  // beyond Unicode, so these leads reach the last branch and give 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  // Tested before the following bytes are read: a sequence cut off by the end of the text is
  // invalid.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  // Four of the leads narrow the range of the second byte. ED A0 80 is well formed byte by byte
  // but encodes the surrogate U+D800, so it gives 0.
  const unsigned char second = byte(i + 1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
    return 0;  // overlong, surrogate or beyond U+10FFFF
  }
  return length;
}

/// A JSON string. JSON carries Unicode text only, so a byte that is not part of valid UTF-8
/// is written as U+FFFD.
void AddJsonString(Output& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.Add('"');
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = Utf8Length(text, i);
      out.Add(length ? text.substr(i, length) : std::string_view("\\ufffd"));
      // Only the bad byte itself is skipped, so a valid character right after it survives; ED A0
      // 80 gives three replacement escapes.
      i += length ? length : 1;
      continue;
    }
    if (c == '"' || c == '\\') {
      out.Add('\\');
      out.Add(static_cast<char>(c));
    } else if (c < 0x20) {
      const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      out.Add(std::string_view(escaped, sizeof escaped));
    } else {
      out.Add(static_cast<char>(c));
    }
    ++i;
  }
  out.Add('"');
}

void AddJsonValue(Output& out, const RuleTable& table, const Value& value, std::string& scratch) {
  switch (value.kind) {
    case Value::Kind::Absent:
      out.Add("null");
      break;
    case Value::Kind::Number:
      if (!std::isfinite(value.number)) {
        out.Add("null");  // JSON has no infinity
        break;
      }
      // A finite number prints as bare text like an integer; forms such as 1e-07 are valid JSON.
      [[fallthrough]];
    case Value::Kind::Integer:
      scratch.clear();
      AppendPlain(scratch, table, value);
      out.Add(scratch);
      break;
    case Value::Kind::Text:
      AddJsonString(out, value.text);
      break;
    case Value::Kind::Items:
      // Items stay separate strings here, so a name that holds a comma cannot run into its
      // neighbour as it could in the {a,b} form.
      out.Add('[');
      for (std::size_t i = 0; i < value.items.size(); ++i) {
        if (i) out.Add(',');
        AddJsonString(out, table.ItemName(value.items[i]));
      }
      out.Add(']');
      break;
  }
}

// Puts one object on a line. The separator goes before the object, so no comma follows the last
// one. Names go out unescaped, and there must be at least N of them.
template <std::size_t N>
void WriteJsonObject(Output& out, const RuleTable& table,
                     const std::vector<std::string_view>& names, const std::array<Value, N>& values,
                     bool first, std::string& scratch) {
  out.Add(first ? "\n{" : ",\n{");
  for (std::size_t i = 0; i < N; ++i) {
    if (i) out.Add(',');
    out.Add('"');
    out.Add(names[i]);
    out.Add("\":");
    AddJsonValue(out, table, values[i], scratch);
  }
  out.EndRecord("}");
}

// --- text -------------------------------------------------------------------------------------

/// An aligned table: a column for each field that some row holds, numbers to the right; the
/// rule itself last, as "premise ==> consequence".
template <std::size_t N, typename Source, typename RowValues>
void WriteTextTable(Output& out, const RuleTable& table, const std::vector<std::string_view>& names,
                    const Source& source, RowValues values_of,
                    const std::array<bool, N>& shown_always, std::size_t items_first,
                    std::size_t items_second) {
  // Widths start at the header names and the first pass widens them to the longest cell. That pass
  // formats each value just as the second one does, so values_of must give the same result both
  // times; otherwise width minus cell size could wrap around.
  std::array<std::size_t, N> width{};
  std::array<bool, N> shown = shown_always;
  std::string scratch;
  for (std::size_t i = 0; i < N; ++i) width[i] = names[i].size();
  for (const auto& entry : source) {
    const auto values = values_of(entry);
    for (std::size_t i = 0; i < N; ++i) {
      if (i == items_first || i == items_second) continue;
      if (values[i].kind == Value::Kind::Absent) continue;
      // One present value in any row is enough to show a column; a column absent throughout
      // appears only if shown_always asks for it.
      shown[i] = true;
      scratch.clear();
      AppendPlain(scratch, table, values[i]);
      width[i] = std::max(width[i], scratch.size());
    }
  }
  // Passing N for both item positions means that there are no item columns.
  const bool has_items = items_first < N;
  const auto pad_cell = [&](std::size_t i, std::string_view cell, bool left) {
    if (left) {
      out.Add(cell);
      out.Pad(width[i] - cell.size());
    } else {
      out.Pad(width[i] - cell.size());
      out.Add(cell);
    }
  };
  bool first = true;
  const auto separate = [&] {
    if (!first) out.Add("  ");
    first = false;
  };
  for (std::size_t i = 0; i < N; ++i) {
    if (i == items_first || i == items_second || !shown[i]) continue;
    separate();
    pad_cell(i, names[i], i == 0 && !has_items);
  }
  if (has_items) {
    separate();
    out.Add("premise ==> consequence");
  }
  out.EndRecord("\n");
  for (const auto& entry : source) {
    const auto values = values_of(entry);
    first = true;
    for (std::size_t i = 0; i < N; ++i) {
      if (i == items_first || i == items_second || !shown[i]) continue;
      separate();
      scratch.clear();
      if (values[i].kind == Value::Kind::Absent) {
        scratch = "-";
      } else {
        AppendPlain(scratch, table, values[i]);
      }
      // The dash for an absent value is not of kind Text, so it lines up on the right with the
      // numbers.
      pad_cell(i, scratch, values[i].kind == Value::Kind::Text);
    }
    if (has_items) {
      separate();
      const auto join = [&](std::span<const ItemId> items) {
        for (std::size_t k = 0; k < items.size(); ++k) {
          if (k) out.Add(' ');
          out.Add(table.ItemName(items[k]));
        }
      };
      join(values[items_first].items);
      out.Add(" ==> ");
      join(values[items_second].items);
    }
    out.EndRecord("\n");
  }
}

}  // namespace

std::optional<Format> FormatFromName(std::string_view name) {
  if (name == "text") return Format::Text;
  if (name == "csv") return Format::Csv;
  if (name == "tsv") return Format::Tsv;
  if (name == "json") return Format::Json;
  return std::nullopt;
}

// Tied by position to RuleValues, while WriteRules picks columns by index; a new field needs the
// same place in all three.
const std::vector<std::string_view>& RuleFieldNames() {
  static const std::vector<std::string_view> names{
      "rule",  "line",      "premise", "consequence", "premise_count",
      "count", "conf",      "lift",    "lev",         "lev_count",
      "conv",  "ranked_by", "support", "coverage",    "consequence_support"};
  return names;
}

const std::vector<std::string_view>& ItemFieldNames() {
  static const std::vector<std::string_view> names{"item", "premise", "consequence", "rules"};
  return names;
}

std::string FormatNumber(double value) {
  std::string text;
  AppendNumber(text, value);
  return text;
}

namespace {

/// entries in format: CSV, TSV and JSON here, the text table by write_text.
template <typename Entries, typename ValuesOf, typename WriteText>
void WriteRecords(const Sink& sink, const RuleTable& table,
                  const std::vector<std::string_view>& names, const Entries& entries,
                  ValuesOf values_of, Format format, WriteText write_text) {
  Output out(sink);
  std::string scratch;
  switch (format) {
    case Format::Csv:
    case Format::Tsv:
      WriteHeader(out, names, format);
      for (const auto& entry : entries) {
        WriteDelimited(out, table, values_of(entry), format, scratch);
      }
      break;
    case Format::Json: {
      out.Add('[');
      bool first = true;
      for (const auto& entry : entries) {
        WriteJsonObject(out, table, names, values_of(entry), first, scratch);
        first = false;
      }
      // No entries give [] on one line; otherwise the bracket closes on a line of its own.
      out.Add(first ? "]\n" : "\n]\n");
      break;
    }
    case Format::Text:
      write_text(out);
      break;
  }
}

// Captures the stream by reference, so the stream must outlive the sink.
Sink StreamSink(std::ostream& out) {
  return [&out](std::string_view text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  };
}

}  // namespace

void WriteRules(const RuleTable& table, const std::vector<Row>& rows, Format format,
                const Sink& sink) {
  WriteRules(table, rows, format, sink, table.dataset_size);
}

void WriteRules(const RuleTable& table, const std::vector<Row>& rows, Format format,
                const Sink& sink, std::optional<std::int64_t> dataset_size) {
  const auto& names = RuleFieldNames();
  const auto values_of = [&](Row row) { return RuleValues(table, row, dataset_size); };
  // The callback runs for Format::Text only; the other formats use values_of directly and keep the
  // line field.
  WriteRecords(sink, table, names, rows, values_of, format, [&](Output& out) {
    // rule, premise_count and count always; line is left out of the terminal view.
    std::array<bool, kRuleFields> always{};
    always[0] = always[4] = always[5] = true;
    const auto without_line = [&](Row row) {
      auto values = values_of(row);
      // An absent value in each row keeps shown[1] false, so the whole column disappears, header
      // included.
      values[1] = Value{};
      return values;
    };
    // Columns 2 and 3 are the premise and the consequence, printed last as one rule.
    WriteTextTable(out, table, names, rows, without_line, always, 2, 3);
  });
}

void WriteItems(const RuleTable& table, const std::vector<ItemCount>& counts, Format format,
                const Sink& sink) {
  const auto& names = ItemFieldNames();
  const auto values_of = [&](const ItemCount& count) { return ItemValues(table, count); };
  WriteRecords(sink, table, names, counts, values_of, format, [&](Output& out) {
    const std::array<bool, 4> always{true, true, true, true};
    // 4 is past the last column, so no column is treated as an item list.
    WriteTextTable(out, table, names, counts, values_of, always, 4, 4);
  });
}

void WriteRules(const RuleTable& table, const std::vector<Row>& rows, Format format,
                std::ostream& out) {
  // The temporary sink lives until the call returns, and by then the buffer has sent its last
  // block.
  WriteRules(table, rows, format, StreamSink(out));
}

void WriteItems(const RuleTable& table, const std::vector<ItemCount>& counts, Format format,
                std::ostream& out) {
  WriteItems(table, counts, format, StreamSink(out));
}

}  // namespace quorvel::rules
