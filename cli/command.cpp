#include "cli/command.h"

namespace zelmora::cli {

CLI::App* addCommand(CLI::App& app, Invocation& invocation, const std::string& name,
                     const std::string& description) {
  CLI::App* command = app.add_subcommand(name, description);
  command->group("Команды");
  // Made again so that it joins the group the parent gave the options of this command.
  command->set_help_flag("-h,--help", kHelpDescription);
  command->add_flag("--json", invocation.json, "вывод в JSON вместо таблицы");
  // Every argument after the first positional one is positional, so a value such as -12,5 or
  // -Inf is read as a value and not as an option.
  command->positionals_at_end();
  return command;
}

}  // namespace zelmora::cli
