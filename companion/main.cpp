// quillon: the agent's settings, schedule, log, snapshots, health and
// registration from a terminal. Reads the command line and calls the
// commands.

#include <iostream>
#include <string>
#include <vector>

#include "agent/launch_agent.h"
#include "companion/clock.h"
#include "companion/command_line.h"
#include "companion/commands.h"
#include "region/visible_text.h"
#include "util/child_process.h"
#include "util/nearest_name.h"
#include "util/process_signals.h"

namespace {

// A usage error: what was wrong, the one-line usage of the command, and
// where the whole help is. Exit status 2.
int usageError(const CLI::App& app, const CLI::ParseError& error, int argc, char** argv) {
  const CLI::App* failed = &app;
  for (const CLI::App* command : app.get_subcommands()) failed = command;
  std::string message = error.what();
  // CLI11 names a positional argument before its problem ("CHANGES: ..."),
  // a name that the usage line does not show; the problem says it in words.
  for (const CLI::Option* option : failed->get_options()) {
    const std::string prefix = option->get_name() + ": ";
    if (!option->nonpositional() && message.starts_with(prefix)) message.erase(0, prefix.size());
  }
  // CLI11 reports a mistyped command ("quillon stauts") as a missing one or
  // as an extra argument, and no command at all as a missing "subcommand",
  // a word that the usage line does not use.
  if (failed == &app && argc == 1) message = "A command is required";
  if (failed == &app && argc > 1 && argv[1][0] != '-') {
    message = "Unknown command: " + std::string(argv[1]);
    std::vector<std::string_view> names;
    for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
    if (const auto nearest = quillon::nearestName(argv[1], names)) {
      message += " (did you mean " + std::string(*nearest) + "?)";
    }
  }
  const std::string name = failed == &app ? "quillon" : "quillon " + failed->get_name();
  const auto* formatter = dynamic_cast<const CLI::Formatter*>(failed->get_formatter().get());
  // The arguments can hold anything, and the message repeats them.
  std::cerr << quillon::visibleText(message) << "\n"
            << (formatter != nullptr ? formatter->make_usage(failed, name) : "Usage: " + name + "\n") << "Run \""
            << name << " --help\" for more information.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  quillon::companion::Options options;
  const auto app = quillon::companion::commandLine(options);
  try {
    app->parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app->exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app->exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app->exit(e);
  } catch (const CLI::ParseError& e) {
    return usageError(*app, e, argc, argv);
  }

  // As for the agent: the tool runner needs SIGCHLD at its default, and a
  // reader that has gone (`quillon log | head`) ends the output, not the
  // process, before a command has finished what it writes to the store.
  quillon::prepareProcessSignals();
  // Ctrl-C or a closed terminal reaches only this process group: the tool,
  // in one of its own, goes with it.
  quillon::endChildOnTermination();
  namespace companion = quillon::companion;
  const auto parsed = [&](const char* name) { return app->get_subcommand(name)->parsed(); };
  // The commands that only look, with a person waiting, give the tool less
  // time than a tick does, and say when it keeps them waiting.
  const auto queries =
      quillon::Outside::forQueries([](const std::string& notice) { std::cerr << notice << std::endl; });
  const companion::Companion context{quillon::Store::shared(),
                                     parsed("status") || parsed("doctor") ? *queries : quillon::Outside::system(),
                                     quillon::LaunchAgent::userService(),
                                     companion::now(),
                                     std::cout,
                                     std::cerr};
  if (parsed("status")) return companion::status(context, options.json);
  if (parsed("doctor")) return companion::doctor(context, options.json);
  if (parsed("next")) return companion::next(context, options.count, options.json);
  if (parsed("history")) return companion::history(context, options.limit, options.json);
  if (parsed("log")) {
    return options.clear ? companion::clearLog(context) : companion::log(context, options.limit, options.json);
  }
  if (parsed("pause")) return companion::pause(context, options.duration);
  if (parsed("resume")) return companion::resume(context);
  if (parsed("check")) return companion::check(context);
  if (parsed("settings")) return companion::settings(context, options.json);
  if (parsed("set")) return companion::set(context, options.changes);
  if (parsed("profile")) {
    return companion::profile(context, {.keys = options.keys,
                                        .identifier = options.identifier,
                                        .displayName = options.displayName,
                                        .output = options.output});
  }
  if (parsed("snapshots")) return companion::snapshots(context, options.json);
  if (parsed("run")) return companion::run(context, options.dryRun);
  if (parsed("register")) return companion::registration(context, true);
  if (parsed("unregister")) return companion::registration(context, false);
  return 2;
}
