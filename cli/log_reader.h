#pragma once

#include <string>

#include "errors.h"

namespace quorvel::cli {

/// The log could not be read; the message names the file.
class LogReadError : public QuorvelError {
 public:
  using QuorvelError::QuorvelError;
};

/// All bytes of the file at path, or of standard input when path is "-".
std::string ReadLog(const std::string& path);

}  // namespace quorvel::cli
