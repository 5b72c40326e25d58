#include "log_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <fstream>
#include <new>
#include <stdexcept>

#include "line_buffer.h"

namespace quorvel::ui {

namespace {

/// Bytes read at a time, between two looks at the stop token.
constexpr qint64 kChunkBytes = qint64{4} << 20;
/// What the window holds of a log at its peak (the pane's document, the engine's buffers and
/// tables), in multiples of the log's size.
constexpr qint64 kWindowBytesPerLogByte = 6;

[[noreturn]] void Fail(const QString& message) {
  throw std::runtime_error(message.toStdString());
}

/// The memory the system can still give without swapping; -1 when it does not say.
qint64 AvailableMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  qint64 kib = 0;
  std::string unit;
  while (meminfo >> key >> kib >> unit) {
    if (key == "MemAvailable:") return kib * 1024;
  }
  return -1;
}

bool IsText(unsigned char byte) {
  return byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
}

}  // namespace

std::string ReadLogFile(const QString& path, const std::stop_token& stop) {
  const QString name = QFileInfo(path).absoluteFilePath();
  if (QFileInfo(path).isDir()) Fail(QStringLiteral("Cannot read \"%1\": it is a folder").arg(name));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    Fail(QStringLiteral("Cannot read \"%1\": %2").arg(name, file.errorString()));
  const qint64 size = file.size();
  const qint64 available = AvailableMemory();
  if (size > static_cast<qint64>(LineBuffer::kCapacity) ||
      (available >= 0 && size > available / kWindowBytesPerLogByte)) {
    Fail(QStringLiteral("Cannot load \"%1\": its %2 bytes are more than the memory allows")
             .arg(name)
             .arg(size));
  }
  std::string bytes;
  try {
    // Room for the CRs that the pane's buffer adds to LF line breaks, so that it takes the bytes
    // as they are instead of copying them; capacity never touched costs no memory.
    bytes.reserve(static_cast<std::size_t>(size) + static_cast<std::size_t>(size) / 32);
  } catch (const std::bad_alloc&) {
    Fail(QStringLiteral("Cannot load \"%1\": its %2 bytes are more than the memory allows")
             .arg(name)
             .arg(size));
  }
  QStringDecoder utf8(QStringDecoder::Utf8);
  std::string chunk(static_cast<std::size_t>(kChunkBytes), '\0');
  for (;;) {
    if (stop.stop_requested()) return {};
    const qint64 n = file.read(chunk.data(), kChunkBytes);
    if (n < 0) Fail(QStringLiteral("Cannot read \"%1\": %2").arg(name, file.errorString()));
    if (n == 0) break;
    const auto begin = reinterpret_cast<const unsigned char*>(chunk.data());
    if (!std::all_of(begin, begin + n, IsText))
      Fail(QStringLiteral("Cannot load \"%1\": it is not a text file").arg(name));
    const QString decoded = utf8.decode(QByteArrayView(chunk.data(), n));  // is it UTF-8?
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
  if (!utf8.hasError()) return bytes;
  // Latin-1: every byte is one character.
  std::string converted;
  converted.reserve(bytes.size() + bytes.size() / 8);
  for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(kChunkBytes)) {
    const QByteArray piece =
        QString::fromLatin1(bytes.data() + at,
                            static_cast<qsizetype>(std::min<std::size_t>(
                                static_cast<std::size_t>(kChunkBytes), bytes.size() - at)))
            .toUtf8();
    converted.append(piece.constData(), static_cast<std::size_t>(piece.size()));
  }
  return converted;
}

}  // namespace quorvel::ui
