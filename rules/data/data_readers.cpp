/*
 * Turns the text of a data file into transactions by handing it to one layout reader, or to
 * several in turn until one accepts it. A reader answers with either a DataFile or a
 * LayoutRefusal, so a failed attempt during detection is an ordinary result and not an exception.
 * The refusals are collected on the way, and only when no reader is left do they become a single
 * DataFormatError that explains them all.
 */
#include "data_readers.h"

#include <algorithm>
#include <array>
#include <utility>

#include "layout_reading.h"

namespace quorvel::rules {

namespace {

constexpr std::size_t kShownLineLength = 60;

// Both name lookups, from format to name and back, search this one table, so a new layout needs
// its entry here.
constexpr std::array<std::pair<DataFormat, std::string_view>, 4> kNames = {{
    {DataFormat::Table, "table"},
    {DataFormat::Basket, "basket"},
    {DataFormat::Single, "single"},
    {DataFormat::Spmf, "spmf"},
}};

/// The order of detection: SPMF's lines of numbers are the narrowest; a single file is a header
/// of two columns, a table one of any other width; a basket is any CSV without a header.
constexpr std::array<DataFormat, 4> kDetectionOrder = {DataFormat::Spmf, DataFormat::Single,
                                                       DataFormat::Table, DataFormat::Basket};

// Left in place, the mark's three bytes would become part of the first field, and so of a column
// or item name.
std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (text.starts_with(kMark)) text.remove_prefix(kMark.size());
  return text;
}

// Only the table and single readers are told whether the layout is being guessed or was named by
// the caller; the other two read the same way in both cases.
LayoutResult ReadAs(DataFormat format, std::string_view text, const DataReadOptions& options,
                    bool detecting) {
  switch (format) {
    case DataFormat::Table:
      return ReadTable(text, options, detecting);
    case DataFormat::Basket:
      return ReadBasket(text);
    case DataFormat::Single:
      return ReadSingle(text, detecting);
    case DataFormat::Spmf:
      return ReadSpmf(text);
  }
  return LayoutRefusal{};
}

/// The line as the message shows it: cut short when long, control bytes as \xNN (a NUL would
/// end the message's C string).
std::string Shown(std::string_view line) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : line.substr(0, kShownLineLength)) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable; a NUL comes out as \x00 and
    // a tab is kept.
    if ((byte >= 0x20 && byte != 0x7f) || c == '\t') {
      shown += c;
    } else {
      shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  if (line.size() > kShownLineLength) shown += "...";
  return shown;
}

using Refusals = std::vector<std::pair<DataFormat, LayoutRefusal>>;

std::string Message(Refusals refusals) {
  // Refusals arrive in detection order, SPMF first; sorting by enum value lists them as table,
  // basket, single, spmf.
  std::sort(refusals.begin(), refusals.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string message =
      refusals.size() == 1
          ? "the data is not in the " + std::string(DataFormatName(refusals[0].first)) + " layout:"
          : std::string("the data is in none of the layouts:");
  for (const auto& [format, refusal] : refusals) {
    message += "\n  ";
    message += DataFormatName(format);
    message += ": ";
    if (refusal.line > 0) {
      message += "line " + std::to_string(refusal.line) + " \"" + Shown(refusal.text) + "\": ";
    }
    message += refusal.reason;
  }
  return message;
}

}  // namespace

std::string_view DataFormatName(DataFormat format) {
  for (const auto& [named, name] : kNames) {
    if (named == format) return name;
  }
  return {};
}

std::optional<DataFormat> ParseDataFormat(std::string_view name) {
  for (const auto& [format, format_name] : kNames) {
    if (format_name == name) return format;
  }
  return std::nullopt;
}

DataFile ReadDataFile(std::string_view text, const DataReadOptions& options) {
  text = WithoutByteOrderMark(text);
  // A named layout is binding: its refusal is thrown at once and no other layout is tried.
  if (options.format) {
    LayoutResult read = ReadAs(*options.format, text, options, false);
    if (auto* refusal = std::get_if<LayoutRefusal>(&read)) {
      throw DataFormatError(Message({{*options.format, std::move(*refusal)}}));
    }
    return std::get<DataFile>(std::move(read));
  }
  Refusals refusals;
  for (const DataFormat format : kDetectionOrder) {
    LayoutResult read = ReadAs(format, text, options, true);
    // The first layout that accepts the text wins, so the order of detection decides when several
    // would fit.
    if (auto* file = std::get_if<DataFile>(&read)) return std::move(*file);
    refusals.emplace_back(format, std::get<LayoutRefusal>(std::move(read)));
  }
  throw DataFormatError(Message(std::move(refusals)));
}

}  // namespace quorvel::rules
