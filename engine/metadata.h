#pragma once

#include <string_view>

#include "tokenizer.h"
#include "workspace.h"

namespace quorvel {

inline constexpr std::string_view kBusyText = "Mining... Please Wait.";
inline constexpr std::string_view kPremiseHeader = "=Most Frequently Premisses=";
inline constexpr std::string_view kConsequenceHeader = "=Most Frequently Consequences=";

/// What the caller reads after a run. The run leaves out the work whose results nobody reads:
/// what it writes is what a full run writes. The window reads everything; the command line what
/// its command prints.
struct RunOutputs {
  bool ranked_lists = true;      ///< memo_result, with the frequency and ranked tables
  bool index = true;             ///< prem_index and cons_index, which the item filter reads
  bool index_lines = true;       ///< Memo_DELETEME and Memo_DELETEME2
  bool token_lines = true;       ///< memo_buffer, which the support ratio reads
  bool consequence_list = true;  ///< memo_temp, which the character frequency reads
  bool token_tables = true;      ///< prem_tokens and cons_tokens, read by the stage commands
};

/// What the window's run builds at once: what it shows. The rest it leaves in ws.deferred, for
/// the commands that read it.
inline constexpr RunOutputs kShownOutputs{.ranked_lists = true,
                                          .index = false,
                                          .index_lines = false,
                                          .token_lines = false,
                                          .consequence_list = false,
                                          .token_tables = false};

/// The metadata run over Memo_input: both ranked lists into memo_result, the occurrence
/// indexes and their lines, and what the queries read afterwards. What outputs leaves out of a
/// ranked run is noted in ws.deferred; the index lines that an earlier run left there are added
/// first, so that the index panes read as after full runs.
void GenerateMetadata(Workspace& ws, const RunOutputs& outputs = {});

/// Builds, out of what the last run left in ws.deferred, what a command about to run reads:
/// exactly what the run would have built (see DeferredOutputs). Nothing may have changed the
/// tables since the run but ClearPanes: before a stage command, which changes them, the window
/// builds all of it.
void BuildDeferredIndex(Workspace& ws);
void BuildDeferredTokenLines(Workspace& ws);
void BuildDeferredConsequenceList(Workspace& ws);
void BuildAllDeferred(Workspace& ws);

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
/// The tokens of the marked log cut at blanks, straight into column from slot 0, without the
/// marked text or its split.
void TokenizeInto(Workspace& ws, const LineBuffer& log, TextColumn& column);
/// Copies the entries of a list, up to its first free slot, into column from slot 0.
void CopyList(const TextColumn& list, TextColumn& column);
/// Empties memo_buffer and lists the consequence tokens into it.
void RelistTokens(Workspace& ws, const TextColumn& tokens);

/// Marks, splits at " ", selects, counts and ranks the premise side (memo_result takes
/// the token list on the way and is emptied before the counting). memo_temp takes the side
/// list; say whether it stays there or the consequence pass follows and replaces it. log is the
/// buffer LoadLog returned. Returns the known names of the log, which tell its items apart.
KnownNames RankPremises(Workspace& ws, const LineBuffer& log, bool side_list_stays);
/// "=Most Frequently Premisses=" with every name counted more than threshold, and an empty line.
void PrintPremises(Workspace& ws, int threshold);

/// What the consequence pass keeps, and where it takes its tokens from.
struct ConsequenceOptions {
  /// The premise pass of the same run has just cut the same log at the same blanks: its tokens
  /// are the consequence tokens too.
  bool tokens_from_premises = false;
  bool token_table = true;      ///< cons_tokens keeps the tokens
  bool token_lines = true;      ///< memo_buffer keeps the token lines
  bool side_list_lines = true;  ///< memo_temp keeps the side list
  bool ranking = true;          ///< the side list is counted and ranked
  /// false: prem_tokens is let go once the side is selected, before the counting adds its
  /// tables (what a run leaves for later rebuilds it).
  bool premise_tokens_stay = true;
  /// The known names of the log, when the premise pass has found them.
  const KnownNames* names = nullptr;
};
/// Marks, splits at " ", selects, counts and ranks the consequence side.
void RankConsequences(Workspace& ws, const LineBuffer& log, const ConsequenceOptions& options = {});
/// "=Most Frequently Consequences=" with every name but confidence tokens counted more than
/// threshold.
void PrintConsequences(Workspace& ws, int threshold);

/// Builds both occurrence indexes with one rule number that starts at 0, adds an empty line to
/// memo_result and, when asked, the index lines to the two index panes.
void IndexStage(Workspace& ws, bool print_lines = true);

}  // namespace quorvel
