#pragma once

#include <CLI/CLI.hpp>

#include <string>

// Shell completions written from the command line's one definition
// (command_line.h): its commands with their descriptions, each command's
// options, the keys of `set` (store/settings_check.h) and a few durations of
// `pause`.
namespace quillon::companion {

enum class Shell { bash, zsh, fish };

std::string completionScript(const CLI::App& app, Shell shell);

}  // namespace quillon::companion
