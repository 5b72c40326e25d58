#pragma once

#include <cstdint>
#include <string_view>

#include "workspace.h"

namespace quorvel {

inline constexpr const char* kRunSomethingFirst = "You must run something first.";

/// Non-overlapping occurrences of pattern in text, from the left; 0 for an empty pattern or text.
std::int32_t CountOccurrences(std::string_view pattern, std::string_view text);

/// Adds an empty line, "=Char frequences=" and "c:n" for every character from "A" to "z" that
/// occurs in memo_temp more often than the threshold. Returns false when the guarded loop failed
/// (the threshold does not convert); the caller then shows kRunSomethingFirst.
bool CharFrequency(Workspace& ws, std::string_view threshold_text);

}  // namespace quorvel
