// `zelmora FILE` opens FILE as the dialog would; --help and --version print and end the program;
// anything else is refused with exit status 2 before a window is made.
#include "ui/command_line.h"

#include <QDir>
#include <QTest>
#include <filesystem>

#include "tests/support/cache_builder.h"
#include "tests/ui/window_fixture.h"

namespace zelmora {
namespace {

using test::CacheBuilder;
using test::snapshot;
using test::WindowFixture;

// Feeds argument lists to readCommandLine through one helper that keeps the request and both
// output streams as strings, and compares those with table rows. The last test carries the result
// on into a window: one fixture opens a path its own way, another opens the path the parser
// returned, and the two must end in the same state. That test depends on the process's current
// folder, because the parser turns a relative name into an absolute path.
struct Read {
  StartRequest request;
  QString out;
  QString err;
};

Read read(const QStringList& arguments) {
  Read result;
  // The streams write into the strings of result, so result is declared first and outlives them.
  QTextStream out(&result.out);
  QTextStream err(&result.err);
  // The program name goes in front, as in argv, so a table row lists just what is typed after it.
  result.request = readCommandLine(QStringList{QStringLiteral("zelmora")} + arguments, out, err);
  return result;
}

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void argumentsAreReadOrRefused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");    // relative to the current folder; empty for none
    QTest::addColumn<int>("exitStatus");  // -1: the window starts
    QTest::addColumn<QString>("out");     // the start of what is printed
    QTest::addColumn<QString>("err");     // a part of the refusal
    QTest::newRow("nothing") << QStringList{} << QString() << -1 << QString() << QString();
    QTest::newRow("a file") << QStringList{"cache.bin"} << "cache.bin" << -1 << QString()
                            << QString();
    // After "--" a word with a leading dash is a file name. Without it such a word is refused, as
    // the "-x" row shows.
    QTest::newRow("a file after --")
        << QStringList{"--", "-odd.bin"} << "-odd.bin" << -1 << QString() << QString();
    QTest::newRow("--help") << QStringList{"--help"} << QString() << 0
                            << "Редактор файлов cache.bin" << QString();
    // Help wins over a file given beside it: the row expects status 0 and no file in the request.
    QTest::newRow("-h with a file") << QStringList{"cache.bin", "-h"} << QString() << 0
                                    << "Редактор файлов cache.bin" << QString();
    QTest::newRow("--version") << QStringList{"--version"} << QString() << 0 << "zelmora 1.1\n"
                               << QString();
    QTest::newRow("unknown long option") << QStringList{"--bogus"} << QString() << 2 << QString()
                                         << "неизвестный параметр «--bogus»";
    QTest::newRow("unknown short option") << QStringList{"-x", "cache.bin"} << QString() << 2
                                          << QString() << "неизвестный параметр «-x»";
    QTest::newRow("a value for --version")
        << QStringList{"--version=2"} << QString() << 2 << QString() << "не принимают значения";
    QTest::newRow("two files") << QStringList{"a.bin", "b.bin"} << QString() << 2 << QString()
                               << "лишний аргумент «b.bin»";
  }

  void argumentsAreReadOrRefused() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(int, exitStatus);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Read got = read(arguments);
    // An absent status reads as -1 and an absent file as an empty string, so plain table columns
    // can stand for both optionals.
    QCOMPARE(got.request.exitStatus.value_or(-1), exitStatus);
    QCOMPARE(got.request.file.value_or(QString()),
             file.isEmpty() ? QString() : QDir::current().absoluteFilePath(file));
    QVERIFY2(got.out.startsWith(out), qPrintable(got.out));
    // Every string starts with an empty one, so the prefix check alone would let unexpected output
    // through in a row that expects none. Comparing emptiness closes that gap, here and for err
    // below.
    QCOMPARE(got.out.isEmpty(), out.isEmpty());
    QVERIFY2(got.err.contains(err), qPrintable(got.err));
    QCOMPARE(got.err.isEmpty(), err.isEmpty());
    if (exitStatus == 2) {
      QVERIFY(got.err.startsWith(QStringLiteral("zelmora: ")));
      QVERIFY(got.err.endsWith(QStringLiteral("Справка: zelmora --help\n")));
    }
  }

  void theHelpNamesItsOptionsAndTheFile() {
    const QString help = read({QStringLiteral("--help")}).out;
    for (const char* part : {"Запуск: zelmora [ПАРАМЕТРЫ] [ФАЙЛ]", "-h, --help", "--version",
                             "ФАЙЛ ", "Коды выхода"}) {
      QVERIFY2(help.contains(QString::fromUtf8(part)), part);
    }
  }

  // The file of the command line leaves the window as choosing it in the dialog does, a file
  // that does not open included.
  void theFileOpensAsTheDialogWouldOpenIt_data() {
    QTest::addColumn<bool>("opens");
    QTest::newRow("a file that opens") << true;
    QTest::newRow("a file that does not") << false;
  }

  void theFileOpensAsTheDialogWouldOpenIt() {
    QFETCH(bool, opens);
    WindowFixture byDialog;
    CacheBuilder builder;
    builder.parts(3, 2);
    const std::string path = byDialog.dir.write("cache.bin", builder.bytes());
    if (!opens) {
      // The path stays well formed but names nothing, so both windows meet the same failed open.
      std::filesystem::remove(path);
    }
    byDialog.open(path);
    WindowFixture byArgument;
    const QString before = QDir::currentPath();
    // The argument is the bare name "cache.bin", so the folder has to be the one holding the file
    // while the parser resolves it.
    QVERIFY(QDir::setCurrent(QString::fromStdString(byDialog.dir.path().string())));
    const StartRequest request = read({QStringLiteral("cache.bin")}).request;
    // The folder is put back before the request is checked, since a failed check returns at once
    // and would leave later tests in the temporary folder. The returned path is absolute, so
    // openPath still finds the file.
    QVERIFY(QDir::setCurrent(before));
    QVERIFY(request.file);
    byArgument.window->openPath(*request.file);

    QCOMPARE(byArgument.window->isFileLoaded(), opens);
    QCOMPARE(snapshot(*byArgument.window), snapshot(*byDialog.window));
    QCOMPARE(byArgument.toolkit.messages().size(), opens ? 0U : 1U);
    if (!opens) {
      // Both windows were given the same file, so even the text of the message has to match.
      QCOMPARE(byArgument.toolkit.messages()[0].text, byDialog.toolkit.messages()[0].text);
    }
    QVERIFY(byArgument.toolkit.dialogs().empty());
  }
};

}  // namespace
}  // namespace zelmora

QTEST_MAIN(zelmora::CommandLineTest)
#include "command_line_test.moc"
