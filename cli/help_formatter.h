// CLI11's help layout with the columns padded by characters rather than bytes, so that
// Russian argument names line up, and every text wrapped to the terminal's width.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>

namespace zelmora::cli {

class HelpFormatter : public CLI::Formatter {
 public:
  // width: the columns a line of the help may take.
  explicit HelpFormatter(std::size_t width) : m_width(width) {}

  std::string make_description(const CLI::App* app) const override;
  std::string make_footer(const CLI::App* app) const override;
  std::string make_usage(const CLI::App* app, std::string name) const override;
  std::string make_option(const CLI::Option* option, bool isPositional) const override;
  std::string make_subcommand(const CLI::App* command) const override;

 private:
  [[nodiscard]] std::string row(const std::string& name, const std::string& description) const;

  std::size_t m_width;
};

}  // namespace zelmora::cli
