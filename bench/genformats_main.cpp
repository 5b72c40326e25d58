// quorvel-genformats: writes the generator's rules as the rule file of one tool.
//
//   quorvel-genformats --format arules --rules 1000000 --seed 1 > big.csv

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "rule_file_formats.h"

namespace {

constexpr const char* kUsage =
    "usage: quorvel-genformats --format miner|spmf|arules|mlxtend-csv|mlxtend-json|spark|\n"
    "                          efficient-apriori|json [--rules N] [--seed S]\n"
    "                          [--metric conf|lift] [--instances I]\n";

// The number must fill the whole text: "10k" parses as 10 but fails the end check. A leading space
// or plus sign is refused as well.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvel::bench;
  RuleLogOptions options;
  options.metric = RankingMetric::Lift;  // every measure the formats carry
  std::optional<RuleFileFormat> format;
  // The bound amounts to i < argc, so a last flag without its value still enters the loop and is
  // refused there instead of being passed over.
  for (int i = 1; i + 1 < argc + 1; i += 2) {
    if (i + 1 >= argc) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    const std::string_view flag = argv[i];
    const std::string_view value = argv[i + 1];
    bool ok = true;
    if (flag == "--format") {
      format = RuleFileFormatFromName(value);
      ok = format.has_value();
    } else if (flag == "--rules") {
      ok = ParseNumber(value, options.rules) && options.rules >= 0;
    } else if (flag == "--seed") {
      ok = ParseNumber(value, options.seed);
    } else if (flag == "--instances") {
      ok = ParseNumber(value, options.instances);
    } else if (flag == "--metric") {
      ok = value == "conf" || value == "lift";
      // An unknown name selects Lift here, but ok is already false and the program exits before
      // the options are used.
      options.metric = value == "conf" ? RankingMetric::Confidence : RankingMetric::Lift;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  // The format has no default, so leaving out --format is a usage error even when everything else
  // parses.
  if (!format) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  bool failed = false;
  // The callback returns nothing to the writer, so a failed write is remembered in failed; from
  // then on the short circuit drops whatever text still arrives.
  WriteRuleFile(options, *format, [&](std::string_view text) {
    failed = failed || std::fwrite(text.data(), 1, text.size(), stdout) != text.size();
  });
  // The flush brings out errors for text still waiting in the stdout buffer, while the exit status
  // can still tell of them.
  if (failed || std::fflush(stdout) != 0) {
    std::fputs("quorvel-genformats: cannot write the output\n", stderr);
    return 1;
  }
  return 0;
}
