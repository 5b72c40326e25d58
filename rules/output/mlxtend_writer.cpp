// mlxtend's association_rules frame as pandas' to_csv writes it: the row index first, item
// sets as Python's repr of a frozenset, floats as Python's repr, a missing value empty. Where
// the three supports are exact (ToolRule::ExactSupports), zhangs_metric, jaccard, certainty
// and kulczynski are computed from them as mlxtend computes them (0 where zhangs_metric's or
// certainty's denominator is 0), and confidence, lift and leverage come in mlxtend's digits;
// else the four are empty, as is representativity, which needs the data.

#include <algorithm>
#include <cmath>

#include "field_writers.h"
#include "tool_file_writers.h"
#include "tool_texts.h"

namespace quorvel::rules {

namespace {

/// numerator / denominator, 0 where the denominator is 0, as mlxtend has it.
double Ratio(double numerator, double denominator) {
  return denominator == 0 ? 0 : numerator / denominator;
}

/// The confidence of one support in another, as mlxtend has it: through the row counts.
double Confidence(double of, double in, std::optional<std::int64_t> dataset_size) {
  const double n = dataset_size ? static_cast<double>(*dataset_size) : 1;
  return of * n / (in * n);
}

/// mlxtend's measures, computed from the supports as mlxtend computes them (s of the rule, a
/// of the antecedents, c of the consequents) where they are exact: in mlxtend's digits where
/// the rule has the value, else as mlxtend has them.
struct SupportMeasures {
  std::optional<double> conf, lift, lev, zhang, jaccard, certainty, kulczynski;
};

SupportMeasures FromSupports(const ToolRule& rule) {
  SupportMeasures m{rule.conf, rule.lift, rule.lev, {}, {}, {}, {}};
  if (!rule.ExactSupports()) return m;
  const double s = *rule.support, a = *rule.coverage, c = *rule.consequence_support;
  m.conf = InToolDigits(rule.conf, Confidence(s, a, rule.dataset_size));
  m.lift = LiftOfConfidence(rule, m.conf);
  m.lev = InToolDigits(rule.lev, s - a * c);
  m.zhang = Ratio(s - a * c, std::max(s * (1 - a), a * (c - s)));
  m.jaccard = s / (a + c - s);
  if (m.conf) m.certainty = Ratio(*m.conf - c, 1 - c);
  m.kulczynski = (Confidence(s, a, rule.dataset_size) + Confidence(s, c, rule.dataset_size)) / 2;
  return m;
}

void AppendFrozenset(std::string& out, const ToolRule& rule, std::span<const ItemId> items,
                     std::string& scratch) {
  scratch.clear();
  if (items.empty()) {
    scratch.append("frozenset()");
  } else {
    scratch.append("frozenset({");
    AppendJoined(scratch, rule, items, ", ", AppendPythonString);
    scratch.append("})");
  }
  AppendCsvField(out, scratch);  // pandas quotes as the csv module does
}

class MlxtendWriter : public ToolFileWriter {
 public:
  void AppendHeader(std::string& out) const override {
    out.append(
        ",antecedents,consequents,antecedent support,consequent support,support,confidence,"
        "lift,representativity,leverage,conviction,zhangs_metric,jaccard,certainty,"
        "kulczynski\n");
  }

  void AppendRule(const ToolRule& rule, std::string& out, std::string& scratch) const override {
    AppendInteger(out, static_cast<std::int64_t>(rule.index));
    out.push_back(',');
    AppendFrozenset(out, rule, rule.premise, scratch);
    out.push_back(',');
    AppendFrozenset(out, rule, rule.consequence, scratch);
    const SupportMeasures m = FromSupports(rule);
    for (const auto& value : {rule.coverage, rule.consequence_support, rule.support, m.conf, m.lift,
                              std::optional<double>(), m.lev, rule.conv, m.zhang, m.jaccard,
                              m.certainty, m.kulczynski}) {
      out.push_back(',');
      if (value && !std::isnan(*value)) AppendPythonFloat(out, *value);  // NaN: pandas' empty
    }
    out.push_back('\n');
  }
};

}  // namespace

std::unique_ptr<ToolFileWriter> MakeMlxtendWriter() {
  return std::make_unique<MlxtendWriter>();
}

}  // namespace quorvel::rules
