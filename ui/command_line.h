// The editor's command line: `zelmora [FILE]`, and --help and --version, which print and end the
// program. Read before the application is made, so that those two need no display.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <optional>

namespace zelmora {

struct StartRequest {
  // The file to open once the window is shown, as an absolute path.
  std::optional<QString> file;
  // Set when the program ends without a window: 0 after --help or --version, 1 when they could
  // not be written, 2 after an unknown option or a second file, told on err.
  std::optional<int> exitStatus;
};

// arguments as the program got them, its name first. "--" ends the options.
[[nodiscard]] StartRequest readCommandLine(const QStringList& arguments, QTextStream& out,
                                           QTextStream& err);
// The same for main's arguments, on stdout and stderr.
[[nodiscard]] StartRequest readCommandLine(int argc, const char* const* argv);

}  // namespace zelmora
