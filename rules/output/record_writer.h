#pragma once

// Records of any kind (rules, item counts, diff records) written as an aligned text table, CSV
// (RFC 4180), TSV or JSON. A kind of record is a list of fields (RecordLayout); its writer
// fills a Record for each entry and hands both to WriteRecords, which does the rest:
//
//   CSV, TSV  a header of the field names, then one line per record (CSV ends lines with
//             CR LF); item sets as "{a,b}"
//   JSON      one array, an object per record on a line of its own; item sets as arrays
//   text      the columns that some record has, each as wide as its widest cell, numbers to
//             the right and texts to the left; the rule last, as "premise ==> consequence"
//
// Numbers print as the shortest text that reads back to the same value, with "." as the
// decimal separator; an absent value is an empty CSV/TSV field, JSON null and "-" in text.

#include <cstddef>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format_in_blocks.h"
#include "record_values.h"
#include "sink.h"

namespace quorvel::rules {

enum class Format : std::uint8_t { Text, Csv, Tsv, Json };
std::optional<Format> FormatFromName(std::string_view name);  ///< "text", "csv", "tsv", "json"

/// What the text table makes of a field.
enum class TextRole : std::uint8_t {
  Shown,        ///< a column when some record has a value, its header to the right
  Always,       ///< a column even when no record has a value
  Label,        ///< always a column, its header to the left (what names the record)
  Hidden,       ///< no column
  Premise,      ///< with Consequence, the last column: "premise ==> consequence"
  Consequence,  ///< the consequence items of that column
};

struct FieldSpec {
  std::string_view name;
  TextRole text = TextRole::Shown;
};

/// The fields of a kind of record, in output order.
using RecordLayout = std::vector<FieldSpec>;

// --- one record in each format ---------------------------------------------------------------

void AppendDelimitedHeader(std::string& out, const RecordLayout& layout, Format format);
void AppendDelimitedRecord(std::string& out, const Record& record, Format format,
                           std::string& scratch);
/// "\n{...}" for the first record of the array, ",\n{...}" for the others.
void AppendJsonRecord(std::string& out, const RecordLayout& layout, const Record& record,
                      bool first);

/// The text table's columns: which fields some record has, and the widest cell of each.
class TextTable {
 public:
  explicit TextTable(const RecordLayout& layout);

  void Measure(const Record& record);  ///< widens the columns to the record's cells
  void Merge(const TextTable& other);
  void AppendHeader(std::string& out) const;
  void AppendRow(std::string& out, const Record& record, std::string& scratch) const;

 private:
  bool Measures(std::size_t field) const;
  void AppendCell(std::string& out, std::size_t field, std::string_view cell, bool left,
                  bool& first) const;
  void AppendRule(std::string& out, const Record& record) const;

  const RecordLayout* layout_;
  std::vector<std::size_t> width_;
  std::vector<bool> shown_;
  std::optional<std::size_t> premise_, consequence_;
  std::string scratch_;  ///< Measure's
};

// --- every record -----------------------------------------------------------------------------

namespace record_writer_detail {

/// Formats records [0, count) in blocks (FormatInBlocks): append(record, i, text, scratch).
template <typename Fill, typename Append>
void FormatRecords(std::size_t count, const Fill& fill, const Append& append, const Sink& sink) {
  FormatInBlocks(
      count,
      [&](std::size_t begin, std::size_t end, std::string& text) {
        Record record;
        std::string scratch;
        for (std::size_t i = begin; i < end; ++i) {
          record.Clear();
          fill(i, record);
          append(record, i, text, scratch);
        }
      },
      sink);
}

template <typename Fill>
TextTable MeasureColumns(const RecordLayout& layout, std::size_t count, const Fill& fill) {
  const auto measure = [&](std::size_t begin, std::size_t end) {
    TextTable table(layout);
    Record record;
    for (std::size_t i = begin; i < end; ++i) {
      record.Clear();
      fill(i, record);
      table.Measure(record);
    }
    return table;
  };
  // Every cell is formatted twice, once for the widths: the halves of a big table are
  // measured at once.
  constexpr std::size_t kHalvesFrom = std::size_t{1} << 14;
  if (count < kHalvesFrom) return measure(0, count);
  auto first_half = std::async(std::launch::async, measure, std::size_t{0}, count / 2);
  TextTable table = measure(count / 2, count);
  table.Merge(first_half.get());
  return table;
}

}  // namespace record_writer_detail

/// Writes records [0, count) in format to sink, in pieces: fill(i, record) adds the values of
/// record i to an empty record. fill runs on two threads at once, so it must only read.
template <typename Fill>
void WriteRecords(const RecordLayout& layout, std::size_t count, const Fill& fill, Format format,
                  const Sink& sink) {
  using record_writer_detail::FormatRecords;
  std::string head;
  switch (format) {
    case Format::Csv:
    case Format::Tsv:
      AppendDelimitedHeader(head, layout, format);
      sink(head);
      FormatRecords(
          count, fill,
          [&](const Record& record, std::size_t, std::string& text, std::string& scratch) {
            AppendDelimitedRecord(text, record, format, scratch);
          },
          sink);
      return;
    case Format::Json:
      sink("[");
      FormatRecords(
          count, fill,
          [&](const Record& record, std::size_t i, std::string& text, std::string&) {
            AppendJsonRecord(text, layout, record, i == 0);
          },
          sink);
      sink(count ? "\n]\n" : "]\n");
      return;
    case Format::Text: {
      const TextTable table = record_writer_detail::MeasureColumns(layout, count, fill);
      table.AppendHeader(head);
      sink(head);
      FormatRecords(
          count, fill,
          [&](const Record& record, std::size_t, std::string& text, std::string& scratch) {
            table.AppendRow(text, record, scratch);
          },
          sink);
      return;
    }
  }
}

}  // namespace quorvel::rules
