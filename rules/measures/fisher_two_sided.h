#pragma once

// Whether a rule's confidence differs between two mining runs: the two-sided p-value of
// Fisher's exact test on the 2×2 table whose rows are the runs and whose columns are
// (rule count, premise count − rule count).

#include <cstdint>
#include <optional>

namespace quorvel::rules {

/// Two-sided Fisher p-value of the table [[a, b], [c, d]]: the summed probability of every
/// table with the same margins whose probability is at most the observed one's × (1 + 1e-7).
/// Absent when a cell is negative.
std::optional<double> FisherTwoSidedP(std::int64_t a, std::int64_t b, std::int64_t c,
                                      std::int64_t d);

}  // namespace quorvel::rules
