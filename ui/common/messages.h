#pragma once

#include <QString>
#include <string>

class QWidget;

namespace quorvel::ui {

/// The title of the application, the caption of every message box.
inline constexpr const char* kAppTitle = "Quorvel";

/// The default error report: a modal box with an error icon, one OK button and the error's
/// message as ErrorReportText gives it.
void ShowErrorReport(QWidget* parent, const std::string& message);

/// A modal box without an icon and with one OK button. Without a parent it is centred on the
/// screen.
void ShowMessage(QWidget* parent, const QString& text);

}  // namespace quorvel::ui
