#include "delimited_fields.h"

#include <cstring>
#include <optional>

namespace quorvel::rules {

namespace {

/// Where the quote that closes the quoted field opened before begin stands (a doubled quote
/// is part of the field), and whether the field holds doubled quotes.
std::optional<std::size_t> ClosingQuote(std::string_view line, std::size_t begin, bool& doubled) {
  for (std::size_t from = begin;;) {
    const std::size_t quote = line.find('"', from);
    if (quote == std::string_view::npos) return std::nullopt;
    if (quote + 1 >= line.size() || line[quote + 1] != '"') return quote;
    doubled = true;
    from = quote + 2;
  }
}

}  // namespace

bool DelimitedFields::AddQuoted(std::string_view line, std::size_t& at) {
  const std::size_t begin = at + 1;
  bool doubled = false;
  const auto close = ClosingQuote(line, begin, doubled);
  if (!close) return false;
  if (doubled) {
    const std::size_t start = unescaped_.size();
    for (std::size_t i = begin; i < *close; ++i) {
      unescaped_.push_back(line[i]);
      if (line[i] == '"') ++i;  // the second quote of a pair
    }
    pieces_.push_back({start, unescaped_.size() - start, true});
  } else {
    pieces_.push_back({begin, *close - begin, false});
  }
  at = *close + 1;
  return true;
}

bool DelimitedFields::Split(std::string_view line, char separator) {
  pieces_.clear();
  fields_.clear();
  unescaped_.clear();
  std::size_t at = 0;
  const std::size_t size = line.size();
  while (true) {
    if (at < size && line[at] == '"') {
      // Quoted: up to a quote that is not doubled, then the separator or the end.
      if (!AddQuoted(line, at)) return false;
      if (at == size) break;
      if (line[at] != separator) return false;
      ++at;
      continue;
    }
    const auto* found =
        static_cast<const char*>(std::memchr(line.data() + at, separator, size - at));
    const std::size_t stop = found ? static_cast<std::size_t>(found - line.data()) : size;
    pieces_.push_back({at, stop - at, false});
    if (!found) break;
    at = stop + 1;
  }
  fields_.reserve(pieces_.size());
  for (const Piece& piece : pieces_) {
    fields_.push_back(piece.unescaped ? std::string_view(unescaped_).substr(piece.begin, piece.size)
                                      : line.substr(piece.begin, piece.size));
  }
  return true;
}

}  // namespace quorvel::rules
