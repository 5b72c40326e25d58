#include "text_bytes.h"

#include <QByteArray>
#include <QStringEncoder>
#include <algorithm>
#include <iterator>

namespace quorvel::ui {

namespace {
/// Characters converted at a time: a copy of this size is all the conversion holds.
constexpr qsizetype kPieceCharacters = qsizetype{1} << 16;
}  // namespace

QString ToWidgetText(std::string_view bytes) {
  QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  text.remove(QLatin1Char('\r'));  // a buffer holds CR only before LF
  return text;
}

std::string ToBufferBytes(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void AppendPieceBytes(QStringView piece, std::string& bytes) {
  while (!piece.isEmpty()) {
    qsizetype n = std::min(piece.size(), kPieceCharacters);
    // A piece never ends between the two halves of a surrogate pair.
    if (n < piece.size() && piece.at(n - 1).isHighSurrogate()) --n;
    QString part = piece.first(n).toString();
    part.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    part.replace(QChar::LineSeparator, QLatin1Char('\n'));
    const QByteArray utf8 = part.toUtf8();
    bytes.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    piece = piece.sliced(n);
  }
}

std::optional<std::string> EncodedUtf8(QStringView text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()) + static_cast<std::size_t>(text.size()) / 32);
  QStringEncoder encoder(QStringConverter::Utf8);  // keeps a surrogate pair split between pieces
  for (qsizetype at = 0; at < text.size(); at += kPieceCharacters) {
    const QByteArray utf8 =
        encoder.encode(text.sliced(at, std::min(kPieceCharacters, text.size() - at)));
    bytes.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  }
  if (encoder.hasError()) return std::nullopt;
  return bytes;
}

bool DocumentKeepsAsIs(QStringView text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x20) return u == u'\t' || u == u'\n' || u == u'\r';
    return u != 0x7f && u != 0xfdd0 && u != 0xfdd1 && u != 0xfffc;
  });
}

std::optional<std::string> PastedBufferBytes(QStringView text) {
  if (!DocumentKeepsAsIs(text)) return std::nullopt;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()) + static_cast<std::size_t>(text.size()) / 8);
  AppendPieceBytes(text, bytes);
  return bytes;
}

bool Utf8KeptAsIs(std::string_view utf8) {
  // The characters DocumentKeepsAsIs refuses, and the separators PastedBufferBytes turns into
  // line breaks, as their UTF-8 sequences.
  // A byte order mark too: decoding drops it where a piece begins, and the bytes would keep it.
  constexpr std::string_view kChanged[] = {"\u2028", "\u2029", "\ufdd0",
                                           "\ufdd1", "\ufffc", "\ufeff"};
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x20) {
      if (byte != '\t' && byte != '\n' && byte != '\r') return false;
    } else if (byte == 0x7f) {
      return false;
    } else if (byte == 0xe2 || byte == 0xef) {
      const std::string_view rest = utf8.substr(i);
      if (std::any_of(std::begin(kChanged), std::end(kChanged),
                      [&](std::string_view seq) { return rest.starts_with(seq); }))
        return false;
    }
  }
  return true;
}

}  // namespace quorvel::ui
