#include "diff_writers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <future>
#include <span>
#include <string>

#include "format_in_blocks.h"

namespace quorvel::rules {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;

/// Collects output and hands it to the sink in blocks.
class Output {
 public:
  explicit Output(const Sink& sink) : sink_(sink) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() {
    if (!text_.empty()) sink_(text_);
  }
  std::string& Text() { return text_; }
  /// Hands what is collected to the sink now, ahead of what goes to the sink directly.
  void Flush() {
    if (!text_.empty()) sink_(text_);
    text_.clear();
  }
  const Sink& sink() const { return sink_; }
  void EndRecord(std::string_view end) {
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

/// A field's value: absent, an integer, a number, a text or an item list.
struct Cell {
  enum class Kind : std::uint8_t { Absent, Integer, Number, Text, Items } kind = Kind::Absent;
  double number = 0;  ///< Integer and Number
  std::string_view text;
  std::span<const ItemId> items;
};

constexpr std::size_t kPremise = 3;
constexpr std::size_t kConsequence = 4;
constexpr std::size_t kFirstQuantity = 5;
constexpr std::size_t kFieldCount = kFirstQuantity + 3 * kQuantityCount + 2;

bool IsCount(Quantity quantity) {
  return quantity == Quantity::Count || quantity == Quantity::PremiseCount;
}

Cell Numeric(std::optional<double> value, bool integer) {
  if (!value) return {};
  return {integer ? Cell::Kind::Integer : Cell::Kind::Number, *value, {}, {}};
}

std::array<Cell, kFieldCount> CellsOf(const DiffTables& tables, const DiffRecord& record) {
  std::array<Cell, kFieldCount> cells;
  cells[0] = {Cell::Kind::Text, 0, DiffStatusName(record.status), {}};
  if (record.old_row != kNoRow) {
    cells[1] = Numeric(static_cast<double>(tables.old_table.rule_number[record.old_row]), true);
  }
  if (record.new_row != kNoRow) {
    cells[2] = Numeric(static_cast<double>(tables.new_table.rule_number[record.new_row]), true);
  }
  const RuleTable& table = tables.TableOf(record);
  const Row row = tables.RowOf(record);
  cells[kPremise] = {Cell::Kind::Items, 0, {}, table.Premise(row)};
  cells[kConsequence] = {Cell::Kind::Items, 0, {}, table.Consequence(row)};
  const auto all = AllValuesOf(tables, record);
  for (std::size_t q = 0; q < kQuantityCount; ++q) {
    const bool integer = IsCount(static_cast<Quantity>(q));
    cells[kFirstQuantity + 3 * q] = Numeric(all[q].old_value, integer);
    cells[kFirstQuantity + 3 * q + 1] = Numeric(all[q].new_value, integer);
    cells[kFirstQuantity + 3 * q + 2] = Numeric(all[q].delta, integer);
  }
  cells[kFieldCount - 2] = Numeric(DiffValue(tables, record, DiffField::ChangeP), false);
  cells[kFieldCount - 1] = Numeric(DiffValue(tables, record, DiffField::ChangePAdjusted), false);
  return cells;
}

/// The plain text of a cell (absent: empty); item sets as {a,b}.
void AppendPlain(std::string& out, const RuleTable& table, const Cell& cell) {
  char digits[32];
  switch (cell.kind) {
    case Cell::Kind::Absent:
      break;
    case Cell::Kind::Integer: {
      const auto end =
          std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(cell.number)).ptr;
      out.append(digits, end);
      break;
    }
    case Cell::Kind::Number:
      out.append(digits, std::to_chars(digits, digits + sizeof digits, cell.number).ptr);
      break;
    case Cell::Kind::Text:
      out.append(cell.text);
      break;
    case Cell::Kind::Items:
      out.push_back('{');
      for (std::size_t i = 0; i < cell.items.size(); ++i) {
        if (i) out.push_back(',');
        out.append(table.ItemName(cell.items[i]));
      }
      out.push_back('}');
      break;
  }
}

/// Hands on what out holds, then formats the records in blocks (FormatInBlocks):
/// write_record(record, cells, text, scratch) appends one record to text.
template <typename WriteRecord>
void WriteRecordsInBlocks(Output& out, const DiffTables& tables, const RuleDiff& diff,
                          const std::vector<std::size_t>& records,
                          const WriteRecord& write_record) {
  out.Flush();
  FormatInBlocks(
      records.size(),
      [&](std::size_t begin, std::size_t end, std::string& text) {
        std::string scratch;
        for (std::size_t r = begin; r < end; ++r) {
          const DiffRecord& record = diff.records[records[r]];
          write_record(record, CellsOf(tables, record), text, scratch);
        }
      },
      out.sink());
}

void WriteDelimited(Output& out, const DiffTables& tables, const RuleDiff& diff,
                    const std::vector<std::size_t>& records, Format format) {
  const char separator = format == Format::Csv ? ',' : '\t';
  const std::string_view end = format == Format::Csv ? "\r\n" : "\n";
  const auto& names = DiffRecordFieldNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out.Text().push_back(separator);
    out.Text().append(names[i]);
  }
  out.EndRecord(end);
  WriteRecordsInBlocks(
      out, tables, diff, records,
      [&](const DiffRecord& record, const auto& cells, std::string& text, std::string& scratch) {
        for (std::size_t i = 0; i < kFieldCount; ++i) {
          if (i) text.push_back(separator);
          if (cells[i].kind != Cell::Kind::Text && cells[i].kind != Cell::Kind::Items) {
            AppendPlain(text, tables.TableOf(record), cells[i]);  // nothing to escape
            continue;
          }
          scratch.clear();
          AppendPlain(scratch, tables.TableOf(record), cells[i]);
          if (format == Format::Csv) {
            AppendCsvField(text, scratch);
          } else {
            AppendTsvField(text, scratch);
          }
        }
        text.append(end);
      });
}

void WriteJson(Output& out, const DiffTables& tables, const RuleDiff& diff,
               const std::vector<std::size_t>& records) {
  const auto& names = DiffRecordFieldNames();
  std::string& text = out.Text();
  text.push_back('[');
  bool first = true;
  for (const std::size_t index : records) {
    const DiffRecord& record = diff.records[index];
    const RuleTable& table = tables.TableOf(record);
    const auto cells = CellsOf(tables, record);
    text.append(first ? "\n{" : ",\n{");
    first = false;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
      if (i) text.push_back(',');
      text.push_back('"');
      text.append(names[i]);
      text.append("\":");
      const Cell& cell = cells[i];
      switch (cell.kind) {
        case Cell::Kind::Absent:
          text.append("null");
          break;
        case Cell::Kind::Number:
          if (std::isinf(cell.number)) {  // JSON has no infinity: written as the rules write it
            text.append(cell.number > 0 ? "\"inf\"" : "\"-inf\"");
            break;
          }
          [[fallthrough]];
        case Cell::Kind::Integer:
          AppendPlain(text, table, cell);
          break;
        case Cell::Kind::Text:
          AppendJsonString(text, cell.text);
          break;
        case Cell::Kind::Items:
          text.push_back('[');
          for (std::size_t k = 0; k < cell.items.size(); ++k) {
            if (k) text.push_back(',');
            AppendJsonString(text, table.ItemName(cell.items[k]));
          }
          text.push_back(']');
          break;
      }
    }
    out.EndRecord("}");
  }
  text.append(first ? "]\n" : "\n]\n");
}

/// The text table's columns: which fields some record has, and the widest cell of each.
struct TextColumns {
  std::array<std::size_t, kFieldCount> width{};
  std::array<bool, kFieldCount> shown{};

  void Merge(const TextColumns& other) {
    for (std::size_t i = 0; i < kFieldCount; ++i) {
      width[i] = std::max(width[i], other.width[i]);
      shown[i] = shown[i] || other.shown[i];
    }
  }
};

/// The columns of records [begin, end).
TextColumns MeasureColumns(const DiffTables& tables, const RuleDiff& diff,
                           const std::vector<std::size_t>& records, std::size_t begin,
                           std::size_t end) {
  TextColumns columns;
  std::string scratch;
  for (std::size_t r = begin; r < end; ++r) {
    const DiffRecord& record = diff.records[records[r]];
    const auto cells = CellsOf(tables, record);
    for (std::size_t i = 0; i < kFieldCount; ++i) {
      if (i == kPremise || i == kConsequence || cells[i].kind == Cell::Kind::Absent) continue;
      columns.shown[i] = true;
      scratch.clear();
      AppendPlain(scratch, tables.TableOf(record), cells[i]);
      columns.width[i] = std::max(columns.width[i], scratch.size());
    }
  }
  return columns;
}

/// An aligned table: status first, a column for each other field that some record has
/// (numbers to the right), then the rule as "premise ==> consequence".
void WriteText(Output& out, const DiffTables& tables, const RuleDiff& diff,
               const std::vector<std::size_t>& records) {
  const auto& names = DiffRecordFieldNames();
  TextColumns columns;
  columns.shown[0] = true;
  for (std::size_t i = 0; i < kFieldCount; ++i) columns.width[i] = names[i].size();
  // Every cell is formatted twice, once for the widths: the two halves of the records are
  // measured at once.
  const std::size_t half = records.size() / 2;
  auto first_half = std::async(std::launch::async,
                               [&] { return MeasureColumns(tables, diff, records, 0, half); });
  columns.Merge(MeasureColumns(tables, diff, records, half, records.size()));
  columns.Merge(first_half.get());

  const auto cell_text = [&](std::string& text, std::size_t i, std::string_view cell, bool left) {
    if (i) text.append("  ");
    if (!left) text.append(columns.width[i] - cell.size(), ' ');
    text.append(cell);
    if (left) text.append(columns.width[i] - cell.size(), ' ');
  };
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (columns.shown[i]) cell_text(out.Text(), i, names[i], i == 0);
  }
  out.Text().append("  premise ==> consequence");
  out.EndRecord("\n");
  WriteRecordsInBlocks(
      out, tables, diff, records,
      [&](const DiffRecord& record, const auto& cells, std::string& text, std::string& scratch) {
        const RuleTable& table = tables.TableOf(record);
        for (std::size_t i = 0; i < kFieldCount; ++i) {
          if (!columns.shown[i]) continue;
          scratch.clear();
          if (cells[i].kind == Cell::Kind::Absent) {
            scratch.push_back('-');  // not = "-": GCC 12 at -O3 warns of a false overlap
          } else {
            AppendPlain(scratch, table, cells[i]);
          }
          cell_text(text, i, scratch, i == 0);
        }
        text.append("  ");
        const auto join = [&](std::span<const ItemId> items) {
          for (std::size_t k = 0; k < items.size(); ++k) {
            if (k) text.push_back(' ');
            text.append(table.ItemName(items[k]));
          }
        };
        join(cells[kPremise].items);
        text.append(" ==> ");
        join(cells[kConsequence].items);
        text.push_back('\n');
      });
}

}  // namespace

const std::vector<std::string_view>& DiffRecordFieldNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> list{"status", "old_rule", "new_rule", "premise", "consequence"};
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
      for (std::size_t part = 0; part < 3; ++part) {
        list.push_back(
            DiffFieldName(QuantityField(static_cast<Quantity>(q), static_cast<DiffPart>(part))));
      }
    }
    list.push_back(DiffFieldName(DiffField::ChangeP));
    list.push_back(DiffFieldName(DiffField::ChangePAdjusted));
    return list;
  }();
  return names;
}

void WriteDiff(const DiffTables& tables, const RuleDiff& diff,
               const std::vector<std::size_t>& records, Format format, const Sink& sink) {
  Output out(sink);
  switch (format) {
    case Format::Csv:
    case Format::Tsv:
      WriteDelimited(out, tables, diff, records, format);
      break;
    case Format::Json:
      WriteJson(out, tables, diff, records);
      break;
    case Format::Text:
      WriteText(out, tables, diff, records);
      break;
  }
}

}  // namespace quorvel::rules
