/*
 * Parses JSON objects by recursive descent, with a single position, at_, moving over text_.
 * Members whose names are among the keys are stored in values_ at the key's index; other values
 * take the same path with a null target, so they are checked but not kept. An error is returned as
 * text straight up through the calls, leaving at_ where parsing stopped, and Read hands that
 * position to its caller. The values are reused by the next Read, so a record must be consumed
 * before another is read.
 */
#include "json_records.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "number_text.h"
#include "text_escapes.h"

namespace quorvel::rules {

namespace {

constexpr int kMaxDepth = 64;  // deeper values are refused rather than overflow the stack

bool IsJsonBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

// Blanks are passed even when the result is false. That lets a caller try "," and then "]" at the
// same place, and leaves at on the unexpected character for an error's line number.
bool ConsumeJsonChar(std::string_view text, std::size_t& at, char expected) {
  while (at < text.size() && IsJsonBlank(text[at])) ++at;
  if (at < text.size() && text[at] == expected) {
    ++at;
    return true;
  }
  return false;
}

// The texts are matched exactly, so "INF" gives NaN. A string holding digits gives NaN too.
double JsonNumber(const JsonValue& value) {
  if (value.kind == JsonValue::Kind::Number) return value.number;
  if (value.kind == JsonValue::Kind::String) {
    if (value.text == "inf" || value.text == "Infinity") return INFINITY;
    if (value.text == "-inf" || value.text == "-Infinity") return -INFINITY;
  }
  return NAN;
}

std::int64_t JsonLineCounter::At(std::size_t at) {
  for (; counted_ < at && counted_ < text_.size(); ++counted_) line_ += text_[counted_] == '\n';
  return line_;
}

// values_ takes its size from the member keys_, which is declared first and so already filled. The
// keys are views, so the characters behind them must outlive the reader.
JsonRecordReader::JsonRecordReader(std::vector<std::string_view> keys)
    : keys_(std::move(keys)), values_(keys_.size()) {}

void JsonRecordReader::SkipBlanks() {
  while (at_ < text_.size() && IsJsonBlank(text_[at_])) ++at_;
}

int JsonRecordReader::KeyIndex(std::string_view key) const {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == key) return static_cast<int>(i);
  }
  return -1;
}

// Blanks are not skipped here, unlike in ConsumeJsonChar; callers call SkipBlanks first where
// blanks are allowed.
bool JsonRecordReader::Consume(char expected) {
  if (at_ >= text_.size() || text_[at_] != expected) return false;
  ++at_;
  return true;
}

std::optional<std::string> JsonRecordReader::Read(std::string_view text, std::size_t& at) {
  text_ = text;
  at_ = at;
  // Only the kind is reset; texts and strings keep their memory for the next record. The other
  // fields may therefore hold data of an earlier record, and kind must be checked before they are
  // used.
  for (JsonValue& value : values_) value.kind = JsonValue::Kind::Missing;
  std::optional<std::string> error = ReadObject();
  at = at_;
  return error;
}

std::optional<std::string> JsonRecordReader::ReadObject() {
  SkipBlanks();
  if (!Consume('{')) return "no JSON object";
  SkipBlanks();
  if (Consume('}')) return std::nullopt;
  // After a comma another member is required, so {"a":1,} fails with "a member name is missing".
  while (true) {
    if (auto error = ReadMember()) return error;
    SkipBlanks();
    if (Consume(',')) continue;
    if (Consume('}')) return std::nullopt;
    return "\",\" or \"}\" is missing";
  }
}

std::optional<std::string> JsonRecordReader::ReadMember() {
  SkipBlanks();
  if (at_ >= text_.size() || text_[at_] != '"') return "a member name is missing";
  if (auto error = ReadString(key_)) return error;
  SkipBlanks();
  if (!Consume(':')) return "\":\" is missing after a member name";
  // The name is compared after unescaping. When a member occurs twice, the later value overwrites
  // the earlier one.
  const int index = KeyIndex(key_);
  return ReadValue(index < 0 ? nullptr : &values_[static_cast<std::size_t>(index)], 1);
}

std::optional<std::string> JsonRecordReader::ReadValue(JsonValue* into, int depth) {
  // A member's value has depth 1 and each array or object around a value adds one, so 64 nested
  // arrays pass and a 65th is refused.
  if (depth > kMaxDepth) return "values nested too deep";
  SkipBlanks();
  if (at_ >= text_.size()) return "a value is missing";
  const char c = text_[at_];
  // Only the word's own length is compared: "nullx" passes here, and the caller then fails on the
  // "x" where it expects a separator.
  const auto word = [&](std::string_view name, JsonValue::Kind kind,
                        bool boolean) -> std::optional<std::string> {
    if (text_.substr(at_, name.size()) != name) return "an unknown word";
    at_ += name.size();
    if (into) {
      into->kind = kind;
      into->boolean = boolean;
    }
    return std::nullopt;
  };
  switch (c) {
    case '"':
      if (!into) return ReadString(scratch_);
      into->kind = JsonValue::Kind::String;
      return ReadString(into->text);
    case '[':
      return ReadArray(into, depth);
    case '{':
      if (into) into->kind = JsonValue::Kind::Other;
      return SkipObject(depth);
    case 'n':
      return word("null", JsonValue::Kind::Null, false);
    case 't':
      return word("true", JsonValue::Kind::Bool, true);
    case 'f':
      return word("false", JsonValue::Kind::Bool, false);
    default:
      return ReadNumber(into);
  }
}

// Takes the longest run of characters a number may hold, then checks it. Each refusal puts at_
// back to the start of the run, so the error points at the number.
std::optional<std::string> JsonRecordReader::ReadNumber(JsonValue* into) {
  const std::size_t begin = at_;
  bool integral = true;
  while (at_ < text_.size()) {
    const char c = text_[at_];
    if ((c >= '0' && c <= '9') || c == '-' || c == '+') {
      ++at_;
    } else if (c == '.' || c == 'e' || c == 'E') {
      integral = false;
      ++at_;
    } else {
      break;
    }
  }
  const std::string_view number = text_.substr(begin, at_ - begin);
  // JSON's own grammar: no "+", no leading zeros, digits around the point.
  const std::string_view digits = number.starts_with('-') ? number.substr(1) : number;
  // std::from_chars would accept "01", so leading zeros are refused here; "0" and "0.5" pass.
  if (digits.empty() || digits[0] < '0' || digits[0] > '9' ||
      (digits.size() > 1 && digits[0] == '0' && digits[1] >= '0' && digits[1] <= '9')) {
    at_ = begin;
    return "not a value";
  }
  const std::size_t point = digits.find('.');
  // std::from_chars would also accept "1." and read 1, but JSON wants a digit after the point.
  if (point != std::string_view::npos &&
      (point + 1 >= digits.size() || digits[point + 1] < '0' || digits[point + 1] > '9')) {
    at_ = begin;
    return "not a number";
  }
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The whole run must be used up: for "1-2" or "1e" the conversion stops after the 1, which makes
  // them errors.
  if (end != number.data() + number.size() ||
      (error != std::errc() && error != std::errc::result_out_of_range)) {
    at_ = begin;
    return "not a number";
  }
  // std::from_chars leaves value untouched when out of range, while strtod gives infinity for
  // 1e400 and zero or a tiny number for an underflow. The copy supplies the terminating null
  // strtod needs.
  if (error == std::errc::result_out_of_range)
    value = std::strtod(std::string(number).c_str(), nullptr);
  if (into) {
    into->kind = JsonValue::Kind::Number;
    into->number = value;
    // 12 gets both number and integer; 12.0 and 1e3 get only number.
    into->integer = integral ? ParseWhole(number) : std::nullopt;
  }
  return std::nullopt;
}

// Expects at_ on the opening quote. Plain characters are appended a run at a time, and the loop
// starts again after each escape.
std::optional<std::string> JsonRecordReader::ReadString(std::string& into) {
  into.clear();
  ++at_;  // the opening quote
  while (true) {
    // The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would otherwise be
    // negative and pass for control characters.
    std::size_t run = at_;
    while (run < text_.size() && text_[run] != '"' && text_[run] != '\\' &&
           static_cast<unsigned char>(text_[run]) >= 0x20) {
      ++run;
    }
    into.append(text_.data() + at_, run - at_);
    at_ = run;
    if (at_ >= text_.size()) return "a string does not end";
    const char c = text_[at_];
    if (c == '"') {
      ++at_;
      return std::nullopt;
    }
    if (c != '\\') return "a control character inside a string";
    ++at_;  // the backslash
    if (const auto error = DecodeJsonEscape(text_, at_, into)) return std::string(*error);
  }
}

// An array starts out as Strings and ReadElement demotes it at the first other element, so an
// empty array stays an array of strings.
std::optional<std::string> JsonRecordReader::ReadArray(JsonValue* into, int depth) {
  ++at_;  // '['
  if (into) {
    into->kind = JsonValue::Kind::Strings;
    into->string_count = 0;
  }
  SkipBlanks();
  if (Consume(']')) return std::nullopt;
  while (true) {
    if (auto error = ReadElement(into, depth)) return error;
    SkipBlanks();
    if (Consume(',')) continue;
    if (Consume(']')) return std::nullopt;
    return "\",\" or \"]\" is missing";
  }
}

std::optional<std::string> JsonRecordReader::ReadElement(JsonValue* array, int depth) {
  SkipBlanks();
  if (array && array->kind == JsonValue::Kind::Strings && at_ < text_.size() && text_[at_] == '"') {
    // The vector grows but does not shrink, so old strings lend their memory. After a record with
    // three items, one with a single item still has three strings, but string_count is 1.
    if (array->string_count == array->strings.size()) array->strings.emplace_back();
    if (auto error = ReadString(array->strings[array->string_count])) return error;
    ++array->string_count;
    return std::nullopt;
  }
  // The change is final for this array: in ["a",1,"b"] the "b" no longer matches the test above
  // and is only checked.
  if (array) array->kind = JsonValue::Kind::Other;  // not an array of strings
  return ReadValue(nullptr, depth + 1);
}

// Names inside a nested object go to scratch_ and are not looked up, so a nested "rule" cannot
// overwrite the record's own. Passing depth + 1 keeps the recursion within kMaxDepth.
std::optional<std::string> JsonRecordReader::SkipObject(int depth) {
  ++at_;  // '{'
  SkipBlanks();
  if (at_ < text_.size() && text_[at_] == '}') {
    ++at_;
    return std::nullopt;
  }
  while (true) {
    SkipBlanks();
    if (at_ >= text_.size() || text_[at_] != '"') return "a member name is missing";
    if (auto error = ReadString(scratch_)) return error;
    SkipBlanks();
    if (at_ >= text_.size() || text_[at_] != ':') return "\":\" is missing after a member name";
    ++at_;
    if (auto error = ReadValue(nullptr, depth + 1)) return error;
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == ',') {
      ++at_;
      continue;
    }
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
      return std::nullopt;
    }
    return "\",\" or \"}\" is missing";
  }
}

}  // namespace quorvel::rules
