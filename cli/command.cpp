#include "cli/command.h"

namespace zelmora::cli {

CLI::App* addCommand(CLI::App& app, Invocation& invocation, const std::string& name,
                     const std::string& description) {
  CLI::App* command = app.add_subcommand(name, description);
  command->group("Команды");
  // Made again so that it joins the group the parent gave the options of this command.
  command->set_help_flag("-h,--help", kHelpDescription);
  command->add_flag("--json", invocation.json, "вывод в JSON вместо таблицы");
  return command;
}

CLI::Option* addArgument(CLI::App& command, const std::string& name, std::string& text,
                         const std::string& description) {
  return command.add_option(name, text, description)->required()->type_name("");
}

void declareFileArgument(CLI::App& command, FileArguments& arguments) {
  addArgument(command, "ФАЙЛ", arguments.path, "файл cache.bin");
}

}  // namespace zelmora::cli
