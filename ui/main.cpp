#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>

#include "explorer_window.h"
#include "main_window.h"
#include "memory_policy.h"
#include "messages.h"
#include "resources.h"

int main(int argc, char* argv[]) {
  quorvel::ApplyMemoryPolicy(quorvel::Program::kWindow);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(quorvel::ui::kAppTitle));
  QApplication::setApplicationDisplayName(QString::fromUtf8(quorvel::ui::kAppTitle));
  QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("quorvel"));
  QApplication::setWindowIcon(quorvel::ui::ApplicationIcon());

  // Without arguments the window starts as it always has; a LOG goes into its input pane, as a
  // drop of the file would, and --explore opens the rule explorer alone on it.
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Post-processes the rules of an Apriori miner."));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption explore(QStringLiteral("explore"),
                                   QStringLiteral("Open the rule explorer alone on LOG."));
  parser.addOption(explore);
  parser.addPositionalArgument(QStringLiteral("LOG"), QStringLiteral("A rule log to load."),
                               QStringLiteral("[LOG]"));
  parser.process(app);
  const QStringList logs = parser.positionalArguments();
  if (logs.size() > 1) {
    std::fputs("quorvel: one LOG at most\n", stderr);
    return 2;
  }
  const QString log = logs.value(0);

  // The windows live until the process ends. Freeing the panes and tables of a large analysis
  // takes longer than ending the process, and nothing is left to write once the windows have
  // closed (a closed window has no command running), so the process ends without freeing them.
  if (parser.isSet(explore)) {
    auto* explorer = new quorvel::ui::ExplorerWindow;
    explorer->setAttribute(Qt::WA_QuitOnClose);
    explorer->show();
    if (!log.isEmpty()) explorer->OpenFile(log);
  } else {
    auto* window = new quorvel::ui::MainWindow;
    window->show();
    if (!log.isEmpty()) window->LoadFile(log);
  }
  const int code = QApplication::exec();
  std::fflush(nullptr);
  std::_Exit(code);
}
