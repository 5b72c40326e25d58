#pragma once

#include <string_view>

#include "tokenizer.h"
#include "workspace.h"

namespace quorvel {

inline constexpr std::string_view kBusyText = "Mining... Please Wait.";
inline constexpr std::string_view kPremiseHeader = "=Most Frequently Premisses=";
inline constexpr std::string_view kConsequenceHeader = "=Most Frequently Consequences=";

/// The metadata run over Memo_input: both ranked lists into memo_result, the occurrence
/// indexes and their lines, and what the queries read afterwards.
void GenerateMetadata(Workspace& ws);

// The stages of the run, shared with the hidden stage commands.

/// Shows the busy text, and starts the blink when asked.
void BusyStart(Workspace& ws, bool blink);
/// Shows the end text and stops the blink.
void BusyEnd(Workspace& ws, std::string_view end_text);

/// Takes Memo_input as the analysed log, empties memo_temp and puts the log into memo_buffer;
/// returns the buffer the marking is to read the log from.
const LineBuffer& LoadLog(Workspace& ws);
/// Copies the lines of source into column from slot 0.
void CollectLines(Workspace& ws, const LineBuffer& source, TextColumn& column);
/// Adds the entries of a list, up to its first free slot, to target, and tells where they stand
/// (nothing when the first entry did not start a line of its own).
KnownLines ListInto(Workspace& ws, const TextColumn& column, LineBuffer& target);

/// Marks, splits at " ", selects, counts and ranks the premise side (memo_result takes
/// the token list on the way and is emptied before the counting). memo_temp takes the side
/// list; say whether it stays there or the consequence pass follows and replaces it. log is the
/// buffer LoadLog returned.
void RankPremises(Workspace& ws, const LineBuffer& log, bool side_list_stays);
/// "=Most Frequently Premisses=" with every name counted more than threshold, and an empty line.
void PrintPremises(Workspace& ws, int threshold);

/// Marks, splits at " ", selects, counts and ranks the consequence side.
void RankConsequences(Workspace& ws, const LineBuffer& log);
/// "=Most Frequently Consequences=" with every name but confidence tokens counted more than
/// threshold.
void PrintConsequences(Workspace& ws, int threshold);

/// Builds both occurrence indexes with one rule number that starts at 0, adds an empty line to
/// memo_result and the index lines to the two index panes.
void IndexStage(Workspace& ws);

}  // namespace quorvel
