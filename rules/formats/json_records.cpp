#include "json_records.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "number_text.h"

namespace quorvel::rules {

namespace {

constexpr int kMaxDepth = 64;  // deeper values are refused rather than overflow the stack

bool IsJsonBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

bool ConsumeJsonChar(std::string_view text, std::size_t& at, char expected) {
  while (at < text.size() && IsJsonBlank(text[at])) ++at;
  if (at < text.size() && text[at] == expected) {
    ++at;
    return true;
  }
  return false;
}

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

std::optional<std::string> JsonRecordReader::Read(std::string_view text, std::size_t& at) {
  text_ = text;
  at_ = at;
  for (JsonValue& value : values_) value.kind = JsonValue::Kind::Missing;
  SkipBlanks();
  std::optional<std::string> error;
  if (at_ >= text_.size() || text_[at_] != '{') {
    error = "no JSON object";
  } else {
    ++at_;
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
    } else {
      while (!error) {
        SkipBlanks();
        if (at_ >= text_.size() || text_[at_] != '"') {
          error = "a member name is missing";
          break;
        }
        if ((error = ReadString(key_))) break;
        SkipBlanks();
        if (at_ >= text_.size() || text_[at_] != ':') {
          error = "\":\" is missing after a member name";
          break;
        }
        ++at_;
        const int index = KeyIndex(key_);
        error = ReadValue(index < 0 ? nullptr : &values_[static_cast<std::size_t>(index)], 1);
        if (error) break;
        SkipBlanks();
        if (at_ < text_.size() && text_[at_] == ',') {
          ++at_;
          continue;
        }
        if (at_ < text_.size() && text_[at_] == '}') {
          ++at_;
          break;
        }
        error = "\",\" or \"}\" is missing";
      }
    }
  }
  at = at_;
  return error;
}

std::optional<std::string> JsonRecordReader::ReadValue(JsonValue* into, int depth) {
  if (depth > kMaxDepth) return "values nested too deep";
  SkipBlanks();
  if (at_ >= text_.size()) return "a value is missing";
  const char c = text_[at_];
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
  if (digits.empty() || digits[0] < '0' || digits[0] > '9' ||
      (digits.size() > 1 && digits[0] == '0' && digits[1] >= '0' && digits[1] <= '9')) {
    at_ = begin;
    return "not a value";
  }
  const std::size_t point = digits.find('.');
  if (point != std::string_view::npos &&
      (point + 1 >= digits.size() || digits[point + 1] < '0' || digits[point + 1] > '9')) {
    at_ = begin;
    return "not a number";
  }
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (end != number.data() + number.size() ||
      (error != std::errc() && error != std::errc::result_out_of_range)) {
    at_ = begin;
    return "not a number";
  }
  if (error == std::errc::result_out_of_range)
    value = std::strtod(std::string(number).c_str(), nullptr);
  if (into) {
    into->kind = JsonValue::Kind::Number;
    into->number = value;
    into->integer = integral ? ParseWhole(number) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> JsonRecordReader::ReadString(std::string& into) {
  into.clear();
  ++at_;  // the opening quote
  while (true) {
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
    if (at_ + 1 >= text_.size()) return "a string does not end";
    const char escaped = text_[at_ + 1];
    at_ += 2;
    switch (escaped) {
      case '"':
      case '\\':
      case '/':
        into.push_back(escaped);
        break;
      case 'b':
        into.push_back('\b');
        break;
      case 'f':
        into.push_back('\f');
        break;
      case 'n':
        into.push_back('\n');
        break;
      case 'r':
        into.push_back('\r');
        break;
      case 't':
        into.push_back('\t');
        break;
      case 'u': {
        const auto hex4 = [&](std::size_t from) -> int {
          if (from + 4 > text_.size()) return -1;
          int code = 0;
          for (std::size_t i = from; i < from + 4; ++i) {
            const int digit = HexDigit(text_[i]);
            if (digit < 0) return -1;
            code = code * 16 + digit;
          }
          return code;
        };
        const int code = hex4(at_);
        if (code < 0) return "a bad \\u escape";
        at_ += 4;
        std::uint32_t point = static_cast<std::uint32_t>(code);
        if (point >= 0xD800 && point <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
          const int low = hex4(at_ + 2);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            point = 0x10000 + ((point - 0xD800) << 10) + static_cast<std::uint32_t>(low - 0xDC00);
            at_ += 6;
          }
        }
        if (point >= 0xD800 && point <= 0xDFFF) point = 0xFFFD;  // a lone surrogate
        AppendUtf8(into, point);
        break;
      }
      default:
        return "a bad escape in a string";
    }
  }
}

std::optional<std::string> JsonRecordReader::ReadArray(JsonValue* into, int depth) {
  ++at_;  // '['
  if (into) {
    into->kind = JsonValue::Kind::Strings;
    into->string_count = 0;
  }
  SkipBlanks();
  if (at_ < text_.size() && text_[at_] == ']') {
    ++at_;
    return std::nullopt;
  }
  while (true) {
    SkipBlanks();
    if (into && into->kind == JsonValue::Kind::Strings && at_ < text_.size() && text_[at_] == '"') {
      if (into->string_count == into->strings.size()) into->strings.emplace_back();
      if (auto error = ReadString(into->strings[into->string_count])) return error;
      ++into->string_count;
    } else {
      if (into) into->kind = JsonValue::Kind::Other;  // not an array of strings
      if (auto error = ReadValue(nullptr, depth + 1)) return error;
    }
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == ',') {
      ++at_;
      continue;
    }
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return std::nullopt;
    }
    return "\",\" or \"]\" is missing";
  }
}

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
