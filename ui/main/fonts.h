#pragma once

class QWidget;

namespace quorvel::ui {

/// Maps the window's design fonts to metric-compatible families that Debian ships
/// (fonts-liberation), for systems where the design fonts are missing. Call before any widget
/// is created; the design font is still used wherever it is installed.
void InstallFontSubstitutes();

/// The layout stores fonts in points as designed at 96 dpi. Turns every font set on root or a
/// widget inside it into the pixel size it had there (8 pt -> 11 px, 6 pt -> 8 px).
void ApplyDesignFontSizes(QWidget* root);

}  // namespace quorvel::ui
