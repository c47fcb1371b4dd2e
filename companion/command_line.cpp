/*
 * Builds the parser for quillon's command line and lays out its help. commandLine() creates the
 * CLI11 app, gives it a Formatter and adds the commands, whose options write into the caller's
 * Options when the arguments are parsed. Several commands share a field there, which works because
 * one parse accepts exactly one command. Validators refuse bad counts, and changes without '=',
 * during the parse, before a command runs. Help text passes through wrapped(): descriptions whole,
 * footers line by line, and keysFooter() makes those from the settings table.
 */
#include "companion/command_line.h"

#include <charconv>
#include <sstream>
#include <string_view>

#include "store/settings_check.h"
#include "store/settings_profile.h"
#include "util/version.h"

namespace quillon::companion {

namespace {

// The first 22 characters of a help row hold the name, which leaves 80 - 22 = 58 for the
// description.
constexpr std::size_t kNameColumn = 22;

// CLI11's formatter with every description wrapped to the help width.
class Formatter final : public CLI::Formatter {
 public:
  Formatter() {
    column_width(kNameColumn);
    label("SUBCOMMAND", "COMMAND");
  }

  // The description is broken to 58 characters before format_help gets it, and with indent 0,
  // because format_help itself moves continuation lines to the description's column; an indent
  // here would be added to that.
  std::string make_option(const CLI::Option* option, bool positional) const override {
    std::stringstream out;
    CLI::detail::format_help(out, make_option_name(option, positional) + make_option_opts(option),
                             wrapped(make_option_desc(option), kHelpWidth - kNameColumn, 0), kNameColumn);
    return out.str();
  }
  std::string make_subcommand(const CLI::App* command) const override {
    std::stringstream out;
    CLI::detail::format_help(out, command->get_display_name(),
                             wrapped(command->get_description(), kHelpWidth - kNameColumn, 0), kNameColumn);
    return out.str();
  }
  std::string make_description(const CLI::App* app) const override {
    const std::string description = app->get_description();
    return description.empty() ? "" : wrapped(description, kHelpWidth, 0) + "\n\n";
  }
  std::string make_footer(const CLI::App* app) const override {
    const std::string footer = app->get_footer();
    if (footer.empty()) return "";
    std::string text;
    std::istringstream lines(footer);
    // wrapped() treats a newline like a space, so the footer is split first and each of its lines
    // wrapped alone; otherwise the list of keys would run together into one paragraph.
    for (std::string line; std::getline(lines, line);) {
      // A line that runs over continues two columns deeper than it began: a key listed at indent 2
      // goes on at 4. A blank line has no first character and counts as indent 0.
      const std::size_t indent = line.find_first_not_of(' ') == std::string::npos ? 0 : line.find_first_not_of(' ');
      text += wrapped(line, kHelpWidth, indent + 2) + "\n";
    }
    return text;
  }
};

// A whole number from `least` to `most`, refused in words.
CLI::Validator wholeNumber(std::size_t least, std::size_t most) {
  const std::string range = "a whole number from " + std::to_string(least) + " to " + std::to_string(most);
  return CLI::Validator(
      [least, most, range](std::string& text) -> std::string {
        std::size_t value = 0;
        // from_chars takes neither leading spaces nor a sign for an unsigned type, and reports a
        // number too large for it. It stops at the first other character, so "12x" parses as 12
        // and is caught by comparing end with the end of the text.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < least || value > most) {
          return "\"" + text + "\" is not " + range;
        }
        return "";
      },
      "");
}

std::string keysFooter(std::string_view heading, bool withValues) {
  std::string text = std::string(heading) + "\n";
  for (const SettingKey& key : settingKeys)
    text += "  " + key.path() + (withValues ? ": " + std::string(key.allowed) : "") + "\n";
  return text;
}

}  // namespace

// Greedy filling, with column as the width used so far. Leading spaces are kept, other runs of
// whitespace shrink to one space, and a text of spaces alone gives an empty string. With width 7
// and indent 4, "  ab cd ef" starts at column 2; "ab" brings it to 4, "cd" to 7, which still fits,
// and "ef" would need 10, so it goes to a new line after four spaces.
std::string wrapped(const std::string& text, std::size_t width, std::size_t indent) {
  std::string result;
  std::size_t column = 0;
  std::istringstream words(text);
  const std::size_t lead = text.find_first_not_of(' ') == std::string::npos ? 0 : text.find_first_not_of(' ');
  result.append(lead, ' ');
  column = lead;
  bool first = true;
  for (std::string word; words >> word;) {
    if (!first && column + 1 + word.size() > width) {
      result += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (!first) {
      result += ' ';
      ++column;
    }
    result += word;
    column += word.size();
    first = false;
  }
  return result;
}

std::unique_ptr<CLI::App> commandLine(Options& options) {
  auto app = std::make_unique<CLI::App>(
      "Quillon's companion: the schedule, the log, the settings, the health of "
      "backups and the agent's registration.",
      "quillon");
  app->formatter(std::make_shared<Formatter>());
  app->set_version_flag("--version", "quillon " + std::string(projectVersion));
  app->require_subcommand(1);

  auto* status = app->add_subcommand("status", "What the agent would do now, and what needs your attention");
  status->add_flag("--json", options.json, "One JSON object");
  auto* doctor = app->add_subcommand("doctor", "Check the tool, the disk, the settings, the store and the agent");
  doctor->add_flag("--json", options.json, "One JSON object: the checks");
  auto* next = app->add_subcommand("next", "The next run times of the schedule");
  next->add_option("--count", options.count, "How many (default 5)")->option_text("N")->check(wholeNumber(1, 10000));
  next->add_flag("--json", options.json, "A JSON array of instants");
  auto* history = app->add_subcommand("history", "The backups, newest first: started, completed, failed");
  history->add_option("--limit", options.limit, "How many (default 20)")
      ->option_text("N")
      ->check(wholeNumber(1, 1000000));
  history->add_flag("--json", options.json, "One JSON object: the backups");
  auto* log = app->add_subcommand("log", "The last activity entries, oldest first");
  auto* limit = log->add_option("--limit", options.limit, "How many (default 20)")
                    ->option_text("N")
                    ->check(wholeNumber(1, 1000000));
  auto* json = log->add_flag("--json", options.json, "A JSON array of entries");
  // The pointers to --limit and --json are kept above for this: clearing prints no entries to
  // limit or format, so the parser refuses the combination.
  log->add_flag("--clear", options.clear, "Empty the activity log")->excludes(limit)->excludes(json);
  auto* pause = app->add_subcommand("pause", "Hold scheduled backups for a while, or until resumed");
  pause->add_option("DURATION", options.duration, "30m, 2h, 1d or 1h30m; none: until quillon resume")->type_name("");
  app->add_subcommand("resume", "End a pause");
  app->add_subcommand("check", "Say what is wrong with settings.json; exit 1 when anything is");
  auto* settings = app->add_subcommand("settings", "The settings in effect");
  settings->add_flag("--json", options.json, "As JSON");
  auto* set = app->add_subcommand("set", "Change settings: all of them or, when one is refused, none");
  // Only the '=' is checked here, so that a forgotten value is named at once; whether the key
  // exists and the value is allowed is left to the set command.
  const CLI::Validator keyValue(
      [](std::string& argument) {
        if (argument.find('=') != std::string::npos) return std::string();
        if (argument.empty()) return std::string("an empty argument is no change: write KEY=VALUE");
        return "\"" + argument + "\" has no value: write it as " + argument + "=VALUE";
      },
      "");
  set->add_option("CHANGES", options.changes, "Settings and their new values")
      ->option_text("KEY=VALUE ...")
      ->required()
      ->check(keyValue);
  set->footer(keysFooter("KEY is a setting of settings.json; VALUE is:", true));
  auto* profile =
      app->add_subcommand("profile", "Write a configuration profile that forces the settings in effect on other Macs");
  profile->add_option("KEYS", options.keys, "The settings to force; none: all of them")->option_text("KEY ...");
  profile
      ->add_option("--identifier", options.identifier,
                   "Its reverse-DNS identifier, the same for every version of the profile (default " +
                       std::string(kDefaultProfileIdentifier) + ")")
      ->option_text("ID");
  profile
      ->add_option("--name", options.displayName,
                   "The name that System Settings shows (default \"" + std::string(kDefaultProfileName) + "\")")
      ->option_text("NAME");
  profile->add_option("-o,--output", options.output, "Write it to FILE, whole or not at all; none: standard output")
      ->option_text("FILE");
  profile->footer(keysFooter("KEY is a setting of settings.json:", false));
  auto* snapshots = app->add_subcommand("snapshots", "The local snapshots and what the policy would delete now");
  snapshots->add_flag("--json", options.json, "One JSON object");
  auto* run = app->add_subcommand("run", "One tick of the agent now; prints its report");
  run->add_flag("--dry-run", options.dryRun, "Decide and report, change nothing");
  app->add_subcommand("register", "Register the agent with the service manager");
  app->add_subcommand("unregister", "Unregister the agent");
  return app;
}

}  // namespace quillon::companion
