#pragma once

#include <cstdint>
#include <string_view>

#include "workspace.h"

namespace quorvel {

inline constexpr const char* kRunSomethingFirst = "You must run something first.";

/// Adds an empty line, "=Char frequences=" and "c:n" for every character from "A" to "z" that
/// occurs in memo_temp more often than the threshold. Returns false when the guarded loop failed
/// (the threshold does not convert); the caller then shows kRunSomethingFirst.
bool CharFrequency(Workspace& ws, std::string_view threshold_text);

}  // namespace quorvel
