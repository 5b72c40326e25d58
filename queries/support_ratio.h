#pragma once

#include <string>
#include <string_view>

#include "workspace.h"

namespace quorvel {

/// A double in the general format with 15 significant digits: fixed notation from 1E-4 up to
/// below 1E15, otherwise d.dddE[-]x; no trailing zeros.
std::string FormatGeneral(double value, char decimal_separator);

/// Adds an empty line, "=Freq. Confidence=" and, for every rule, its input line, " RC: " and its
/// first support count divided by the dataset size. Raises ConversionError or QuorvelError
/// (a dataset size of 0) before anything is added.
void SupportRatio(Workspace& ws, std::string_view dataset_size_text, char decimal_separator);

}  // namespace quorvel
