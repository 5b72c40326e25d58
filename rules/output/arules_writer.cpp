// R arules' rules as write.csv writes the data frame of their labels and quality: a header of
// the column names, then the row name, the rule "{a,b} => {c}", support, confidence, coverage,
// lift and count. Texts are quoted with quotes doubled, numbers have 15 significant digits, a
// missing value is NA.

#include <optional>

#include "field_writers.h"
#include "tool_file_writers.h"
#include "tool_texts.h"

namespace quorvel::rules {

namespace {

void AppendQuoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (const char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void AppendPlainName(std::string& out, std::string_view name) {
  out.append(name);
}

/// arules' coverage is support / confidence, which may differ from the premise's own share in
/// the last digit.
std::optional<double> Coverage(const ToolRule& rule) {
  if (!rule.support || !rule.conf || *rule.conf == 0) return rule.coverage;
  return InToolDigits(rule.coverage, *rule.support / *rule.conf);
}

class ArulesWriter : public ToolFileWriter {
 public:
  void AppendHeader(std::string& out) const override {
    out.append("\"rules\",\"support\",\"confidence\",\"coverage\",\"lift\",\"count\"\n");
  }

  void AppendRule(const ToolRule& rule, std::string& out, std::string& scratch) const override {
    scratch.clear();
    AppendInteger(scratch, rule.number);  // the row name
    AppendQuoted(out, scratch);
    out.push_back(',');
    scratch.clear();
    scratch.push_back('{');  // not `= "{"`, which GCC 12 at -O3 warns of (-Wrestrict)
    AppendJoined(scratch, rule, rule.premise, ",", AppendPlainName);
    scratch.append("} => {");
    AppendJoined(scratch, rule, rule.consequence, ",", AppendPlainName);
    scratch.push_back('}');
    AppendQuoted(out, scratch);
    for (const auto& value :
         {rule.support, rule.conf, Coverage(rule), LiftOfConfidence(rule, rule.conf)}) {
      out.push_back(',');
      if (value) {
        AppendRNumber(out, *value);
      } else {
        out.append("NA");
      }
    }
    out.push_back(',');
    if (rule.count) {
      AppendInteger(out, *rule.count);
    } else {
      out.append("NA");
    }
    out.push_back('\n');
  }
};

}  // namespace

std::unique_ptr<ToolFileWriter> MakeArulesWriter() {
  return std::make_unique<ArulesWriter>();
}

}  // namespace quorvel::rules
