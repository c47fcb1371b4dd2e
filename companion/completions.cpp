/*
 * Writes a completion script as text from the CLI11 definition of the commands. commandsOf
 * flattens the app into Command records and adds the values for set, profile and pause; bash, zsh
 * or fish then prints those records in its own shell's syntax, so the three scripts draw on the
 * same data. Nothing is kept between calls, and the app is only read, so it need not have parsed a
 * command line. Descriptions go through quoted before they enter a script, while command names and
 * setting keys also stand bare in places and must stay plain words.
 */
#include "companion/completions.h"

#include <vector>

#include "store/settings_check.h"

namespace quillon::companion {

namespace {

struct Word {
  std::string name;
  std::string description;
  // Read by the zsh script alone, which then writes the option with an argument after it.
  bool takesValue = false;
};

// A key of `set` and the values it can take, where they are few.
struct KeyValues {
  std::string key;
  std::vector<std::string> values;
};

struct Command {
  std::string name;
  std::string description;
  std::vector<Word> options;  // "--json" and the like, --help included
  // Words offered besides the options: keys with a trailing "=" for set, bare keys for profile,
  // durations for pause, and nothing for the other commands.
  std::vector<std::string> values;
  std::vector<KeyValues> keyValues;  // set's keys with a few values
};

// An empty list stands for a key whose values are not listed: commandsOf then adds no KeyValues
// for it, and the shells offer just the key.
std::vector<std::string> valuesOf(const SettingKey& key) {
  switch (key.kind()) {
    case SettingKey::Kind::flag:
      return {"true", "false"};
    case SettingKey::Kind::mode: {
      std::vector<std::string> modes;
      for (const BackupSchedule::Mode mode : BackupSchedule::allModes) {
        modes.emplace_back(BackupSchedule::rawValue(mode));
      }
      return modes;
    }
    default:
      return {};
  }
}

// "schedule.mode=interval schedule.mode=calendar ...": the keys with their
// values whole, for the shells that complete a word across its "=".
std::vector<std::string> wholeChanges(const std::vector<KeyValues>& keyValues) {
  std::vector<std::string> words;
  for (const KeyValues& key : keyValues) {
    for (const std::string& value : key.values) words.push_back(key.key + "=" + value);
  }
  return words;
}

std::vector<Command> commandsOf(const CLI::App& app) {
  std::vector<Command> commands;
  // The empty filter returns every subcommand, not just those that a parse has selected.
  for (const CLI::App* sub : app.get_subcommands({})) {
    // --help goes in by hand, first and with its own wording; the loop below skips the one CLI11
    // holds, so that it appears once.
    Command command{sub->get_name(), sub->get_description(), {{"--help", "Show this help", false}}, {}, {}};
    for (const CLI::Option* option : sub->get_options()) {
      // Positional arguments have no long name and so add no option here; short forms are left
      // out.
      for (const std::string& name : option->get_lnames()) {
        if (name != "help") {
          // A flag expects no items, so its maximum is 0 and takesValue is false.
          command.options.push_back({"--" + name, option->get_description(), option->get_items_expected_max() > 0});
        }
      }
    }
    // The values are tied to commands by name: a command renamed in the definition would lose them
    // without an error.
    if (command.name == "set") {
      for (const SettingKey& key : settingKeys) {
        command.values.push_back(key.path() + "=");
        if (auto values = valuesOf(key); !values.empty()) command.keyValues.push_back({key.path(), std::move(values)});
      }
    }
    if (command.name == "profile") {
      for (const SettingKey& key : settingKeys) command.values.push_back(key.path());
    }
    if (command.name == "pause") command.values = {"30m", "1h", "2h", "1d"};
    commands.push_back(std::move(command));
  }
  return commands;
}

// In single quotes for any of the three shells.
std::string quoted(const std::string& text) {
  // A quote in the text closes the string, adds an escaped quote and opens the string again: it's
  // becomes 'it'\''s'.
  std::string result = "'";
  for (const char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

// Puts a backslash before each character that occurs in `special`: with ":", a:b becomes a\:b.
// Backslashes in the text are doubled only if `special` holds one.
std::string escaped(const std::string& text, const std::string& special) {
  std::string result;
  for (const char c : text) {
    if (special.find(c) != std::string::npos) result += '\\';
    result += c;
  }
  return result;
}

// The shells split the result at its blanks again, so no word may contain one.
std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// Bash splits "schedule.mode=cal" at the "=" (COMP_WORDBREAKS): the key,
// "=", and the start of the value; the value is completed on its own.
std::string bashValues(const std::vector<KeyValues>& keyValues) {
  // With the cursor after "cal" the last words are schedule.mode, = and cal, so the key stands two
  // back. Right after the "=", that sign is itself the current word: the key is one back, and cur
  // is emptied, as no value would match "=".
  std::string script =
      "      local key=\n"
      "      if [[ $cur == = ]]; then key=${COMP_WORDS[COMP_CWORD-1]} cur=\n"
      "      elif [[ ${COMP_WORDS[COMP_CWORD-1]} == = ]]; then key=${COMP_WORDS[COMP_CWORD-2]}\n"
      "      fi\n"
      "      if [[ -n $key ]]; then\n"
      "        case $key in\n";
  for (const KeyValues& key : keyValues) {
    script +=
        "          " + key.key + ") COMPREPLY=($(compgen -W " + quoted(joined(key.values)) + " -- \"$cur\")) ;;\n";
  }
  // The return also covers keys without a case: after an "=" the list of keys would be wrong, so
  // they get no suggestions.
  return script +
         "        esac\n"
         "        return\n"
         "      fi\n";
}

std::string bash(const std::vector<Command>& commands) {
  std::vector<std::string> names;
  for (const Command& command : commands) names.push_back(command.name);
  std::string script =
      "# bash completion for quillon, written from its command line\n_quillon() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]}\n"
      "  if [[ $COMP_CWORD -eq 1 ]]; then\n"
      "    COMPREPLY=($(compgen -W " +
      quoted(joined(names) + " --help --version") +
      " -- \"$cur\"))\n"
      "    return\n  fi\n  case ${COMP_WORDS[1]} in\n";
  for (const Command& command : commands) {
    std::vector<std::string> words;
    for (const Word& option : command.options) words.push_back(option.name);
    words.insert(words.end(), command.values.begin(), command.values.end());
    script += "    " + command.name + ")";
    // This part comes before the general word list because its return has to act first.
    if (!command.keyValues.empty()) script += "\n" + bashValues(command.keyValues) + "     ";
    // A blank added after "key=" would cut the key off from its value.
    if (command.name == "set") script += " compopt -o nospace;";
    script += " COMPREPLY=($(compgen -W " + quoted(joined(words)) + " -- \"$cur\")) ;;\n";
  }
  return script + "  esac\n}\ncomplete -F _quillon quillon\n";
}

std::string zsh(const std::vector<Command>& commands) {
  std::string script =
      "#compdef quillon\n# zsh completion for quillon, written from its command line\n"
      "_quillon() {\n  local -a commands\n  commands=(\n";
  for (const Command& command : commands) {
    // _describe separates name and description at a colon, so colons within the description are
    // escaped.
    script += "    " + quoted(command.name + ":" + escaped(command.description, ":")) + "\n";
  }
  script +=
      "  )\n  if (( CURRENT == 2 )); then\n    _describe command commands\n    return\n  fi\n"
      "  case $words[2] in\n";
  for (const Command& command : commands) {
    script += "    " + command.name + ")";
    if (command.name == "set") {
      // Keys end in "=", and the value follows without a space.
      script += " compadd -S '' -- " + joined(command.values) + "; compadd -- " +
                joined(wholeChanges(command.keyValues)) + " ;;\n";
      continue;
    }
    script += " _arguments";
    for (const Word& option : command.options) {
      // In an _arguments spec the brackets enclose the description and a colon starts the next
      // field, hence the escapes. ":N:" makes zsh expect a value after the option, labelled N,
      // with nothing offered for it.
      script += " " + quoted(option.name + "[" + escaped(option.description, "[]:\\") + "]" +
                             (option.takesValue ? ":N:" : ""));
    }
    if (!command.values.empty()) script += " " + quoted("1:value:(" + joined(command.values) + ")");
    script += " ;;\n";
  }
  return script + "  esac\n}\n_quillon \"$@\"\n";
}

std::string fish(const std::vector<Command>& commands) {
  std::vector<std::string> names;
  for (const Command& command : commands) names.push_back(command.name);
  std::string script = "# fish completion for quillon, written from its command line\ncomplete -c quillon -f\n";
  // Holds until one of the commands stands on the line, so their names are no longer offered after
  // that.
  const std::string none = "'not __fish_seen_subcommand_from " + joined(names) + "'";
  for (const Command& command : commands) {
    script += "complete -c quillon -n " + none + " -a " + command.name + " -d " + quoted(command.description) + "\n";
  }
  for (const Command& command : commands) {
    const std::string when = " -n '__fish_seen_subcommand_from " + command.name + "'";
    for (const Word& option : command.options) {
      // fish takes long names without dashes: "--json" becomes "json". This relies on the "--"
      // that commandsOf puts before each name.
      script +=
          "complete -c quillon" + when + " -l " + option.name.substr(2) + " -d " + quoted(option.description) + "\n";
    }
    if (!command.values.empty())
      script += "complete -c quillon" + when + " -a " + quoted(joined(command.values)) + "\n";
    // Whole changes are offered beside the "key=" words, not in their place, since keys without
    // listed values have only those.
    if (!command.keyValues.empty())
      script += "complete -c quillon" + when + " -a " + quoted(joined(wholeChanges(command.keyValues))) + "\n";
  }
  return script;
}

}  // namespace

std::string completionScript(const CLI::App& app, Shell shell) {
  const std::vector<Command> commands = commandsOf(app);
  switch (shell) {
    case Shell::bash:
      return bash(commands);
    case Shell::zsh:
      return zsh(commands);
    case Shell::fish:
      return fish(commands);
  }
  // Reached only when `shell` holds a value outside the enumerators.
  return {};
}

}  // namespace quillon::companion
