// CLI11's help layout with the columns padded by characters rather than bytes, so that
// Russian argument names line up.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace zelmora::cli {

class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_option(const CLI::Option* option, bool isPositional) const override;
  std::string make_subcommand(const CLI::App* command) const override;

 private:
  [[nodiscard]] std::string row(const std::string& name, const std::string& description) const;
};

}  // namespace zelmora::cli
