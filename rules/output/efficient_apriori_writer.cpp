// efficient-apriori's rules as print() shows them: "{a, b} -> {c} (conf: 0.735, supp: 0.440,
// lift: 1.255, conv: 1.564)", the items joined by ", " and every value to 3 decimals (Python's
// nan where one is missing).

#include "tool_file_writers.h"
#include "tool_texts.h"

namespace quorvel::rules {

namespace {

void AppendPlainName(std::string& out, std::string_view name) {
  out.append(name);
}

void AppendValue(std::string& out, std::string_view name, const std::optional<double>& value) {
  out.append(name);
  AppendPythonFixed3(out, value.value_or(std::numeric_limits<double>::quiet_NaN()));
}

class EfficientAprioriWriter : public ToolFileWriter {
 public:
  void AppendRule(const ToolRule& rule, std::string& out, std::string&) const override {
    out.push_back('{');
    AppendJoined(out, rule, rule.premise, ", ", AppendPlainName);
    out.append("} -> {");
    AppendJoined(out, rule, rule.consequence, ", ", AppendPlainName);
    AppendValue(out, "} (conf: ", rule.conf);
    AppendValue(out, ", supp: ", rule.support);
    AppendValue(out, ", lift: ", rule.lift);
    AppendValue(out, ", conv: ", rule.conv);
    out.append(")\n");
  }
};

}  // namespace

std::unique_ptr<ToolFileWriter> MakeEfficientAprioriWriter() {
  return std::make_unique<EfficientAprioriWriter>();
}

}  // namespace quorvel::rules
