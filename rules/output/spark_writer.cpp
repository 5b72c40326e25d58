// Spark FPGrowth's associationRules as JSON lines: {"antecedent":[...],"consequent":[...],
// "confidence":..,"lift":..,"support":..}, numbers as Java prints them, null where a value is
// missing (as Spark writes a lift it could not compute).

#include <cmath>

#include "field_writers.h"
#include "tool_file_writers.h"
#include "tool_texts.h"

namespace quorvel::rules {

namespace {

void AppendJsonNumber(std::string& out, const std::optional<double>& value) {
  if (value && std::isfinite(*value)) {
    AppendJavaDouble(out, *value);
  } else {
    out.append("null");  // JSON has no infinity
  }
}

void AppendJsonItems(std::string& out, const ToolRule& rule, std::span<const ItemId> items) {
  out.push_back('[');
  AppendJoined(out, rule, items, ",", AppendJsonString);
  out.push_back(']');
}

class SparkWriter : public ToolFileWriter {
 public:
  void AppendRule(const ToolRule& rule, std::string& out, std::string&) const override {
    out.append("{\"antecedent\":");
    AppendJsonItems(out, rule, rule.premise);
    out.append(",\"consequent\":");
    AppendJsonItems(out, rule, rule.consequence);
    out.append(",\"confidence\":");
    AppendJsonNumber(out, rule.conf);
    out.append(",\"lift\":");
    AppendJsonNumber(out, LiftOfConfidence(rule, rule.conf));
    out.append(",\"support\":");
    AppendJsonNumber(out, rule.support);
    out.append("}\n");
  }
};

}  // namespace

std::unique_ptr<ToolFileWriter> MakeSparkWriter() {
  return std::make_unique<SparkWriter>();
}

}  // namespace quorvel::rules
