#pragma once

// A small reader of flat JSON objects, the records of rule files written as JSON: each member
// of interest is a null, a boolean, a number, a string or an array of strings; any other value
// is checked and passed over. It reads at the speed of the file's bytes (a general JSON
// library builds a text per token and was three to four times slower than `wc -w`).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::rules {

struct JsonValue {
  enum class Kind : std::uint8_t { Missing, Null, Bool, Number, String, Strings, Other };
  Kind kind = Kind::Missing;
  bool boolean = false;
  double number = 0;
  std::optional<std::int64_t> integer;  ///< a number written without fraction or exponent
  std::string text;                     ///< a string, unescaped
  std::vector<std::string> strings;     ///< an array of strings, first string_count used
  std::size_t string_count = 0;
  std::span<const std::string> Strings() const { return {strings.data(), string_count}; }
};

/// A number, or the texts "inf", "-inf", "Infinity" and "-Infinity" that stand for the
/// infinities JSON lacks; NaN for anything else (null, a missing member).
double JsonNumber(const JsonValue& value);

class JsonRecordReader {
 public:
  /// keys: the members to keep, in the order of values().
  explicit JsonRecordReader(std::vector<std::string_view> keys);

  /// Reads the object that starts at text[at] (after blanks); at moves past it. On a syntax
  /// error returns its description and at points at the fault.
  std::optional<std::string> Read(std::string_view text, std::size_t& at);
  const std::vector<JsonValue>& values() const { return values_; }

 private:
  std::optional<std::string> ReadObject();
  std::optional<std::string> ReadMember();
  std::optional<std::string> ReadValue(JsonValue* into, int depth);
  std::optional<std::string> ReadString(std::string& into);
  std::optional<std::string> ReadNumber(JsonValue* into);
  std::optional<std::string> ReadArray(JsonValue* into, int depth);
  /// One element of an array; array (when kept) stays an array of strings while they are.
  std::optional<std::string> ReadElement(JsonValue* array, int depth);
  std::optional<std::string> SkipObject(int depth);
  void SkipBlanks();
  /// Moves past expected when it stands at the reading position.
  bool Consume(char expected);
  int KeyIndex(std::string_view key) const;

  std::vector<std::string_view> keys_;
  std::vector<JsonValue> values_;
  std::string key_;
  std::string scratch_;
  std::string_view text_;
  std::size_t at_ = 0;
};

/// Blanks, then expected at text[at]: moves past it and returns true.
bool ConsumeJsonChar(std::string_view text, std::size_t& at, char expected);

/// The 1-based line of text[at], for positions that only grow.
class JsonLineCounter {
 public:
  explicit JsonLineCounter(std::string_view text) : text_(text) {}
  std::int64_t At(std::size_t at);

 private:
  std::string_view text_;
  std::size_t counted_ = 0;
  std::int64_t line_ = 1;
};

/// Reads the objects of the JSON array text with reader: on_record(line) after each object,
/// on_error(line, reason) for broken JSON, after which reading stops (nothing tells where the
/// next object starts).
template <typename OnRecord, typename OnError>
void ForEachJsonArrayRecord(std::string_view text, JsonRecordReader& reader, OnRecord&& on_record,
                            OnError&& on_error) {
  JsonLineCounter lines(text);
  std::size_t at = 0;
  if (!ConsumeJsonChar(text, at, '[')) return on_error(lines.At(at), std::string("no JSON array"));
  if (ConsumeJsonChar(text, at, ']')) return;
  for (std::int64_t records = 1;; ++records) {
    const std::size_t begin = text.find_first_not_of(" \t\r\n", at);
    if (auto error = reader.Read(text, at)) {
      return on_error(lines.At(at), "record " + std::to_string(records) + ": " + *error);
    }
    on_record(lines.At(begin));
    if (ConsumeJsonChar(text, at, ',')) continue;
    if (!ConsumeJsonChar(text, at, ']')) {
      on_error(lines.At(at), "\",\" or \"]\" is missing after record " + std::to_string(records));
    }
    return;
  }
}

}  // namespace quorvel::rules
