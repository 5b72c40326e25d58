#include "fonts.h"

#include <QFont>
#include <QWidget>

namespace quorvel::ui {

namespace {

constexpr double kDesignDpi = 96.0;
constexpr double kPointsPerInch = 72.0;

void SetPixelSize(QWidget* widget) {
  QFont font = widget->font();
  if (font.pointSizeF() <= 0) return;  // already in pixels
  font.setPixelSize(qRound(font.pointSizeF() * kDesignDpi / kPointsPerInch));
  widget->setFont(font);
}

}  // namespace

void InstallFontSubstitutes() {
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
  QFont::insertSubstitution(QStringLiteral("MS Serif"), QStringLiteral("Liberation Serif"));
}

void ApplyDesignFontSizes(QWidget* root) {
  SetPixelSize(root);
  for (QWidget* child : root->findChildren<QWidget*>()) {
    // Only the fonts that the layout sets; the others inherit the converted ones.
    if (child->testAttribute(Qt::WA_SetFont)) SetPixelSize(child);
  }
}

}  // namespace quorvel::ui
