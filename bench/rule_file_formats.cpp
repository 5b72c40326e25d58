#include "rule_file_formats.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "rule_table.h"
#include "rule_writers.h"

namespace quorvel::bench {

namespace {

using rules::Measure;
using rules::Row;
using rules::RuleTable;

constexpr std::size_t kBlockRules = 20000;
constexpr std::size_t kFlushSize = std::size_t{1} << 20;

/// Calls visit(table) for blocks of the generator's rules, read as records.
template <typename Visit>
void ForEachBlock(const RuleLogOptions& options, Visit&& visit) {
  RuleLogGenerator generator(options);
  std::string text;
  bool more = true;
  while (more) {
    text.clear();
    for (std::size_t i = 0; i < kBlockRules && (more = generator.AppendNextRule(text)); ++i) {
    }
    if (text.empty()) break;
    rules::ParsedLog parsed = rules::ParseRuleLog(text);
    visit(parsed.table);
  }
}

void AppendFixed(std::string& out, double value, int decimals) {
  char digits[64];
  const auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  out.append(digits, result.ptr);
}

void AppendShortest(std::string& out, double value) {
  if (std::isinf(value)) {
    out += value > 0 ? "inf" : "-inf";
    return;
  }
  out += rules::FormatNumber(value);
}

/// A Java Double.toString-like shortest text, always with a point ("1.0").
void AppendJava(std::string& out, double value) {
  std::string text = rules::FormatNumber(value);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  out += text;
}

void AppendJsonString(std::string& out, std::string_view text) {
  out.push_back('"');
  for (const char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

/// Python's repr of a str: single quotes unless the text holds one and no double quote.
void AppendPythonString(std::string& out, std::string_view text) {
  const bool double_quoted =
      text.find('\'') != std::string_view::npos && text.find('"') == std::string_view::npos;
  const char quote = double_quoted ? '"' : '\'';
  out.push_back(quote);
  for (const char c : text) {
    if (c == quote || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back(quote);
}

void AppendCsvField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out.push_back('"');
  for (const char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

struct RuleNumbers {
  double support, coverage, conf, lift, lev, conv, consequence_support;
  std::int64_t count, premise_count;
};

RuleNumbers NumbersOf(const RuleTable& table, Row row, double size) {
  RuleNumbers n{};
  n.count = table.count[row];
  n.premise_count = table.premise_count[row];
  n.support = static_cast<double>(n.count) / size;
  n.coverage = static_cast<double>(n.premise_count) / size;
  n.conf = table.MeasureOf(row, Measure::Conf).value_or(n.support / n.coverage);
  n.lift = table.MeasureOf(row, Measure::Lift).value_or(1.0);
  n.lev = table.MeasureOf(row, Measure::Lev).value_or(0.0);
  n.conv = table.MeasureOf(row, Measure::Conv).value_or(INFINITY);
  n.consequence_support = n.lift > 0 ? n.conf / n.lift : 0;
  return n;
}

template <typename AppendItem>
void AppendJoined(std::string& out, const RuleTable& table, std::span<const rules::ItemId> items,
                  std::string_view separator, AppendItem&& append_item) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += separator;
    append_item(out, table.ItemName(items[i]));
  }
}

void AppendPlain(std::string& out, std::string_view text) {
  out += text;
}

class FileWriter {
 public:
  FileWriter(const RuleLogOptions& options, RuleFileFormat format,
             const std::function<void(std::string_view)>& write)
      : options_(options), format_(format), write_(write), size_(options.instances) {}

  void Run();

 private:
  void Flush(bool force) {
    if (out_.size() >= kFlushSize || (force && !out_.empty())) {
      write_(out_);
      out_.clear();
    }
  }
  void Header();
  void Rule(const RuleTable& table, Row row);
  void Footer();
  std::string SpmfIds(const RuleTable& table, std::span<const rules::ItemId> items);

  RuleLogOptions options_;
  RuleFileFormat format_;
  const std::function<void(std::string_view)>& write_;
  double size_;
  std::string out_;
  std::int64_t rules_ = 0;
  std::unordered_map<std::string, std::int64_t> spmf_ids_;
  std::string cell_;
};

void FileWriter::Header() {
  switch (format_) {
    case RuleFileFormat::Spmf: {
      // SPMF's data file header: every item's id and name, in order of first appearance.
      out_ += "@CONVERTED_FROM_TEXT\n";
      std::vector<std::string> names;
      ForEachBlock(options_, [&](const RuleTable& table) {
        for (rules::ItemId id = 0; id < table.ItemCount(); ++id) {
          std::string name(table.ItemName(id));
          if (spmf_ids_.emplace(name, static_cast<std::int64_t>(names.size()) + 1).second) {
            names.push_back(std::move(name));
          }
        }
      });
      for (std::size_t i = 0; i < names.size(); ++i) {
        out_ += "@ITEM=" + std::to_string(i + 1) + "=" + names[i] + "\n";
        Flush(false);
      }
      break;
    }
    case RuleFileFormat::Arules:
      out_ += "\"rules\",\"support\",\"confidence\",\"coverage\",\"lift\",\"count\"\n";
      break;
    case RuleFileFormat::MlxtendCsv:
      out_ +=
          ",antecedents,consequents,antecedent support,consequent support,support,confidence,"
          "lift,leverage,conviction\n";
      break;
    case RuleFileFormat::MlxtendJson:
      out_ += "[";
      break;
    default:
      break;
  }
}

std::string FileWriter::SpmfIds(const RuleTable& table, std::span<const rules::ItemId> items) {
  std::string ids;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) ids += ' ';
    ids += std::to_string(spmf_ids_.at(std::string(table.ItemName(items[i]))));
  }
  return ids;
}

void FileWriter::Rule(const RuleTable& table, Row row) {
  const RuleNumbers n = NumbersOf(table, row, size_);
  const auto premise = table.Premise(row);
  const auto consequence = table.Consequence(row);
  ++rules_;
  switch (format_) {
    case RuleFileFormat::Miner:
      break;
    case RuleFileFormat::Spmf:
      out_ += SpmfIds(table, premise) + " ==> " + SpmfIds(table, consequence) + " #SUP: ";
      out_ += std::to_string(n.count) + " #CONF: ";
      AppendShortest(out_, n.conf);
      out_ += " #LIFT: ";
      AppendShortest(out_, n.lift);
      out_ += '\n';
      break;
    case RuleFileFormat::Arules:
      out_ += "\"" + std::to_string(rules_) + "\",\"{";
      AppendJoined(out_, table, premise, ",", AppendPlain);
      out_ += "} => {";
      AppendJoined(out_, table, consequence, ",", AppendPlain);
      out_ += "}\",";
      AppendFixed(out_, n.support, 15);
      out_ += ',';
      AppendFixed(out_, n.conf, 15);
      out_ += ',';
      AppendFixed(out_, n.coverage, 15);
      out_ += ',';
      AppendFixed(out_, n.lift, 14);
      out_ += ',' + std::to_string(n.count) + '\n';
      break;
    case RuleFileFormat::MlxtendCsv:
      out_ += std::to_string(rules_ - 1) + ',';
      for (const auto side : {premise, consequence}) {
        cell_ = "frozenset({";
        AppendJoined(cell_, table, side, ", ", AppendPythonString);
        cell_ += "})";
        AppendCsvField(out_, cell_);
        out_ += ',';
      }
      for (const double value :
           {n.coverage, n.consequence_support, n.support, n.conf, n.lift, n.lev}) {
        AppendShortest(out_, value);
        out_ += ',';
      }
      AppendShortest(out_, n.conv);
      out_ += '\n';
      break;
    case RuleFileFormat::MlxtendJson: {
      if (rules_ > 1) out_ += ',';
      out_ += "{\"antecedents\":[";
      AppendJoined(out_, table, premise, ",", AppendJsonString);
      out_ += "],\"consequents\":[";
      AppendJoined(out_, table, consequence, ",", AppendJsonString);
      out_ += "]";
      const std::pair<const char*, double> fields[] = {
          {"antecedent support", n.coverage},
          {"consequent support", n.consequence_support},
          {"support", n.support},
          {"confidence", n.conf},
          {"lift", n.lift},
          {"leverage", n.lev},
          {"conviction", n.conv}};
      for (const auto& [name, value] : fields) {
        out_ += ",\"";
        out_ += name;
        out_ += "\":";
        if (std::isfinite(value)) {
          // pandas' double_precision=10
          AppendShortest(out_, std::round(value * 1e10) / 1e10);
        } else {
          out_ += "null";
        }
      }
      out_ += '}';
      break;
    }
    case RuleFileFormat::Spark:
      out_ += "{\"antecedent\":[";
      AppendJoined(out_, table, premise, ",", AppendJsonString);
      out_ += "],\"consequent\":[";
      AppendJoined(out_, table, consequence, ",", AppendJsonString);
      out_ += "],\"confidence\":";
      AppendJava(out_, n.conf);
      out_ += ",\"lift\":";
      AppendJava(out_, n.lift);
      out_ += ",\"support\":";
      AppendJava(out_, n.support);
      out_ += "}\n";
      break;
    case RuleFileFormat::EfficientApriori:
      out_ += '{';
      AppendJoined(out_, table, premise, ", ", AppendPlain);
      out_ += "} -> {";
      AppendJoined(out_, table, consequence, ", ", AppendPlain);
      out_ += "} (conf: ";
      AppendFixed(out_, n.conf, 3);
      out_ += ", supp: ";
      AppendFixed(out_, n.support, 3);
      out_ += ", lift: ";
      AppendFixed(out_, n.lift, 3);
      out_ += ", conv: ";
      AppendFixed(out_, n.conv, 3);
      out_ += ")\n";
      break;
    case RuleFileFormat::Json:
      break;
  }
  Flush(false);
}

void FileWriter::Footer() {
  if (format_ == RuleFileFormat::MlxtendJson) out_ += "]";
  if (format_ == RuleFileFormat::Json) out_ += rules_ ? "\n]\n" : "]\n";
  Flush(true);
}

void FileWriter::Run() {
  if (format_ == RuleFileFormat::Miner) {
    RuleLogGenerator generator(options_);
    while (generator.AppendNextRule(out_)) Flush(false);
    return Flush(true);
  }
  Header();
  if (format_ == RuleFileFormat::Json) out_ += '[';
  ForEachBlock(options_, [&](RuleTable& table) {
    if (format_ == RuleFileFormat::Json) {
      // Quorvel's own writer, one block after another inside one array.
      table.dataset_size = options_.instances;
      std::string block;
      rules::WriteRules(table, rules::AllRows(table), rules::Format::Json,
                        [&](std::string_view text) { block += text; });
      // Drop the block's own "[" and "]"; the blocks join with ",".
      std::string_view records = std::string_view(block).substr(1);
      if (records.ends_with("\n]\n")) records.remove_suffix(3);
      if (rules_ > 0 && !records.empty()) out_ += ',';
      out_ += records;
      rules_ += static_cast<std::int64_t>(table.size());
      Flush(false);
      return;
    }
    for (Row row = 0; row < table.size(); ++row) Rule(table, row);
  });
  Footer();
}

}  // namespace

std::optional<RuleFileFormat> RuleFileFormatFromName(std::string_view name) {
  constexpr std::pair<std::string_view, RuleFileFormat> kNames[] = {
      {"miner", RuleFileFormat::Miner},
      {"spmf", RuleFileFormat::Spmf},
      {"arules", RuleFileFormat::Arules},
      {"mlxtend-csv", RuleFileFormat::MlxtendCsv},
      {"mlxtend-json", RuleFileFormat::MlxtendJson},
      {"spark", RuleFileFormat::Spark},
      {"efficient-apriori", RuleFileFormat::EfficientApriori},
      {"json", RuleFileFormat::Json},
  };
  for (const auto& [text, format] : kNames) {
    if (text == name) return format;
  }
  return std::nullopt;
}

void WriteRuleFile(const RuleLogOptions& options, RuleFileFormat format,
                   const std::function<void(std::string_view)>& write) {
  FileWriter(options, format, write).Run();
}

}  // namespace quorvel::bench
