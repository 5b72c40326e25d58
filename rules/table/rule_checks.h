#pragma once

// The figures a rule can have. A hand-edited file, a spreadsheet's cut or a buggy exporter can
// state a confidence of 1.8, a count of -5 or a count above its premise count; such a rule
// must not reach a table that people sort and trust. Every reader's table goes through these
// checks, so they are written once, here.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rule_table.h"

namespace quorvel::rules {

/// The checks of one table's rules.
class FigureChecks {
 public:
  explicit FigureChecks(const RuleTable& table);

  /// Why row's figures cannot be true, in a user's words ("confidence 1.8 is above 1"), or
  /// nothing when they can. With dataset_size, a stated support must also agree with count / N.
  /// Printed values are compared within their precision: the miner's log says how many
  /// decimals it printed; elsewhere a value's own text tells ("0.440" was read as 0.44, so
  /// the bound is looser), and a whole number's column tells how its tool prints.
  std::optional<std::string> Impossible(Row row,
                                        std::optional<std::int64_t> dataset_size = {}) const;
  /// The checks of Impossible that a dataset size or counts taken from it can fail; with
  /// derived false, the row's counts are the ones Impossible already checked.
  std::optional<std::string> ImpossibleUnderSize(Row row, std::optional<std::int64_t> dataset_size,
                                                 bool derived = true) const;
  /// How far row's stated measure may stand from the value it was rounded from, as Impossible
  /// judges it.
  double PrintedPrecision(Measure measure, Row row) const {
    return Precision(static_cast<Figure>(measure), row);
  }

 private:
  /// The stated values a row may have; the first four in the order of Measure.
  enum class Figure : std::uint8_t { Conf, Lift, Lev, Conv, Support, Coverage, ConsequenceSupport };
  static constexpr std::size_t kFigureCount = 7;
  /// The most decimals and significant digits of a column's values that are not whole, and
  /// the most decimals a miner's log printed in it.
  struct ColumnDigits {
    int decimals = 0;
    int significant = 0;
    int printed = 0;
  };

  /// Whether every check passes without the precision of a printed value: most rules of most
  /// files, quickly. False says nothing: the checks themselves then tell.
  bool ClearlyPossible(Row row, std::optional<std::int64_t> dataset_size) const;
  const std::vector<double>& Column(Figure figure) const;
  ColumnDigits DigitsOf(Figure figure) const;
  ColumnDigits DigitsOfMeasures() const;  ///< the most of conf, lift, lev and conv
  /// How far figure's stated value may stand from the one it was rounded from.
  double Precision(Figure figure, Row row) const;

  std::optional<std::string> ImpossibleCounts(Row row) const;
  std::optional<std::string> ImpossibleShares(Row row) const;
  std::optional<std::string> ImpossibleMeasures(Row row) const;
  std::optional<std::string> ConfDisagreement(Row row) const;
  std::optional<std::string> SupportDisagreement(Row row,
                                                 std::optional<std::int64_t> dataset_size) const;
  std::optional<std::string> LiftDisagreement(Row row) const;
  /// The checks of ImpossibleUnderSize, without its screen.
  std::optional<std::string> CountAndSizeChecks(Row row,
                                                std::optional<std::int64_t> dataset_size) const;

  int DecimalsOf(double value) const;  ///< Decimals, remembered for values met before

  const RuleTable& table_;
  mutable std::array<std::pair<double, int>, 512> decimals_seen_;
  /// Worked out on first need: most files never ask.
  mutable std::array<std::optional<ColumnDigits>, kFigureCount> column_digits_;
};

/// Leaves out every rule whose figures cannot be true (FigureChecks::Impossible, without a
/// dataset size) and returns their lines with the reason, in line order. A table whose rules
/// are all possible is not touched.
std::vector<BadLine> DropImpossibleRules(RuleTable& table);

/// The same for a table that passed DropImpossibleRules and has since been given a dataset size
/// and the counts that follow from it (derived: a flag per row that got one; empty for none):
/// only the checks that size and those counts can fail.
std::vector<BadLine> DropRulesImpossibleUnderSize(RuleTable& table, std::int64_t dataset_size,
                                                  const std::vector<bool>& derived);

/// Keeps the rows whose flag is set, in order, and forgets the items no kept rule holds.
void KeepRows(RuleTable& table, const std::vector<bool>& keep);

}  // namespace quorvel::rules
