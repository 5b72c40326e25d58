#pragma once

#include <string_view>

#include "workspace.h"

namespace quorvel {

/// Copies to memo_sRules every rule line of the analysed log in which item occurs on the chosen
/// sides (one header per side searched), then adds an empty line and the count line
/// "Lines with "item": n" to memo_result.
void FilterItem(Workspace& ws, std::string_view item, bool premise, bool consequence);

}  // namespace quorvel
