#pragma once

#include "token_classes.h"
#include "workspace.h"

namespace quorvel {

/// The tokens of the marked log cut at blanks, into column from slot 0 (as TokenizeInto), and
/// the known names among them (as FindKnownNames of the column). A large log's two halves are
/// cut and their texts interned at once, each on a thread of its own: the second half's texts
/// then join the pool in the order they first came there, which gives every text the id a pass
/// through the whole log gives it.
KnownNames TokenizeFindingNames(Workspace& ws, const LineBuffer& log, TextColumn& column);

}  // namespace quorvel
