#include <QApplication>

#include "main_window.h"
#include "messages.h"
#include "resources.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(quorvel::ui::kAppTitle));
  QApplication::setApplicationDisplayName(QString::fromUtf8(quorvel::ui::kAppTitle));
  QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("quorvel"));
  QApplication::setWindowIcon(quorvel::ui::ApplicationIcon());

  quorvel::ui::MainWindow window;
  window.show();
  return QApplication::exec();
}
