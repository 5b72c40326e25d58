#pragma once

// The one bridge between Qt's text (UTF-16, paragraph and line separators) and the engine's
// bytes (UTF-8, line breaks).

#include <QString>
#include <QStringView>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::ui {

/// Buffer bytes (UTF-8, CR LF) as widget text ("\n").
QString ToWidgetText(std::string_view bytes);
/// Widget text as buffer bytes; the buffer turns "\n" into CR LF.
std::string ToBufferBytes(const QString& text);
/// Appends a piece of a document's raw text as UTF-8, paragraph and line separators as LF. Works
/// on a piece at a time, so that a shared text of a million lines is never copied whole.
void AppendPieceBytes(QStringView piece, std::string& bytes);
/// Text as UTF-8, separators and all, encoded a piece at a time; with room for the CRs that a
/// buffer adds to LF line breaks, so that the buffer takes the bytes without a copy. Nothing when
/// the text holds a lone surrogate, which UTF-8 cannot stand for.
std::optional<std::string> EncodedUtf8(QStringView text);
/// Whether a document keeps every character of text as it is: no controls other than tab and
/// line breaks, no object or frame marks.
bool DocumentKeepsAsIs(QStringView text);
/// Pasted text as the buffer bytes that reading the document back after the paste gives: line
/// and paragraph separators are line breaks. Nothing when the document would not keep the text
/// as it is (DocumentKeepsAsIs).
std::optional<std::string> PastedBufferBytes(QStringView text);
/// Whether PastedBufferBytes of the text that valid UTF-8 bytes decode to gives those bytes
/// again: the document keeps every character, and none is a line or paragraph separator.
bool Utf8KeptAsIs(std::string_view utf8);

}  // namespace quorvel::ui
