// quorvel-genlog: writes a synthetic rule log to standard output.
//
//   quorvel-genlog --rules 1000000 --seed 1 > big.rules

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "rule_log_generator.h"

namespace {

constexpr const char* kUsage =
    "usage: quorvel-genlog [--rules N] [--seed S] [--attributes A] [--instances I]\n"
    "                      [--metric conf|lift|lev|conv]\n";

// Text left over after the number makes the parse fail, as in "5 " or "1e6" for an integer.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Names are matched exactly, case included; when none fits, metric keeps its value.
bool ParseMetric(std::string_view text, quorvel::bench::RankingMetric& metric) {
  using quorvel::bench::RankingMetric;
  constexpr std::pair<std::string_view, RankingMetric> kMetrics[] = {
      {"conf", RankingMetric::Confidence},
      {"lift", RankingMetric::Lift},
      {"lev", RankingMetric::Leverage},
      {"conv", RankingMetric::Conviction},
  };
  for (const auto& [name, value] : kMetrics) {
    if (text == name) {
      metric = value;
      return true;
    }
  }
  return false;
}

// Writes straight into options, so a failure may leave them partly changed; main exits in that
// case without using them.
bool ParseArgument(std::string_view flag, std::string_view value,
                   quorvel::bench::RuleLogOptions& options) {
  if (flag == "--rules") return ParseNumber(value, options.rules) && options.rules >= 0;
  if (flag == "--seed") return ParseNumber(value, options.seed);
  if (flag == "--attributes") return ParseNumber(value, options.attributes);
  if (flag == "--instances") return ParseNumber(value, options.instances);
  if (flag == "--metric") return ParseMetric(value, options.metric);
  return false;
}

// Stops at the first bad pair. A last flag without a value fails, and no arguments at all succeed
// with the defaults.
bool ParseArguments(int argc, char** argv, quorvel::bench::RuleLogOptions& options) {
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc || !ParseArgument(argv[i], argv[i + 1], options)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  quorvel::bench::RuleLogOptions options;
  if (!ParseArguments(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  quorvel::bench::RuleLogGenerator generator(options);
  // Written in blocks: a million-rule log need not be held whole.
  constexpr std::size_t kBlock = 1 << 20;
  std::string block;
  // The last rule of a block may run past kBlock, since the size is checked only between rules;
  // the extra 4096 bytes spare a reallocation when it does. A longer rule just makes the string
  // grow.
  block.reserve(kBlock + 4096);
  bool more = true;
  while (more) {
    block.clear();
    // The size is tested first, so a full block ends this loop without asking for another rule and
    // more stays true. Only the generator's false ends the outer loop, after the partial block has
    // been written.
    while (block.size() < kBlock && (more = generator.AppendNextRule(block))) {
    }
    // The last block may be empty, when the rules run out right after a full one or there are
    // none; writing 0 bytes then compares equal to 0 and passes.
    if (std::fwrite(block.data(), 1, block.size(), stdout) != block.size()) {
      std::fputs("quorvel-genlog: cannot write the output\n", stderr);
      return 1;
    }
  }
  // Text still buffered can fail to be written only now, after every std::fwrite has reported
  // success.
  if (std::fflush(stdout) != 0) {
    std::fputs("quorvel-genlog: cannot write the output\n", stderr);
    return 1;
  }
  return 0;
}
