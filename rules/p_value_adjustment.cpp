/*
 * Adjusts p-values for multiple testing: a name is turned into a method, and AdjustPValues works
 * through the values in sorted order while writing each result back to its original place.
 */
#include "p_value_adjustment.h"

#include <algorithm>
#include <numeric>

namespace quorvel::rules {

const std::vector<std::string_view>& AdjustNames() {
  static const std::vector<std::string_view> names{"none", "bonferroni", "holm", "bh"};
  return names;
}

std::optional<Adjust> AdjustFromName(std::string_view name) {
  const auto& names = AdjustNames();
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) return std::nullopt;
  // The position in AdjustNames is the enum value, so both lists must keep the same order: "holm"
  // at 2 is Adjust::Holm.
  return static_cast<Adjust>(found - names.begin());
}

std::vector<double> AdjustPValues(const std::vector<double>& p, Adjust method) {
  const std::size_t m = p.size();
  std::vector<double> adjusted(p);
  if (method == Adjust::None || m == 0) return adjusted;
  const auto tests = static_cast<double>(m);
  if (method == Adjust::Bonferroni) {
    for (double& value : adjusted) value = std::min(1.0, value * tests);
    return adjusted;
  }
  std::vector<std::size_t> order(m);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](auto x, auto y) { return p[x] < p[y]; });
  if (method == Adjust::Holm) {
    // For 0.01, 0.04, 0.03 the products are 0.03, 0.06 and 0.04 by rising p, and the last is
    // lifted to 0.06.
    double running = 0;  // step-down: never below the adjustment of a smaller p-value
    for (std::size_t i = 0; i < m; ++i) {
      running = std::max(running, std::min(1.0, (tests - static_cast<double>(i)) * p[order[i]]));
      adjusted[order[i]] = running;
    }
  } else {
    // The same values give 0.04, then 0.045 lowered to 0.04, then 0.03.
    double running = 1;  // step-up: never above the adjustment of a larger p-value
    for (std::size_t i = m; i-- > 0;) {
      running = std::min(running, tests / static_cast<double>(i + 1) * p[order[i]]);
      adjusted[order[i]] = running;
    }
  }
  return adjusted;
}

}  // namespace quorvel::rules
