#pragma once

#include <QString>
#include <stop_token>
#include <string>

namespace quorvel::ui {

/// Reads the file at path as a rule log and returns its text as UTF-8 (a file that is not valid
/// UTF-8 is read as Latin-1, the single-byte code page of the miners' logs). Throws
/// std::runtime_error with a message for the user when the file cannot be read, is not text (a
/// NUL or a control character other than tab, form feed and line breaks) or is larger than the
/// memory allows; nothing when stop is asked for. Runs on a worker thread.
std::string ReadLogFile(const QString& path, const std::stop_token& stop);

}  // namespace quorvel::ui
