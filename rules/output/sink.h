#pragma once

#include <functional>
#include <string_view>

namespace quorvel::rules {

/// Receives the output in pieces of up to about a megabyte.
using Sink = std::function<void(std::string_view)>;

}  // namespace quorvel::rules
