#pragma once

// Appends the rules that a reader of a rule file finds to a RuleTable, one row at a time.

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "rule_table.h"

namespace quorvel::rules {

/// One rule's fields other than its items; absent values are NaN or RuleTable::kAbsentCount.
struct RuleFields {
  std::int64_t rule_number = 0;
  std::int64_t line = 0;
  std::int64_t read_line = 0;  ///< the line of the text read, where it is not line (0: it is)
  std::int64_t premise_count = RuleTable::kAbsentCount;
  std::int64_t count = RuleTable::kAbsentCount;
  double measures[kMeasureCount] = {NAN, NAN, NAN, NAN};
  std::int64_t lev_count = RuleTable::kAbsentCount;
  std::int8_t ranked_by = -1;
  double support = NAN;
  double coverage = NAN;
  double consequence_support = NAN;
  InputFormat source = InputFormat::Miner;

  double& measure(Measure m) { return measures[static_cast<std::size_t>(m)]; }
};

class TableBuilder {
 public:
  /// expected_rules: a guess for reserving the columns; text_size, the file's size, bounds the
  /// item count (an item takes two bytes at least). Capacity that is never written costs no
  /// memory.
  TableBuilder(RuleTable& table, InputFormat format, std::size_t expected_rules,
               std::size_t text_size);

  void AddPremiseItem(std::string_view name) { premise_.push_back(table_.Intern(name)); }
  void AddConsequenceItem(std::string_view name) { consequence_.push_back(table_.Intern(name)); }
  /// The same for an item interned already.
  void AddPremiseItem(ItemId id) { premise_.push_back(id); }
  void AddConsequenceItem(ItemId id) { consequence_.push_back(id); }
  ItemId Intern(std::string_view name) { return table_.Intern(name); }
  /// Forgets the items added since the last rule (the rule turned out broken).
  void Discard() {
    premise_.clear();
    consequence_.clear();
  }
  /// Appends the rule of the items added since the last one.
  void Add(const RuleFields& fields);
  /// Nothing to do; kept so every reader ends its table the same way.
  void Finish() {}

 private:
  /// A column that most files never fill (lev, conv, lev_count, the stated supports) gets a
  /// value per row only from the first row that has one on; empty, it costs no memory.
  template <typename Value>
  void AddSparse(std::vector<Value>& column, Value value, Value absent, std::size_t row);

  RuleTable& table_;
  std::size_t expected_rules_;
  std::vector<ItemId> premise_, consequence_;
};

}  // namespace quorvel::rules
