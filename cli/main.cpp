#include <iostream>

#include "cli/cli_app.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return zelmora::cli::runCli(argc, argv, std::cout, std::cerr);
}
