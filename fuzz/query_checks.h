#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reference_run.h"
#include "workspace.h"

// The three queries run on a workspace that a metadata run has filled, each checked against what
// the reference run of that log says it must append. Trap on the first difference.

namespace quorvel::fuzz {

/// A name of a ranked table, for a filter text that matches: bit 7 of pick chooses the side, the
/// other bits the slot (modulo the names in use); empty when the table has none.
std::string RankedName(const Workspace& ws, std::uint8_t pick);

/// The item filter for item on the chosen sides.
void CheckFilter(Workspace& ws, const std::string& item, bool premise, bool consequence,
                 const ReferenceRun& reference);

/// The support ratio with the dataset-size text, its errors included, and the general format of
/// every ratio it prints.
void CheckSupportRatio(Workspace& ws, std::string_view dataset_size, char decimal_separator,
                       const ReferenceRun& reference);

/// The character frequency with the threshold text.
void CheckCharFrequency(Workspace& ws, std::string_view threshold);

}  // namespace quorvel::fuzz
