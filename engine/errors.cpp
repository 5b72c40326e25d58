/*
 * Builds the texts of errors: the conversion message and the closing full stop of a report.
 */
#include "errors.h"

namespace quorvel {

namespace {

std::string ConversionMessage(const std::string& text) {
  std::string message = "'";
  message.append(text);
  message.append("' is not a valid integer value");
  return message;
}

}  // namespace

ConversionError::ConversionError(const std::string& text) : QuorvelError(ConversionMessage(text)) {}

std::string ErrorReportText(const std::string& message) {
  // Compared as unsigned, so bytes above 127 count as after "."; "failed" and "why?" gain a stop,
  // "done!" does not.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

}  // namespace quorvel
