// SPMF's rule file: "1 2 ==> 3 #SUP: 2813 #CONF: 0.75 #LIFT: 1.125", items as integer ids,
// #SUP the rule count, numbers as Java prints them. Item names go into "@ITEM=id=name" lines
// after "@CONVERTED_FROM_TEXT", as SPMF's converters write them into a data file; when every
// name is a positive integer already (SPMF's own items), the names are the ids and no such
// lines are written.

#include "field_writers.h"
#include "tool_file_writers.h"
#include "tool_texts.h"

namespace quorvel::rules {

namespace {

/// "12": SPMF's own item id.
bool IsItemId(std::string_view name) {
  return !name.empty() && name.size() <= 18 && name.front() != '0' &&
         name.find_first_not_of("0123456789") == std::string_view::npos;
}

class SpmfWriter : public ToolFileWriter {
 public:
  SpmfWriter(const RuleTable& table, const std::vector<Row>& rows) : table_(table) {
    ids_.assign(table.ItemCount(), 0);
    bool all_ids = true;
    const auto number = [&](std::span<const ItemId> items) {
      for (const ItemId item : items) {
        if (ids_[item]) continue;
        named_.push_back(item);
        ids_[item] = static_cast<std::int64_t>(named_.size());
        all_ids = all_ids && IsItemId(table.ItemName(item));
      }
    };
    for (const Row row : rows) {
      number(table.Premise(row));
      number(table.Consequence(row));
    }
    names_are_ids_ = all_ids;
  }

  void AppendHeader(std::string& out) const override {
    if (names_are_ids_) return;
    out.append("@CONVERTED_FROM_TEXT\n");
    for (const ItemId item : named_) {
      out.append("@ITEM=");
      AppendInteger(out, ids_[item]);
      out.push_back('=');
      out.append(table_.ItemName(item));
      out.push_back('\n');
    }
  }

  void AppendRule(const ToolRule& rule, std::string& out, std::string&) const override {
    AppendIds(out, rule.premise);
    out.append(rule.premise.empty() ? "==> " : " ==> ");
    AppendIds(out, rule.consequence);
    if (rule.count) {
      out.append(" #SUP: ");
      AppendInteger(out, *rule.count);
    }
    if (rule.conf) {
      out.append(" #CONF: ");
      AppendJavaDouble(out, *rule.conf);
    }
    if (rule.lift) {
      out.append(" #LIFT: ");
      AppendJavaDouble(out, *rule.lift);
    }
    out.push_back('\n');
  }

 private:
  void AppendIds(std::string& out, std::span<const ItemId> items) const {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) out.push_back(' ');
      if (names_are_ids_) {
        out.append(table_.ItemName(items[i]));
      } else {
        AppendInteger(out, ids_[items[i]]);
      }
    }
  }

  const RuleTable& table_;
  std::vector<std::int64_t> ids_;  ///< by item; 0: in no rule written
  std::vector<ItemId> named_;      ///< the items in the order of their ids
  bool names_are_ids_ = false;
};

}  // namespace

std::unique_ptr<ToolFileWriter> MakeSpmfWriter(const RuleTable& table,
                                               const std::vector<Row>& rows) {
  return std::make_unique<SpmfWriter>(table, rows);
}

}  // namespace quorvel::rules
