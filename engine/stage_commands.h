#pragma once

#include "workspace.h"

namespace quorvel::stage {

// The single stages of the metadata run that the hidden buttons of the window start, each on
// whatever the panes and tables hold. None of them resets the tables.

void CopyBuffer(Workspace& ws);          ///< btn_copy_buffer
void MarkRulesAppend(Workspace& ws);     ///< btn_contalinhas
void SplitLines(Workspace& ws);          ///< btn_split ("Split")
void SplitImplication(Workspace& ws);    ///< btn_split_implication
void Collect(Workspace& ws);             ///< btn_collect
void SelectPremises(Workspace& ws);      ///< btn_premissas_brt
void SelectConsequences(Workspace& ws);  ///< btn_implications_brt
void CountPremises(Workspace& ws);       ///< btn_premissasss
void CountConsequences(Workspace& ws);   ///< btn_implications
void PremisePass(Workspace& ws);         ///< Premisses ("?! Premisses")
void ConsequencePass(Workspace& ws);     ///< implications ("=>Consequences")
void Correlations(Workspace& ws);        ///< btn_correlacoes ("Correlations")
void SimilarRules(Workspace& ws);        ///< btn_SRules ("Similar")
void DistinctItems(Workspace& ws);       ///< btn_Distinct ("Distinct")

}  // namespace quorvel::stage
