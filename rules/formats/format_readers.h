#pragma once

// The reader of each format: a sniff that tells from the first lines whether a text is of the
// format, and a reader that fills a RuleFile. Used by rule_formats.cpp only.

#include <cstdint>
#include <string_view>

#include "rule_formats.h"

namespace quorvel::rules {

/// Whether a text is of one format; when not, the first line that shows it and why.
struct Sniff {
  bool fits = false;
  std::int64_t line = 0;
  std::string_view text;
  std::string_view reason;

  static Sniff Fits() { return {true, 0, {}, {}}; }
};

Sniff SniffMiner(std::string_view text);
Sniff SniffSpmf(std::string_view text);
Sniff SniffArules(std::string_view text);
Sniff SniffMlxtendCsv(std::string_view text);
Sniff SniffMlxtendJson(std::string_view text);
Sniff SniffSpark(std::string_view text);
Sniff SniffEfficientApriori(std::string_view text);
Sniff SniffJson(std::string_view text);

// Each fills file.table and file.bad_lines; a reader that finds N in the file sets it and its
// origin.
void ReadMiner(std::string_view text, RuleFile& file);
void ReadSpmf(std::string_view text, std::string_view item_names, RuleFile& file);
void ReadArules(std::string_view text, RuleFile& file);
void ReadMlxtendCsv(std::string_view text, RuleFile& file);
void ReadMlxtendJson(std::string_view text, RuleFile& file);
void ReadSpark(std::string_view text, RuleFile& file);
void ReadEfficientApriori(std::string_view text, RuleFile& file);
void ReadJson(std::string_view text, RuleFile& file);

/// Whether a rule line holds SPMF's "#SUP:" field (the miner's arrow, SPMF's fields).
bool HoldsSpmfSupport(std::string_view line);

/// A guess of the rule count for reserving columns: the number of line ends.
std::size_t LineCountGuess(std::string_view text);

}  // namespace quorvel::rules
