#include "char_frequency.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <string>

#include "int_conversion.h"

namespace quorvel {

namespace {

constexpr unsigned char kFirstCounted = 65;  // "A"
constexpr unsigned char kLastCounted = 122;  // "z"

std::int32_t ClampToInt32(std::size_t n) {
  return static_cast<std::int32_t>(
      std::min<std::size_t>(n, std::numeric_limits<std::int32_t>::max()));
}

/// How often every byte value occurs in text, in one pass.
std::array<std::size_t, 256> CountBytes(std::string_view text) {
  std::array<std::size_t, 256> counts{};
  for (const char c : text) ++counts[static_cast<unsigned char>(c)];
  return counts;
}

}  // namespace

bool CharFrequency(Workspace& ws, std::string_view threshold_text) {
  ws.memo_result.Add("");
  ws.memo_result.Add("=Char frequences=");
  const auto counts = CountBytes(ws.memo_temp.GetText());
  // The guarded block: any failure ends the loop, and the caller reports kRunSomethingFirst.
  try {
    const std::int32_t threshold = StrToInt(threshold_text);
    for (unsigned c = kFirstCounted; c <= kLastCounted; ++c) {
      const std::int32_t count = ClampToInt32(counts[c]);
      if (count <= threshold) continue;
      std::string line(1, static_cast<char>(c));
      line.append(":").append(IntToStr(count));
      ws.memo_result.Add(line);
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace quorvel
