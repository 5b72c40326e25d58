#pragma once

// Numbers and strings as other rule tools print them, for writing their rule files:
//
//   R (write.table)    15 significant digits, fixed or exponent whichever is narrower:
//                      0.621873182082606, 1, 1e-04, 1e+05; Inf, -Inf, NaN
//   Python (repr)      the shortest text that reads back, with a point: 1.0, 0.25, 1e-05,
//                      1e+16, inf, nan; a str as 'a', "it's" or 'a\'"b'
//   Python "{:.3f}"    0.735, 401687027.341, inf, nan
//   Java (toString)    the shortest text that reads back, with a point: 1.0, 0.001,
//                      1.0E-4, 1.0E7, Infinity, NaN

#include <string>
#include <string_view>

namespace quorvel::rules {

void AppendRNumber(std::string& out, double value);
void AppendPythonFloat(std::string& out, double value);
void AppendPythonFixed3(std::string& out, double value);
void AppendJavaDouble(std::string& out, double value);

/// Python's repr of a str: its quote, backslash and control characters escaped. Bytes that
/// are not UTF-8 are kept as they are (Python's str could not hold them).
void AppendPythonString(std::string& out, std::string_view text);

}  // namespace quorvel::rules
