#pragma once

#include <string_view>

#include "metadata.h"
#include "reference_run.h"
#include "workspace.h"

namespace quorvel::fuzz {

/// What every finished run leaves, whatever the log: side lists of markers and items only;
/// counts that add up to the side list; distinct names; ranked tables that are the frequency
/// tables reordered by descending count; index entries that name their item's rank, one per
/// indexable occurrence, grouped by rank and in side-list order. Traps on the first violation.
/// Only the tables a run with these outputs builds are checked.
void CheckTables(const Workspace& ws, const RunOutputs& outputs = {});

/// Every pane and table the run writes, against the reference run. The index panes held
/// premise_lines_before and consequence_lines_before when the run started.
/// Only what a run with these outputs promises is compared.
void CheckAgainstReference(const Workspace& ws, const ReferenceRun& reference,
                           std::string_view premise_lines_before,
                           std::string_view consequence_lines_before,
                           const RunOutputs& outputs = {});

/// The index tables after IndexItem: on each side searched, the reference index's entries of
/// item, in order; nothing on the others.
void CheckItemIndex(const Workspace& ws, std::string_view item, bool premise, bool consequence,
                    const ReferenceRun& reference);

}  // namespace quorvel::fuzz
