/*
 * Turns the program's arguments into a StartRequest that names a file, sets an exit status, or
 * leaves both unset. The overload for main decodes argv and passes it on, with streams on stdout
 * and stderr, to the overload that does the parsing. That one settles errors first, then help,
 * then version, and looks at the file last, so an earlier outcome hides the later ones.
 */
#include "ui/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>

#include "ui/version.h"

namespace zelmora {

namespace {

constexpr int kExitUsage = 2;

const QString kHelp = QStringLiteral(
    "Редактор файлов cache.bin: окно с частями файла, их объектами и значениями.\n"
    "Запуск: zelmora [ПАРАМЕТРЫ] [ФАЙЛ]\n"
    "\n"
    "Аргументы:\n"
    "  ФАЙЛ           файл cache.bin, который окно откроет сразу, как выбранный в меню\n"
    "                 «Открыть»\n"
    "\n"
    "Параметры:\n"
    "  -h, --help     показать эту справку и выйти\n"
    "  --version      показать версию и выйти\n"
    "\n"
    "Коды выхода: 0 окно закрыто или справка показана; 1 справку не удалось вывести; 2 ошибка\n"
    "в командной строке.\n");

// Call it only after parse() has failed. A one-letter name gets a single dash: "-x" is told as
// «-x», "--foo" as «--foo».
QString refusal(const QCommandLineParser& parser) {
  const QStringList unknown = parser.unknownOptionNames();
  if (!unknown.isEmpty()) {
    const QString& name = unknown.constFirst();
    return QStringLiteral("неизвестный параметр «%1%2»")
        .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
  }
  // The options are flags, so the only other refusal is a value given to one of them.
  return QStringLiteral("параметры -h, --help и --version не принимают значения");
}

void tell(QTextStream& err, const QString& problem) {
  err << "zelmora: " << problem << '\n';
  err.flush();
}

int printed(QTextStream& out, QTextStream& err, const QString& text) {
  out << text;
  // The text may sit in the stream's buffer until the flush, so a failed write shows in status()
  // only after it.
  out.flush();
  if (out.status() != QTextStream::Ok) {
    tell(err, QStringLiteral("не удалось записать в стандартный вывод"));
    return 1;
  }
  return 0;
}

}  // namespace

StartRequest readCommandLine(const QStringList& arguments, QTextStream& out, QTextStream& err) {
  QCommandLineParser parser;
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringLiteral("version"));
  parser.addOption(help);
  parser.addOption(version);
  QString problem;
  // parse() only reports, whereas process() would print and exit by itself. An error wins over
  // help: "--help --foo" ends with 2.
  if (!parser.parse(arguments)) {
    problem = refusal(parser);
  } else if (parser.positionalArguments().size() > 1) {
    problem = QStringLiteral("лишний аргумент «%1»: окно открывает один файл")
                  .arg(parser.positionalArguments().at(1));
  }
  if (!problem.isEmpty()) {
    tell(err, problem + QStringLiteral("\nСправка: zelmora --help"));
    return {.exitStatus = kExitUsage};
  }
  if (parser.isSet(help)) {
    return {.exitStatus = printed(out, err, kHelp)};
  }
  if (parser.isSet(version)) {
    return {.exitStatus = printed(out, err, QStringLiteral("zelmora %1\n").arg(kVersion))};
  }
  if (parser.positionalArguments().isEmpty()) {
    // With neither field set, the window starts without a file.
    return {};
  }
  // Resolved against the current directory at this moment: "cache.bin" started in /tmp becomes
  // "/tmp/cache.bin".
  return {.file = QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath()};
}

StartRequest readCommandLine(int argc, const char* const* argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) {
    arguments.append(QString::fromLocal8Bit(argv[i]));
  }
  QTextStream out(stdout);
  QTextStream err(stderr);
  return readCommandLine(arguments, out, err);
}

}  // namespace zelmora
