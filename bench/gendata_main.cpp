// quorvel-gendata: writes a synthetic data set as a table and, optionally, the rules mined
// from it (see mined_data_generator.h).
//
//   quorvel-gendata --rows 50000 --seed 1 --data data.csv --rules data.rules
//   quorvel-gendata --rows 50000 --seed 2 --data holdout.csv     # more rows of the same kind

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "mined_data_generator.h"

namespace {

constexpr const char* kUsage =
    "usage: quorvel-gendata --data FILE [--rules FILE] [--rows N] [--seed S] [--attributes A]\n"
    "                       [--min-support S] [--min-confidence C] [--max-set-size K]\n";

// std::from_chars stops at the first character it cannot use, so the end check is what refuses
// "12x". That case still stores 12 in value, while an empty or out-of-range text leaves value
// unchanged.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// A failed close counts as a failed write, since buffered bytes may leave the program only in
// std::fclose. Binary mode keeps each newline a single byte on every platform.
bool WriteText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The close stands first in the condition so that the file is closed after a short write too.
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  quorvel::bench::MinedDataOptions options;
  std::string data, rules;
  // Flags and values come in pairs; a last flag without a value starts with ok false and ends in
  // the usage text.
  for (int i = 1; i < argc; i += 2) {
    const std::string_view flag = argv[i];
    const std::string_view value = i + 1 < argc ? argv[i + 1] : "";
    bool ok = i + 1 < argc;
    if (flag == "--data") {
      data = value;
    } else if (flag == "--rules") {
      rules = value;
    } else if (flag == "--rows") {
      ok = ok && ParseNumber(value, options.rows) && options.rows > 0;
    } else if (flag == "--seed") {
      ok = ok && ParseNumber(value, options.seed);
    } else if (flag == "--attributes") {
      ok = ok && ParseNumber(value, options.attributes) && options.attributes > 0;
    } else if (flag == "--min-support") {
      ok = ok && ParseNumber(value, options.min_support);
    } else if (flag == "--min-confidence") {
      ok = ok && ParseNumber(value, options.min_confidence);
    } else if (flag == "--max-set-size") {
      // Rules() tries every split of a set through a 32-bit mask, 2^k - 2 of them for k items: 15
      // items already give 32766.
      ok = ok && ParseNumber(value, options.max_set_size) && options.max_set_size < 16;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (data.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const quorvel::bench::MinedDataGenerator generator(options);
  // The rules are mined only when a path for them was given and the table has been written,
  // because || and && stop early.
  if (!WriteText(data, generator.Table()) ||
      (!rules.empty() && !WriteText(rules, generator.Rules()))) {
    std::fputs("quorvel-gendata: cannot write the output\n", stderr);
    return 1;
  }
  return 0;
}
