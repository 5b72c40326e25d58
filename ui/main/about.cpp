/*
 * Joins the credit and web address constants into the About text, shows it through ShowMessage and
 * opens the same address on the desktop.
 */
#include "about.h"

#include <QDesktopServices>
#include <QUrl>

#include "messages.h"

namespace quorvel::ui {

QString AboutText() {
  return QString::fromUtf8(kAuthorCredit) + QLatin1Char('\n') +
         QStringLiteral("For more information visit ") + QString::fromUtf8(kWebAddress);
}

void ShowAbout() {
  ShowMessage(nullptr, AboutText());
}

bool OpenWebPage() {
  return QDesktopServices::openUrl(QUrl(QString::fromUtf8(kWebAddress)));
}

}  // namespace quorvel::ui
