// libFuzzer target: random 2x2 tables through every measure of the registry and the p-value
// adjustments. No input crashes, a probability is NaN or within [0, 1], the table of
// log-factorials gives the plain Fisher value, and an adjusted p-value is never below its own.
//
// Input layout: blocks of 13 bytes, one table each:
//   byte 0: bits 0-1 the scale of N (below 2^8, 2^16, 2^24, 2^32), bit 2 nx1 absent, bit 3 N
//           absent, bit 4 counts that form no table (taken as they are)
//   bytes 1-12: three 32-bit numbers that pick n1x, nx1 and n11 within their ranges

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_checks.h"
#include "measures.h"
#include "significance.h"

namespace quorvel::fuzz {
namespace {

using namespace quorvel::rules;

constexpr std::size_t kBlock = 13;
constexpr std::int64_t kTableLimit = 4096;  ///< N up to which FisherTest is checked

std::uint32_t Word(const std::uint8_t* data) {
  std::uint32_t word = 0;
  std::memcpy(&word, data, sizeof word);
  return word;
}

/// A value in [lowest, highest] picked by a word and a second word for large ranges.
std::int64_t Pick(std::uint64_t picker, std::int64_t lowest, std::int64_t highest) {
  if (highest <= lowest) return lowest;
  const auto span = static_cast<std::uint64_t>(highest - lowest) + 1;
  return lowest + static_cast<std::int64_t>(picker % span);
}

CellCounts TableOf(const std::uint8_t* block) {
  const std::uint8_t flags = block[0];
  const std::uint64_t a = Word(block + 1);
  const std::uint64_t b = Word(block + 5);
  const std::uint64_t c = Word(block + 9);
  constexpr int kScales[] = {8, 16, 24, 32};
  const int scale = kScales[flags & 3];
  const std::uint64_t wide = (a << 32) ^ (b << 16) ^ c;
  const std::int64_t n = Pick(wide, 0, (std::int64_t{1} << scale) - 1);
  CellCounts counts;
  if (flags & 16) {
    counts = {Pick(c, -2, 40), Pick(a, -2, 40), Pick(b, -2, 40), Pick(wide, -2, 40)};
  } else {
    const std::int64_t n1x = Pick(a * 0x9e3779b97f4a7c15ULL + wide, 0, n);
    const std::int64_t nx1 = Pick(b * 0xbf58476d1ce4e5b9ULL + wide, 0, n);
    const std::int64_t lowest = std::max<std::int64_t>(0, n1x + nx1 - n);
    counts = {Pick(c, lowest, std::min(n1x, nx1)), n1x, nx1, n};
  }
  if (flags & 4) counts.nx1.reset();
  if (flags & 8) counts.n.reset();
  return counts;
}

void CheckTable(const CellCounts& counts, std::vector<double>& p_values) {
  for (const MeasureInfo& info : CountMeasures()) {
    const double value = ComputeMeasure(info.measure, counts);
    if (info.probability) {
      Require(std::isnan(value) || (value >= 0 && value <= 1), "a probability within [0, 1]");
    }
  }
  if (!FormsTable(counts)) return;
  const double p = ComputeMeasure(CountMeasure::FisherP, counts);
  Require(!std::isnan(p), "a table has a Fisher p-value");
  p_values.push_back(p);
  if (*counts.n <= kTableLimit) {
    const FisherTest test(*counts.n);
    Require(test.UpperP(counts.n11, counts.n1x, *counts.nx1) == p,
            "the table of log-factorials gives the plain value");
  }
  // The upper tail shrinks as n11 grows.
  if (counts.n11 < std::min(counts.n1x, *counts.nx1)) {
    const double next = FisherUpperP(counts.n11 + 1, counts.n1x, *counts.nx1, *counts.n);
    Require(next <= p * (1 + 1e-9), "P(X >= k + 1) <= P(X >= k)");
  }
}

}  // namespace
}  // namespace quorvel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel::fuzz;
  std::vector<double> p_values;
  for (std::size_t at = 0; at + kBlock <= size; at += kBlock) {
    CheckTable(TableOf(data + at), p_values);
  }
  if (!p_values.empty()) p_values.push_back(std::nan(""));  // an absent p-value is skipped
  for (const Adjust method : {Adjust::None, Adjust::Bonferroni, Adjust::Holm, Adjust::Bh}) {
    const std::vector<double> adjusted = AdjustPValues(p_values, method);
    Require(adjusted.size() == p_values.size(), "one adjusted value per p-value");
    for (std::size_t i = 0; i < p_values.size(); ++i) {
      if (std::isnan(p_values[i])) {
        Require(std::isnan(adjusted[i]), "an absent p-value stays absent");
        continue;
      }
      Require(adjusted[i] >= p_values[i] && adjusted[i] <= 1, "p <= adjusted p <= 1");
    }
  }
  return 0;
}
