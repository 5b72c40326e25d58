#pragma once

// A synthetic data set shaped like a survey table, and the rules a miner finds in it, for the
// recount benchmark: the rules' counts are the data's, so counting them again is real work.
//
//   Transactions: one row per person; each attribute's value depends on a hidden group the row
//   belongs to, so values of different attributes go together as in real tables. Written as a
//   table with a header (the cell of column c holding v is the item c=v).
//   Rules: every frequent item set (depth-first, with a bitset of rows per set) split into
//   premise and consequence wherever the confidence is high enough, in the miner's line format.
//
// The same options always give the same bytes (raw std::mt19937_64 numbers, mapped here).

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::bench {

struct MinedDataOptions {
  std::int64_t rows = 50000;
  std::uint64_t seed = 1;  ///< the rows' seed; the groups and their values come from seed 1
  int attributes = 24;
  double min_support = 0.1;
  double min_confidence = 0.6;
  int max_set_size = 6;
};

class MinedDataGenerator {
 public:
  explicit MinedDataGenerator(const MinedDataOptions& options);

  /// The table: a header line, then one line per row.
  std::string Table() const;
  /// The rules mined from the rows, numbered, by descending confidence.
  std::string Rules() const;

 private:
  struct Attribute {
    std::string name;
    std::vector<std::string> values;
  };
  MinedDataOptions options_;
  std::vector<Attribute> attributes_;
  /// value[row * attributes + a]: the value index of attribute a in row.
  std::vector<std::uint8_t> values_;
};

}  // namespace quorvel::bench
