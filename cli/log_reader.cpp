#include "log_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "huge_pages.h"

namespace quorvel::cli {

namespace {

constexpr std::size_t kChunkSize = std::size_t{1} << 20;

std::string Describe(const std::string& path) {
  return path == "-" ? "standard input" : "'" + path + "'";
}

[[noreturn]] void Fail(const std::string& path, int error) {
  throw LogReadError("cannot read " + Describe(path) + ": " + std::strerror(error));
}

/// Reads in large chunks; a regular file's size is reserved up front so it is read in one go,
/// with room for the CRs that the line buffer adds to LF line breaks in place.
std::string ReadAll(std::FILE* file, const std::string& path) {
  std::string data;
  struct stat info {};
  if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    const auto size = static_cast<std::size_t>(info.st_size);
    ReserveLarge(data, size + size / 32 + kChunkSize);
  }
  for (;;) {
    const std::size_t old_size = data.size();
    data.resize(old_size + kChunkSize);
    const std::size_t got = std::fread(data.data() + old_size, 1, kChunkSize, file);
    data.resize(old_size + got);
    if (got < kChunkSize) break;
  }
  if (std::ferror(file)) Fail(path, errno);
  return data;
}

}  // namespace

std::string ReadLog(const std::string& path) {
  if (path == "-") return ReadAll(stdin, path);
  errno = 0;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) Fail(path, errno);
  return ReadAll(file.get(), path);
}

}  // namespace quorvel::cli
