/*
 * Produces a synthetic log of association rules, one line per rule, that is determined by its
 * options and seed. The constructor builds a shuffled vocabulary of attribute=value items and
 * running weight sums; each AppendNextRule call then draws the two sides of a rule or splits a
 * recent item set anew, invents counts for it and appends the line. The draws come from one engine
 * in sequence, so adding, dropping or reordering one changes what is generated after it. The rule
 * position and the recent item sets carry over between calls.
 */
#include "rule_log_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string_view>

namespace quorvel::bench {

namespace {

// Word stock for attribute names and nominal values, in the style of public data sets.
constexpr std::array<std::string_view, 64> kNameWords = {
    "age",       "class",       "duration",   "credit",    "amount",     "housing", "job",
    "seed",      "leaf",        "mold",       "growth",    "root",       "stem",    "canker",
    "fruit",     "spots",       "pension",    "vacation",  "wage",       "shift",   "plan",
    "dental",    "health",      "cost",       "living",    "standby",    "pay",     "hours",
    "statutory", "holidays",    "education",  "allowance", "budget",     "aid",     "export",
    "crime",     "immigration", "petal",      "sepal",     "length",     "width",   "status",
    "savings",   "checking",    "property",   "purpose",   "employment", "history", "telephone",
    "foreign",   "worker",      "dependents", "residence", "since",      "plant",   "stand",
    "precip",    "temp",        "hail",       "crop",      "area",       "damaged", "severity",
    "lodging"};

constexpr std::array<std::string_view, 48> kValueWords = {
    "yes",        "no",       "none",      "norm",     "abnorm",    "absent",   "present",
    "full",       "half",     "good",      "bad",      "low",       "high",     "normal",
    "own",        "rent",     "free",      "skilled",  "unskilled", "paid",     "existing",
    "critical",   "delayed",  "male",      "female",   "single",    "married",  "divorced",
    "radio/tv",   "car",      "furniture", "business", "average",   "generous", "below_average",
    "empl_contr", "ret_allw", "tc",        "tcf",      "y",         "n",        "democrat",
    "republican", "lt-norm",  "gt-norm",   "brown",    "black",     "?"};

enum class ValueKind { Nominal, Range, Number, Relation };

// Popularity laws: weight of the item of popularity rank r is 1 / (r + 1 + offset)^exponent.
constexpr double kPremiseExponent = 2.0;
constexpr double kPremiseOffset = 10;
constexpr double kConsequenceExponent = 2.2;
// A larger offset flattens the head of a law: the top premise item weighs about 1.19 times the
// second, (12/11)^2, the top consequence item about 1.88 times, (4/3)^2.2, so consequences gather
// on fewer items.
constexpr double kConsequenceOffset = 2;

// Relative frequency of premises of 1..9 items and of consequences of 1..5 items.
constexpr std::array<double, 9> kPremiseSizeWeights = {5, 11, 16, 17, 15, 11, 8, 5, 3};
constexpr std::array<double, 5> kConsequenceSizeWeights = {76, 17, 5, 1.5, 0.5};

constexpr double kMinSupport = 0.05;  ///< of the instances, for a premise
constexpr double kMinConfidence = 0.9;
constexpr double kConfidenceOneShare = 0.2;  ///< the first rules hold with confidence 1
constexpr double kReuseChance = 0.3;         ///< a rule splits an itemset already used again
constexpr std::size_t kRecentItemsets = 64;

std::vector<double> Cumulative(const double* weights, std::size_t n) {
  std::vector<double> cumulative(n);
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) cumulative[i] = sum += weights[i];
  return cumulative;
}

std::vector<double> ZipfCumulative(std::size_t n, double exponent, double offset) {
  std::vector<double> weights(n);
  for (std::size_t r = 0; r < n; ++r) {
    weights[r] = 1.0 / std::pow(static_cast<double>(r) + 1.0 + offset, exponent);
  }
  return Cumulative(weights.data(), n);
}

double Cubed(double x) {
  return x * x * x;
}

int Digits(std::int64_t n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

/// x rounded half up to hundredths, as the miner prints it: "1", "0.9", "0.57", "-0.01".
void AppendHundredths(std::int64_t hundredths, std::string& out) {
  // The sign is written on its own because -1 / 100 is 0 in integer division, which would lose the
  // minus of -0.01.
  if (hundredths < 0) {
    out += '-';
    hundredths = -hundredths;
  }
  out += std::to_string(hundredths / 100);
  const int fraction = static_cast<int>(hundredths % 100);
  if (fraction == 0) return;
  out += '.';
  out += static_cast<char>('0' + fraction / 10);
  if (fraction % 10 != 0) out += static_cast<char>('0' + fraction % 10);
}

void AppendRounded(double x, std::string& out) {
  // Taking the floor after adding a half sends ties upwards for either sign: 0.125 gives 0.13 and
  // -0.125 gives -0.12.
  AppendHundredths(static_cast<std::int64_t>(std::floor(x * 100.0 + 0.5)), out);
}

/// A cut point of a discretised column with up to `decimals` (at most 6) decimals, trailing
/// zeros dropped ("2.966667", "81.5", "6308"). Built from integers, so no locale can change the
/// separator.
std::string CutPoint(double x, int decimals) {
  const auto millionths = std::llround(x * 1e6);
  std::string text = std::to_string(millionths / 1000000);
  std::string digits = std::to_string(millionths % 1000000);
  // The remainder loses its leading zeros as a number: 81.05 leaves 50000, which must be padded to
  // 050000 or it would read as 81.5.
  digits.insert(0, 6 - digits.size(), '0');
  // Extra decimals are cut off, not rounded: 81.57 at one decimal gives 81.5. If only zeros
  // remain, npos + 1 wraps to 0 and the erase below empties the string, so no point is written.
  digits.resize(static_cast<std::size_t>(decimals));
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits.empty() ? text : text + "." + digits;
}

}  // namespace

RuleLogGenerator::RuleLogGenerator(const RuleLogOptions& options)
    : options_(options), engine_(options.seed) {
  // DrawRule needs up to 9 + 5 = 14 different attributes in one rule and redraws until it has
  // them, so with too few it would never finish.
  options_.attributes = std::max(options_.attributes, 16);
  // With 100 instances the smallest premise count is 5, which leaves AppendNextRule room for a
  // rule count below it.
  options_.instances = std::max(options_.instances, 100);
  number_width_ = Digits(std::max<std::int64_t>(options_.rules, 1));
  BuildVocabulary();
  premise_weights_ = ZipfCumulative(items_.size(), kPremiseExponent, kPremiseOffset);
  consequence_weights_ = ZipfCumulative(items_.size(), kConsequenceExponent, kConsequenceOffset);
  premise_sizes_ = Cumulative(kPremiseSizeWeights.data(), kPremiseSizeWeights.size());
  consequence_sizes_ = Cumulative(kConsequenceSizeWeights.data(), kConsequenceSizeWeights.size());
}

std::uint64_t RuleLogGenerator::Below(std::uint64_t n) {
  // n must not be 0. Plain modulo ties the result to the engine alone, whereas the standard
  // distributions may differ between library implementations.
  return engine_() % n;
}

double RuleLogGenerator::Unit() {
  // The shift keeps the top 53 bits of a 64-bit draw, which a double holds exactly, so the result
  // lies in [0, 1) and never rounds up to 1.
  return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

int RuleLogGenerator::Pick(const std::vector<double>& cumulative) {
  const double target = Unit() * cumulative.back();
  // Finds the first running sum above the target, so an index comes up in proportion to its
  // weight: in {76, 93, 98, 99.5, 100} a target of 80 gives index 1. The cap on the index covers a
  // target that rounds up to the total, where the search returns end().
  const auto it = std::upper_bound(cumulative.begin(), cumulative.end(), target);
  return static_cast<int>(
      std::min<std::ptrdiff_t>(it - cumulative.begin(), std::ssize(cumulative) - 1));
}

void RuleLogGenerator::BuildVocabulary() {
  std::set<std::string> names;
  for (int a = 0; a < options_.attributes; ++a) {
    const std::string name = DrawAttributeName(a, names);
    for (const std::string& value : DrawValues()) items_.push_back({a, name + "=" + value});
  }
  // Popularity is spread over every kind of item, not given to the first attributes.
  for (std::size_t i = items_.size(); i > 1; --i) std::swap(items_[i - 1], items_[Below(i)]);
}

std::string RuleLogGenerator::DrawAttributeName(int attribute, std::set<std::string>& names) {
  // One to three words, mostly joined by "-" as in the UCI sets, sometimes by "_".
  const int words = 1 + static_cast<int>(Below(5)) / 2;
  const char joint = Below(4) == 0 ? '_' : '-';
  std::string name;
  for (int w = 0; w < words; ++w) {
    if (w > 0) name += joint;
    name += kNameWords[Below(kNameWords.size())];
  }
  // No stock word holds a digit, so a repeated name plus its attribute number cannot collide with
  // a plain name or with another numbered one.
  if (!names.insert(name).second) {
    name += std::to_string(attribute);
    names.insert(name);
  }
  return name;
}

std::vector<std::string> RuleLogGenerator::DrawValues() {
  const std::uint64_t kind_roll = Below(20);
  const ValueKind kind = kind_roll < 9    ? ValueKind::Nominal
                         : kind_roll < 14 ? ValueKind::Range
                         : kind_roll < 18 ? ValueKind::Number
                                          : ValueKind::Relation;
  // Between 2 and 8 values; the range and relation styles need two for their open ends.
  const int values = 2 + static_cast<int>(Below(7));
  switch (kind) {
    case ValueKind::Nominal:
      return DrawNominalValues(values);
    case ValueKind::Range:
      return DrawRangeValues(values);
    case ValueKind::Number:
      return DrawNumberValues(values);
    case ValueKind::Relation:
      break;
  }
  return DrawRelationValues(values);
}

std::vector<std::string> RuleLogGenerator::DrawNominalValues(int values) {
  std::vector<std::string> texts;
  std::set<std::string> seen;
  while (std::ssize(texts) < values) {
    std::string value(kValueWords[Below(kValueWords.size())]);
    // Some values hold a blank, as "credit_history=existing paid" does.
    if (Below(7) == 0) value.append(" ").append(kValueWords[Below(kValueWords.size())]);
    if (seen.insert(value).second) texts.push_back(value);
  }
  return texts;
}

std::vector<std::string> RuleLogGenerator::DrawRangeValues(int values) {
  // Equal-width bins: '(-inf-c1]', '(c1-c2]', ..., '(ck-inf)'.
  constexpr std::array<int, 4> kDecimals = {0, 1, 2, 6};
  const int decimals = kDecimals[Below(kDecimals.size())];
  const double start = 1.0 + static_cast<double>(Below(5000)) / 37.0;
  // The width is at least 1, so cut points stay distinct even when shortened to no decimals.
  const double width = 1.0 + static_cast<double>(Below(3000)) / 23.0;
  std::vector<std::string> texts;
  std::string low = "-inf";
  for (int v = 0; v < values; ++v) {
    const bool last = v + 1 == values;
    const std::string high = last ? "inf" : CutPoint(start + width * v, decimals);
    texts.push_back("'(" + low + "-" + high + (last ? ")'" : "]'"));
    // Each bin starts where the one before ended: start 10, width 5 and three values give
    // '(-inf-10]', '(10-15]' and '(15-inf)'.
    low = high;
  }
  return texts;
}

std::vector<std::string> RuleLogGenerator::DrawNumberValues(int values) {
  // Numbers read as nominal values: "2", "4.5", "10".
  const bool halves = Below(2) == 0;
  const int first = static_cast<int>(Below(40));
  std::vector<std::string> texts;
  for (int v = 0; v < values; ++v) {
    const int n = first + v;
    // Every second value gains a half when halves is set: from 4 on, 4, 5.5, 6, 7.5. The whole
    // parts keep rising, so no value repeats.
    texts.push_back(halves && v % 2 == 1 ? std::to_string(n) + ".5" : std::to_string(n));
  }
  return texts;
}

std::vector<std::string> RuleLogGenerator::DrawRelationValues(int values) {
  // Bins named by comparisons: "<100", "100<=X<500", ">=500".
  const int step = 100 * (1 + static_cast<int>(Below(10)));
  std::vector<std::string> texts;
  texts.push_back(std::string("<").append(std::to_string(step)));
  // For step 100 and three values the loop adds only 100<=X<200 between <100 and >=200; for two
  // values it adds nothing.
  for (int v = 1; v + 1 < values; ++v) {
    texts.push_back(std::to_string(step * v) + "<=X<" + std::to_string(step * (v + 1)));
  }
  texts.push_back(std::string(">=").append(std::to_string(step * (values - 1))));
  return texts;
}

void RuleLogGenerator::DrawRule(std::vector<int>& premise, std::vector<int>& consequence) {
  std::vector<int> attributes;
  // An attribute stands at most once in a rule; a repeat is drawn again.
  auto draw = [&](const std::vector<double>& law, int count, std::vector<int>& side) {
    side.clear();
    while (std::ssize(side) < count) {
      const int item = Pick(law);
      const int attribute = items_[item].attribute;
      if (std::find(attributes.begin(), attributes.end(), attribute) != attributes.end()) continue;
      attributes.push_back(attribute);
      side.push_back(item);
    }
  };
  draw(premise_weights_, Pick(premise_sizes_) + 1, premise);
  draw(consequence_weights_, Pick(consequence_sizes_) + 1, consequence);
}

void RuleLogGenerator::SplitItemset(const Itemset& set, std::vector<int>& premise,
                                    std::vector<int>& consequence) {
  const int size = static_cast<int>(set.items.size());
  // At least one item must stay for the premise: a set of 3 items with a drawn size of 4 gives up
  // 2.
  const int consequence_size = std::min(Pick(consequence_sizes_) + 1, size - 1);
  std::vector<int> order = set.items;
  for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[Below(i)]);
  consequence.assign(order.begin(), order.begin() + consequence_size);
  premise.assign(order.begin() + consequence_size, order.end());
}

// Sorts the caller's vector in place. Attributes do not repeat within a side, so there are no ties
// whose order std::sort could leave open.
void RuleLogGenerator::AppendSide(std::vector<int>& side, std::string& out) const {
  // Each side lists its items in column order.
  std::sort(side.begin(), side.end(),
            [this](int a, int b) { return items_[a].attribute < items_[b].attribute; });
  for (std::size_t i = 0; i < side.size(); ++i) {
    if (i > 0) out += ' ';
    out += items_[side[i]].text;
  }
}

void RuleLogGenerator::AppendMetrics(std::int64_t premise_count, std::int64_t rule_count,
                                     std::string& out) {
  // Leaving before the draw below means a confidence log uses fewer random numbers, so from the
  // second rule on the same seed leads elsewhere than under the other metrics, which share their
  // rules and differ only in the marks.
  if (options_.metric == RankingMetric::Confidence) return;
  const double n = options_.instances;
  const double premise = static_cast<double>(premise_count);
  const double rule = static_cast<double>(rule_count);
  // The consequence is at least as frequent as the rule.
  const double consequence = std::floor(rule + (n - rule) * std::sqrt(Unit()));
  // With n = 100, premise 20, rule 18 and consequence 30: lift is 1800 / 600 = 3, leverage (1800 -
  // 600) / 10000 = 0.12 or 12 rows, and conviction 20 * 0.7 / 3 = 4.67. The 1 added to
  // conviction's divisor keeps it above 0 when the rule count equals the premise count.
  const double lift = rule * n / (premise * consequence);
  const double leverage = (rule * n - premise * consequence) / (n * n);
  const auto leverage_rows = static_cast<std::int64_t>(std::trunc(leverage * n));
  const double conviction = premise * (1.0 - consequence / n) / (premise - rule + 1.0);

  const bool by_lift = options_.metric == RankingMetric::Lift;
  const bool by_leverage = options_.metric == RankingMetric::Leverage;
  const bool by_conviction = options_.metric == RankingMetric::Conviction;
  out += by_lift ? " < lift:(" : " lift:(";
  AppendRounded(lift, out);
  out += by_lift ? ")>" : ")";
  out += by_leverage ? " < lev:(" : " lev:(";
  AppendRounded(leverage, out);
  out += ") [" + std::to_string(leverage_rows) + (by_leverage ? "]>" : "]");
  out += by_conviction ? " < conv:(" : " conv:(";
  AppendRounded(conviction, out);
  out += by_conviction ? ")>" : ")";
}

bool RuleLogGenerator::AppendNextRule(std::string& out) {
  if (next_rule_ >= options_.rules) return false;
  const std::int64_t position = next_rule_++;

  std::vector<int> premise;
  std::vector<int> consequence;
  if (!recent_.empty() && Unit() < kReuseChance) {
    SplitItemset(recent_[Below(recent_.size())], premise, consequence);
  } else {
    DrawRule(premise, consequence);
    Itemset set;
    set.items = premise;
    set.items.insert(set.items.end(), consequence.begin(), consequence.end());
    if (recent_.size() < kRecentItemsets) {
      recent_.push_back(std::move(set));
    } else {
      // The slot follows the rule position, which also advances for reused sets, so the set
      // replaced is not always the oldest.
      recent_[static_cast<std::size_t>(position) % kRecentItemsets] = std::move(set);
    }
  }

  // Counts: premise support above the minimum support, skewed to the low end; confidence falls
  // along the log, as the miner sorts its rules by it.
  const double n = options_.instances;
  // For 1000 instances the minimum is 50, and a draw of 0.5 adds floor(950 * 0.125) = 118 for a
  // premise count of 168.
  const double min_count = std::ceil(n * kMinSupport);
  const auto premise_count =
      static_cast<std::int64_t>(min_count + std::floor((n - min_count) * Cubed(Unit())));
  const double progress = static_cast<double>(position) /
                          static_cast<double>(std::max<std::int64_t>(options_.rules, 1));
  std::int64_t rule_count = premise_count;
  if (progress >= kConfidenceOneShare) {
    const double fall = (progress - kConfidenceOneShare) / (1.0 - kConfidenceOneShare);
    const double confidence = 0.995 - (0.995 - kMinConfidence) * fall;
    rule_count = static_cast<std::int64_t>(std::floor(confidence * premise_count + 0.5));
    // Rounding can reach the full premise count, as 0.995 * 50 rounds to 50, and the upper bound
    // brings it down to 49, so equal counts stay with the first fifth of the log.
    rule_count = std::clamp<std::int64_t>(rule_count, 1, premise_count - 1);
  }

  const std::string number = std::to_string(position + 1);
  out.append(static_cast<std::size_t>(std::max(0, number_width_ - static_cast<int>(number.size()))),
             ' ');
  out += number;
  out += ". ";
  AppendSide(premise, out);
  out += ' ';
  out += std::to_string(premise_count);
  out += " ==> ";
  AppendSide(consequence, out);
  out += ' ';
  out += std::to_string(rule_count);
  out += "    conf:(";
  // Half up to hundredths in integers, so a ratio such as 0.895 is not lost to binary fractions.
  AppendHundredths((rule_count * 200 + premise_count) / (2 * premise_count), out);
  out += ')';
  AppendMetrics(premise_count, rule_count, out);
  out += '\n';
  return true;
}

std::string GenerateRuleLog(const RuleLogOptions& options) {
  RuleLogGenerator generator(options);
  std::string log;
  // Reserves an estimated 180 bytes per rule; the floor of 0 keeps a negative rule count from
  // turning into a huge unsigned size.
  log.reserve(static_cast<std::size_t>(std::max<std::int64_t>(options.rules, 0)) * 180);
  while (generator.AppendNextRule(log)) {
  }
  return log;
}

}  // namespace quorvel::bench
