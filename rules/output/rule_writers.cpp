#include "rule_writers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "consequence_counts.h"
#include "format_in_blocks.h"

namespace quorvel::rules {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;

/// Collects output and hands it to the sink in blocks, or collects all of it in a text of the
/// caller's.
class Output {
 public:
  explicit Output(const Sink& sink) : sink_(&sink), text_(&own_) {}
  explicit Output(std::string& text) : text_(&text) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() {
    if (sink_ && !own_.empty()) (*sink_)(own_);
  }

  std::string& Text() { return *text_; }
  void Add(std::string_view text) { text_->append(text); }
  void Add(char c) { text_->push_back(c); }
  void Pad(std::size_t count) { text_->append(count, ' '); }
  void Integer(std::int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text_->append(digits, result.ptr);
  }
  /// Ends a record; passes the text on once a block is full.
  void EndRecord(std::string_view end) {
    text_->append(end);
    if (sink_ && own_.size() >= kBlockSize) {
      (*sink_)(own_);
      own_.clear();
    }
  }

 private:
  const Sink* sink_ = nullptr;
  std::string own_;
  std::string* text_;
};

// --- one field value, independent of the format ----------------------------------------------

/// A field's value: absent, an integer, a number, a text or an item list.
struct Value {
  enum class Kind { Absent, Integer, Number, Text, Items } kind = Kind::Absent;
  std::int64_t integer = 0;
  double number = 0;
  std::string_view text;
  std::span<const ItemId> items;
  /// JSON: an infinite number is the string "inf" or "-inf" (else null, as JSON has none).
  bool infinity_as_text = false;
};

/// The values of one record, in field order; a fixed array, so a record costs no allocation.
struct Fields {
  static constexpr std::size_t kMax = 48;
  std::array<Value, kMax> values;
  std::size_t count = 0;

  void Add(const Value& value) { values[count++] = value; }
  std::size_t size() const { return count; }
  const Value& operator[](std::size_t i) const { return values[i]; }
  Value& operator[](std::size_t i) { return values[i]; }
};

Value Integer(std::int64_t v) {
  return {Value::Kind::Integer, v, 0, {}, {}};
}
Value Number(std::optional<double> v) {
  if (!v) return {};
  return {Value::Kind::Number, 0, *v, {}, {}};
}
/// A measure: NaN is absent, an infinity is written "inf" / "-inf" in every format.
Value Measured(double v) {
  if (std::isnan(v)) return {};
  return {Value::Kind::Number, 0, v, {}, {}, true};
}
Value Text(std::string_view v) {
  return {Value::Kind::Text, 0, 0, v, {}};
}
Value Items(std::span<const ItemId> v) {
  return {Value::Kind::Items, 0, 0, {}, v};
}

Value Count(std::optional<std::int64_t> v) {
  return v ? Integer(*v) : Value{};
}

/// The fields of one rule, in output order.
void RuleValues(const RuleTable& table, Row row, const RuleColumns& columns, Fields& fields) {
  const auto lev_count = table.LevCount(row);
  const auto ranked = table.RankedBy(row);
  const RuleMeasures* measures = columns.measures;
  const auto measure = [&](Measure m) {
    if (!measures) return Number(table.MeasureOf(row, m));
    return Measured(measures->Value(row, static_cast<CountMeasure>(m)));
  };
  fields.count = 0;
  for (const Value& value :
       {Integer(table.rule_number[row]), Integer(table.line[row]), Items(table.Premise(row)),
        Items(table.Consequence(row)), Count(table.PremiseCount(row)), Count(table.Count(row)),
        measure(Measure::Conf), measure(Measure::Lift), measure(Measure::Lev),
        lev_count ? Integer(*lev_count) : Value{}, measure(Measure::Conv),
        ranked ? Text(MeasureName(*ranked)) : Value{},
        Number(table.Support(row, columns.dataset_size)),
        Number(table.Coverage(row, columns.dataset_size)), Number(table.ConsequenceSupport(row)),
        // Where the rule came from and N, so that an export tells all a spreadsheet needs.
        Text(InputFormatName(table.SourceOf(row))), Count(columns.dataset_size)}) {
    fields.Add(value);
  }
  if (!measures) return;
  for (const CountMeasure added : columns.added) {
    switch (added) {
      case CountMeasure::ConsequenceCount: {
        const CellCounts counts = measures->CountsOf(row);
        fields.Add(counts.nx1 ? Integer(*counts.nx1) : Value{});
        break;
      }
      case CountMeasure::ConsequenceCountFrom: {
        const CountFrom from = measures->ConsequenceCountFrom(row);
        fields.Add(from == CountFrom::None ? Value{} : Text(CountFromName(from)));
        break;
      }
      default:
        fields.Add(Measured(measures->Value(row, added)));
    }
  }
}

void ItemValues(const RuleTable& table, const ItemCount& count, Fields& fields) {
  fields.count = 0;
  for (const Value& value : {Text(table.ItemName(count.item)), Integer(count.premise),
                             Integer(count.consequence), Integer(count.rules)}) {
    fields.Add(value);
  }
}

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

void AddCsvField(Output& out, std::string_view field) {
  AppendCsvField(out.Text(), field);
}

void AddTsvField(Output& out, std::string_view field) {
  AppendTsvField(out.Text(), field);
}

void WriteDelimited(Output& out, const RuleTable& table, const Fields& values, Format format,
                    std::string& scratch) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out.Add(format == Format::Csv ? ',' : '\t');
    const Value::Kind kind = values[i].kind;
    if (kind == Value::Kind::Number || kind == Value::Kind::Integer) {
      // Digits, signs, points and letters: nothing to quote or escape.
      AppendPlain(out.Text(), table, values[i]);
      continue;
    }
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
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  const unsigned char second = byte(i + 1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
    return 0;  // overlong, surrogate or beyond U+10FFFF
  }
  return length;
}

void AddJsonString(Output& out, std::string_view text) {
  AppendJsonString(out.Text(), text);
}

void AddJsonValue(Output& out, const RuleTable& table, const Value& value, std::string& scratch) {
  switch (value.kind) {
    case Value::Kind::Absent:
      out.Add("null");
      break;
    case Value::Kind::Number:
      if (std::isinf(value.number) && value.infinity_as_text) {
        out.Add(value.number > 0 ? "\"inf\"" : "\"-inf\"");
        break;
      }
      if (!std::isfinite(value.number)) {
        out.Add("null");  // JSON has no infinity
        break;
      }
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
      out.Add('[');
      for (std::size_t i = 0; i < value.items.size(); ++i) {
        if (i) out.Add(',');
        AddJsonString(out, table.ItemName(value.items[i]));
      }
      out.Add(']');
      break;
  }
}

void WriteJsonObject(Output& out, const RuleTable& table,
                     const std::vector<std::string_view>& names, const Fields& values, bool first,
                     std::string& scratch) {
  out.Add(first ? "\n{" : ",\n{");
  for (std::size_t i = 0; i < values.size(); ++i) {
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
template <typename Source, typename RowValues>
void WriteTextTable(Output& out, const RuleTable& table, const std::vector<std::string_view>& names,
                    const Source& source, RowValues values_of,
                    const std::vector<bool>& shown_always, std::size_t items_first,
                    std::size_t items_second) {
  const std::size_t N = names.size();
  std::vector<std::size_t> width(N);
  std::vector<bool> shown = shown_always;
  Fields values;
  std::string scratch;
  for (std::size_t i = 0; i < N; ++i) width[i] = names[i].size();
  for (const auto& entry : source) {
    values_of(entry, values);
    for (std::size_t i = 0; i < N; ++i) {
      if (i == items_first || i == items_second) continue;
      if (values[i].kind == Value::Kind::Absent) continue;
      shown[i] = true;
      scratch.clear();
      AppendPlain(scratch, table, values[i]);
      width[i] = std::max(width[i], scratch.size());
    }
  }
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
    values_of(entry, values);
    first = true;
    for (std::size_t i = 0; i < N; ++i) {
      if (i == items_first || i == items_second || !shown[i]) continue;
      separate();
      scratch.clear();
      if (values[i].kind == Value::Kind::Absent) {
        scratch.push_back('-');  // not `= "-"`, which GCC 12 at -O3 warns of (-Wrestrict)
      } else {
        AppendPlain(scratch, table, values[i]);
      }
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

const std::vector<std::string_view>& RuleFieldNames() {
  static const std::vector<std::string_view> names{
      "rule",   "line",        "premise", "consequence", "premise_count",
      "count",  "conf",        "lift",    "lev",         "lev_count",
      "conv",   "ranked_by",   "support", "coverage",    "consequence_support",
      "source", "dataset_size"};
  return names;
}

const std::vector<std::string_view>& ItemFieldNames() {
  static const std::vector<std::string_view> names{"item", "premise", "consequence", "rules"};
  return names;
}

void AppendCsvField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (const char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void AppendTsvField(std::string& out, std::string_view field) {
  for (const char c : field) {
    switch (c) {
      case '\t':
        out.append("\\t");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\\':
        out.append("\\\\");
        break;
      default:
        out.push_back(c);
    }
  }
}

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = Utf8Length(text, i);
      out.append(length ? text.substr(i, length) : std::string_view("\xEF\xBF\xBD"));
      i += length ? length : 1;
      continue;
    }
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      out.append(escaped, sizeof escaped);
    } else {
      out.push_back(static_cast<char>(c));
    }
    ++i;
  }
  out.push_back('"');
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
  const auto records = [&](auto write_one) {
    FormatInBlocks(
        entries.size(),
        [&](std::size_t begin, std::size_t end, std::string& text) {
          Output out(text);  // the block is handed on whole, in its turn
          std::string scratch;
          Fields values;
          for (std::size_t i = begin; i < end; ++i) {
            values_of(entries[i], values);
            write_one(out, values, i, scratch);
          }
        },
        sink);
  };
  switch (format) {
    case Format::Csv:
    case Format::Tsv: {
      {
        Output out(sink);
        WriteHeader(out, names, format);
      }
      records([&](Output& out, const Fields& values, std::size_t, std::string& scratch) {
        WriteDelimited(out, table, values, format, scratch);
      });
      break;
    }
    case Format::Json:
      sink("[");
      records([&](Output& out, const Fields& values, std::size_t i, std::string& scratch) {
        WriteJsonObject(out, table, names, values, i == 0, scratch);
      });
      sink(entries.empty() ? "]\n" : "\n]\n");
      break;
    case Format::Text: {
      Output out(sink);
      write_text(out);
      break;
    }
  }
}

Sink StreamSink(std::ostream& out) {
  return [&out](std::string_view text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  };
}

}  // namespace

void WriteRules(const RuleTable& table, const std::vector<Row>& rows, Format format,
                const Sink& sink) {
  RuleColumns columns;
  columns.dataset_size = table.dataset_size;
  WriteRules(table, rows, format, sink, columns);
}

void WriteRules(const RuleTable& table, const std::vector<Row>& rows, Format format,
                const Sink& sink, const RuleColumns& columns) {
  std::vector<std::string_view> names = RuleFieldNames();
  if (columns.measures) {
    for (const CountMeasure added : columns.added) names.push_back(InfoOf(added).name);
  }
  const auto values_of = [&](Row row, Fields& values) { RuleValues(table, row, columns, values); };
  WriteRecords(sink, table, names, rows, values_of, format, [&](Output& out) {
    // rule, premise_count and count always; line, source and dataset_size are left out of
    // the terminal view.
    std::vector<bool> always(names.size());
    always[0] = always[4] = always[5] = true;
    const auto without_line = [&](Row row, Fields& values) {
      values_of(row, values);
      values[1] = values[15] = values[16] = Value{};
    };
    WriteTextTable(out, table, names, rows, without_line, always, 2, 3);
  });
}

void WriteItems(const RuleTable& table, const std::vector<ItemCount>& counts, Format format,
                const Sink& sink) {
  const auto& names = ItemFieldNames();
  const auto values_of = [&](const ItemCount& count, Fields& values) {
    ItemValues(table, count, values);
  };
  WriteRecords(sink, table, names, counts, values_of, format, [&](Output& out) {
    const std::vector<bool> always{true, true, true, true};
    WriteTextTable(out, table, names, counts, values_of, always, 4, 4);
  });
}

void WriteRules(const RuleTable& table, const std::vector<Row>& rows, Format format,
                std::ostream& out) {
  WriteRules(table, rows, format, StreamSink(out));
}

void WriteItems(const RuleTable& table, const std::vector<ItemCount>& counts, Format format,
                std::ostream& out) {
  WriteItems(table, counts, format, StreamSink(out));
}

}  // namespace quorvel::rules
