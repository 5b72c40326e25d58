#include <QApplication>
#include <cstdio>
#include <cstdlib>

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

  // The window lives until the process ends. Freeing the panes and tables of a large analysis
  // takes longer than ending the process, and nothing is left to write once the window has
  // closed (a closed window has no command running), so the process ends without freeing them.
  auto* window = new quorvel::ui::MainWindow;
  window->show();
  const int code = QApplication::exec();
  std::fflush(nullptr);
  std::_Exit(code);
}
