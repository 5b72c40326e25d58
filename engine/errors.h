#pragma once

#include <stdexcept>
#include <string>

namespace quorvel {

/// An error that ends a command: every error that the engine, the queries, the window's saving
/// and the command line raise is one. The message is shown by the default error report.
class QuorvelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Raised when a text does not convert to a signed 32-bit integer.
class ConversionError : public QuorvelError {
 public:
  explicit ConversionError(const std::string& text);
};

/// The text the default error report shows: the message, with a full stop appended when its
/// last character sorts after ".".
std::string ErrorReportText(const std::string& message);

}  // namespace quorvel
