#include <libintl.h>

#include <clocale>
#include <iostream>

#include "cli/cli_app.h"
#include "cli/standard_output.h"

int main(int argc, char** argv) {
  // System error texts in the user's language; numbers never go through the locale.
  std::setlocale(LC_MESSAGES, "");
  bind_textdomain_codeset("libc", "UTF-8");
  std::ios::sync_with_stdio(false);
  const bool stdoutClosed = zelmora::cli::occupyClosedStandardDescriptors();
  zelmora::cli::DescriptorOutput output(stdoutClosed ? -1 : 1);
  std::ostream out(&output);
  return zelmora::cli::runCli(argc, argv, out, std::cerr);
}
