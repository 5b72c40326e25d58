#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel {

// Line breaks and separators are found in every character of a log several times per run; these
// scan 16 characters at a time where the machine allows it.

/// Calls found(i), in ascending order, for every i in [from, to) whose character is a or b.
template <typename Found>
void ForEachCharOf(const char* data, std::size_t from, std::size_t to, char a, char b,
                   Found&& found) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  for (; i + 16 <= to; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, va), _mm_cmpeq_epi8(chunk, vb))));
    while (mask) {
      found(i + static_cast<std::size_t>(__builtin_ctz(mask)));
      mask &= mask - 1;
    }
  }
#endif
  for (; i < to; ++i)
    if (data[i] == a || data[i] == b) found(i);
}

/// Number of characters in [data, data + n) that are a or b.
inline std::size_t CountCharsOf(const char* data, std::size_t n, char a, char b) {
  std::size_t count = 0;
  ForEachCharOf(data, 0, n, a, b, [&](std::size_t) { ++count; });
  return count;
}

}  // namespace quorvel
