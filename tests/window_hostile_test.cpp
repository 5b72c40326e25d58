// The window on hostile ground: a disk that fills up during a save, a read-only file when the
// tests run as root, pasted NUL characters and broken UTF-16. Never a crash, lost input or a
// half-written file.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include "main_window.h"
#include "message_box_answerer.h"
#include "metadata.h"
#include "pane_view.h"
#include "text_bytes.h"

using quorvel::ui::MainWindow;

namespace {

using quorvel::test_support::BoxAnswerer;

/// Answers the save dialog with one file name, every time.
class FixedSaveDialog : public quorvel::ui::SaveDialog {
 public:
  explicit FixedSaveDialog(QString name) : name_(std::move(name)) {}
  std::optional<QString> AskFileName(QWidget*, const QString&) override { return name_; }

 private:
  QString name_;
};

/// Files may grow to at most `bytes` while it exists, as on a disk that is nearly full; writing
/// past that fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

/// File modes do not bind root; while this exists, a root process acts as "nobody" (real and
/// effective user; the saved one stays root, so the user can be switched back).
class ActAsNobody {
 public:
  ActAsNobody() : was_root_(geteuid() == 0) {
    if (was_root_ && setresuid(65534, 65534, 0) != 0) qFatal("setresuid: %s", std::strerror(errno));
  }
  ~ActAsNobody() {
    if (was_root_ && setresuid(0, 0, 0) != 0) qFatal("setresuid back: %s", std::strerror(errno));
  }

 private:
  bool was_root_;
};

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("write");
}

bool IsValidUtf8(const std::string& bytes) {
  const QByteArray data = QByteArray::fromStdString(bytes);
  return QString::fromUtf8(data).toUtf8() == data;
}

}  // namespace

class WindowHostileTest : public QObject {
  Q_OBJECT

 private:
  static QPlainTextEdit* Pane(const QWidget& window, const char* name) {
    auto* pane = window.findChild<QPlainTextEdit*>(QString::fromLatin1(name));
    if (!pane) qFatal("no pane %s", name);
    return pane;
  }
  /// Clicks a button as the user would and waits until the command it started has ended.
  static void Click(const MainWindow& window, const char* name) {
    QTest::mouseClick(window.findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.IsRunning(), 60000);
  }
  static void Show(QWidget& window) {
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
  }

 private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void fullDiskKeepsTheOldFileWhole() {
    QTemporaryDir dir;
    const QString existing = dir.filePath("result.txt");
    const QString fresh = dir.filePath("fresh.txt");
    const QString text = QString(200000, QLatin1Char('x'));

    for (const QString& target : {existing, fresh}) {
      WriteFile(existing, "old content\r\n");
      MainWindow window;
      window.SetSaveDialog(std::make_unique<FixedSaveDialog>(target));
      Show(window);
      Pane(window, "memo_result")->setPlainText(text);
      BoxAnswerer boxes;
      {
        const FileSizeLimit nearly_full(4096);
        Click(window, "btn_save");
      }
      QCOMPARE(boxes.boxes.size(), std::size_t{1});
      QCOMPARE(boxes.boxes.front().text, QStringLiteral("Stream write error."));
      QCOMPARE(boxes.boxes.front().icon, QMessageBox::Critical);
      // Neither a half-written file nor a leftover temporary one; the pane keeps its text.
      QCOMPARE(ReadFile(existing), QByteArray("old content\r\n"));
      QVERIFY(!QFile::exists(fresh));
      QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"result.txt"}));
      QCOMPARE(Pane(window, "memo_result")->toPlainText(), text);
      QVERIFY(!window.IsRunning());

      // With room again the same save replaces the file whole.
      Click(window, "btn_save");
      QCOMPARE(boxes.boxes.size(), std::size_t{1});
      QCOMPARE(ReadFile(target), text.toLatin1());
      QFile::remove(fresh);
    }
  }

  void readOnlyFileIsRefusedForEveryUser() {
    QTemporaryDir dir;
    // A folder everyone may write to, holding a file nobody may write to.
    using P = QFileDevice;
    QFile::setPermissions(dir.path(), P::ReadOwner | P::WriteOwner | P::ExeOwner | P::ReadGroup |
                                          P::WriteGroup | P::ExeGroup | P::ReadOther |
                                          P::WriteOther | P::ExeOther);
    const QString existing = dir.filePath("locked.txt");
    WriteFile(existing, "old content\r\n");
    QFile::setPermissions(existing, P::ReadOwner | P::ReadGroup | P::ReadOther);

    MainWindow window;
    window.SetSaveDialog(std::make_unique<FixedSaveDialog>(existing));
    Show(window);
    Pane(window, "memo_result")->setPlainText("new content");
    BoxAnswerer boxes;
    {
      const ActAsNobody nobody;
      Click(window, "btn_save");
    }
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    QCOMPARE(boxes.boxes.front().text, "Cannot create file \"" + existing + "\". " +
                                           QString::fromLocal8Bit(std::strerror(EACCES)) + ".");
    QCOMPARE(ReadFile(existing), QByteArray("old content\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"locked.txt"}));
  }

  // A save to a special file writes into it: replacing it by a regular file would, for root,
  // turn /dev/null or /dev/full into a plain file. A FIFO stands in for such a file here.
  void saveWritesIntoASpecialFile() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const int reader = open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);

    MainWindow window;
    window.SetSaveDialog(std::make_unique<FixedSaveDialog>(fifo));
    Show(window);
    Pane(window, "memo_result")->setPlainText("through the pipe");
    BoxAnswerer boxes;
    Click(window, "btn_save");

    struct stat info {};
    QVERIFY(stat(QFile::encodeName(fifo).constData(), &info) == 0);
    const bool still_fifo = S_ISFIFO(info.st_mode);
    char received[64] = {};
    const ssize_t got = read(reader, received, sizeof received);
    close(reader);
    QVERIFY2(still_fifo, "the FIFO was replaced by a regular file");
    QCOMPARE(QByteArray(received, got > 0 ? static_cast<int>(got) : 0),
             QByteArray("through the pipe"));
    QVERIFY(boxes.boxes.empty());
  }

  void pastedNulAndBrokenUtf16AreAnalysedAndSaved() {
    // NUL characters inside items and a lone surrogate, which has no UTF-8 form.
    QString rule = QStringLiteral("1. a=") + QChar(0) + QStringLiteral("x b=") + QChar(0xD800) +
                   QStringLiteral("y 4 ==> c=") + QChar(0) + QStringLiteral(" 4    conf:(1)\n");
    QString log = rule + rule + rule;
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.txt");
    MainWindow window;
    window.SetSaveDialog(std::make_unique<FixedSaveDialog>(saved));
    Show(window);
    BoxAnswerer boxes;

    QPlainTextEdit* input = Pane(window, "Memo_input");
    QGuiApplication::clipboard()->setText(log);
    input->setFocus();
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    const QString pasted = input->toPlainText();
    QVERIFY(pasted.contains(QChar(0)));
    Click(window, "bnt_metadata");
    QVERIFY(boxes.boxes.empty());

    // The input keeps what was pasted; the run saw exactly the input's bytes, which are valid
    // UTF-8 (the lone surrogate has become a replacement), NUL bytes included.
    const quorvel::Workspace& ws = window.workspace();
    QCOMPARE(input->toPlainText(), pasted);
    QVERIFY(ws.Memo_input.GetText().find('\0') != std::string::npos);
    for (const quorvel::LineBuffer* pane : {&ws.Memo_input, &ws.memo_result, &ws.memo_temp})
      QVERIFY(IsValidUtf8(pane->GetText()));
    quorvel::Workspace plain;
    plain.Memo_input.SetText(ws.Memo_input.GetText());
    quorvel::GenerateMetadata(plain);
    QCOMPARE(ws.memo_result.GetText(), plain.memo_result.GetText());
    QVERIFY(ws.memo_result.GetText().find(std::string("a=\0x: 3", 7)) != std::string::npos);
    QCOMPARE(Pane(window, "memo_result")->toPlainText(),
             quorvel::ui::ToWidgetText(ws.memo_result.GetText()));

    Click(window, "btn_save");
    QVERIFY(boxes.boxes.empty());
    QCOMPARE(ReadFile(saved), QByteArray::fromStdString(ws.memo_result.GetText()));
  }
};

QTEST_MAIN(WindowHostileTest)
#include "window_hostile_test.moc"
