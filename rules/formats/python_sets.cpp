#include "python_sets.h"

#include <cstdint>

namespace quorvel::rules {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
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

bool PythonSetReader::ReadLiteral(std::string_view text, std::size_t& at, std::string_view& item) {
  const char quote = text[at];
  if (quote != '\'' && quote != '"') {
    // A number or another bare value: up to the next ", ".
    const std::size_t end = text.find(',', at);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    item = text.substr(at, stop - at);
    at = stop;
    return !item.empty();
  }
  ++at;
  const std::size_t close = text.find(quote, at);
  if (close == std::string_view::npos) return false;
  if (text.substr(at, close - at).find('\\') == std::string_view::npos) {
    item = text.substr(at, close - at);
    at = close + 1;
    return true;
  }
  if (unescaped_count_ == unescaped_.size()) unescaped_.emplace_back();
  std::string& into = unescaped_[unescaped_count_++];
  into.clear();
  while (at < text.size()) {
    const char c = text[at];
    if (c == quote) {
      ++at;
      item = into;
      return true;
    }
    if (c != '\\') {
      into.push_back(c);
      ++at;
      continue;
    }
    if (at + 1 >= text.size()) return false;
    const char escaped = text[at + 1];
    at += 2;
    std::size_t digits = 0;
    switch (escaped) {
      case 'n':
        into.push_back('\n');
        break;
      case 't':
        into.push_back('\t');
        break;
      case 'r':
        into.push_back('\r');
        break;
      case 'x':
        digits = 2;
        break;
      case 'u':
        digits = 4;
        break;
      case 'U':
        digits = 8;
        break;
      default:
        into.push_back(escaped);  // \\, \' and \"
    }
    if (digits) {
      if (at + digits > text.size()) return false;
      std::uint32_t code = 0;
      for (std::size_t i = 0; i < digits; ++i) {
        const int digit = HexDigit(text[at + i]);
        if (digit < 0) return false;
        code = code * 16 + static_cast<std::uint32_t>(digit);
      }
      at += digits;
      AppendUtf8(into, code);
    }
  }
  return false;
}

bool PythonSetReader::Read(std::string_view cell) {
  items_.clear();
  unescaped_count_ = 0;
  if (cell == "frozenset()" || cell == "set()") return true;
  if (cell.starts_with("frozenset(") && cell.ends_with(")")) {
    cell = cell.substr(10, cell.size() - 11);
  }
  if (cell.size() < 2 || cell.front() != '{' || cell.back() != '}') return false;
  const std::string_view inner = cell.substr(1, cell.size() - 2);
  std::size_t at = 0;
  while (at < inner.size()) {
    std::string_view item;
    if (!ReadLiteral(inner, at, item)) return false;
    items_.push_back(item);
    if (at == inner.size()) break;
    if (inner.substr(at, 2) != ", ") return false;
    at += 2;
  }
  return true;
}

}  // namespace quorvel::rules
