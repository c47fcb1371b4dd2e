// quillon: the agent's settings, schedule, log, snapshots and registration
// from a terminal. Reads the command line and calls the commands.

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

#include "agent/launch_agent.h"
#include "companion/clock.h"
#include "companion/commands.h"
#include "store/settings_check.h"
#include "util/process_signals.h"
#include "util/version.h"

namespace {

std::string keysFooter() {
  std::string text = "KEY is a member of settings.json; VALUE is:\n";
  for (const quillon::SettingKey& key : quillon::settingKeys) {
    text += "  " + std::string(key.path) + ": " + std::string(key.allowed) + "\n";
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Quillon's companion: the schedule, the log, the settings and the agent's registration", "quillon"};
  app.set_version_flag("--version", "quillon " + std::string(quillon::projectVersion));
  app.require_subcommand(1);

  bool json = false;
  bool dryRun = false;
  bool clear = false;
  std::size_t count = 5;
  std::size_t limit = 20;
  std::vector<std::string> changes;

  auto* status = app.add_subcommand("status", "What the agent would do now, and why");
  status->add_flag("--json", json, "One JSON object");
  auto* next = app.add_subcommand("next", "The next run times of the schedule");
  next->add_option("--count", count, "How many (default 5)")->check(CLI::Range(1, 10000));
  next->add_flag("--json", json, "A JSON array of instants");
  auto* log = app.add_subcommand("log", "The last activity entries, oldest first");
  auto* limitOption = log->add_option("--limit", limit, "How many (default 20)")->check(CLI::NonNegativeNumber);
  auto* jsonOption = log->add_flag("--json", json, "A JSON array of entries");
  log->add_flag("--clear", clear, "Empty the activity log")->excludes(limitOption)->excludes(jsonOption);
  auto* check = app.add_subcommand("check", "Say what is wrong with settings.json; exit 1 when anything is");
  auto* settings = app.add_subcommand("settings", "The settings in effect");
  settings->add_flag("--json", json, "As JSON");
  auto* set = app.add_subcommand("set", "Change settings: all of them or, when one is refused, none");
  const CLI::Validator keyValue(
      [](std::string& argument) { return argument.find('=') == std::string::npos ? "expected KEY=VALUE" : ""; },
      "KEY=VALUE");
  set->add_option("changes", changes, "KEY=VALUE")->required()->check(keyValue);
  set->footer(keysFooter());
  auto* snapshots = app.add_subcommand("snapshots", "The local snapshots and what the policy would delete now");
  snapshots->add_flag("--json", json, "One JSON object");
  auto* run = app.add_subcommand("run", "One tick of the agent now; prints its report");
  run->add_flag("--dry-run", dryRun, "Decide and report, change nothing");
  auto* registerAgent = app.add_subcommand("register", "Register the agent with the service manager");
  auto* unregisterAgent = app.add_subcommand("unregister", "Unregister the agent");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    const CLI::App* failed = &app;
    for (const CLI::App* sub : app.get_subcommands()) failed = sub;
    // CLI11 reports a mistyped command ("quillon stauts") as a missing one.
    const bool unknownCommand = failed == &app && argc > 1 && argv[1][0] != '-';
    std::cerr << (unknownCommand ? "Unknown command: " + std::string(argv[1]) : std::string(e.what())) << "\n\n"
              << failed->help();
    return 2;
  }

  // As for the agent: the tool runner needs SIGCHLD at its default, and a
  // reader that has gone (`quillon log | head`) ends the output, not the
  // process, before a command has finished what it writes to the store.
  quillon::prepareProcessSignals();
  namespace companion = quillon::companion;
  const companion::Companion context{quillon::Store::shared(), quillon::Outside::system(),
                                     quillon::LaunchAgent::userService(), companion::now(), std::cout, std::cerr};
  if (status->parsed()) return companion::status(context, json);
  if (next->parsed()) return companion::next(context, count, json);
  if (log->parsed()) return clear ? companion::clearLog(context) : companion::log(context, limit, json);
  if (check->parsed()) return companion::check(context);
  if (settings->parsed()) return companion::settings(context, json);
  if (set->parsed()) return companion::set(context, changes);
  if (snapshots->parsed()) return companion::snapshots(context, json);
  if (run->parsed()) return companion::run(context, dryRun);
  if (registerAgent->parsed()) return companion::registration(context, true);
  if (unregisterAgent->parsed()) return companion::registration(context, false);
  return 2;
}
