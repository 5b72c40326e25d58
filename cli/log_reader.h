#pragma once

#include <stdexcept>
#include <string>

namespace quorvel::cli {

/// The log could not be read; the message names the file.
class LogReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// All bytes of the file at path, or of standard input when path is "-".
std::string ReadLog(const std::string& path);

}  // namespace quorvel::cli
