#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The one definition of quillon's command line: its commands, their options
// and their help. `quillon` parses with it; the shell completions are
// generated from it.
namespace quillon::companion {

// What the options of the commands are read into.
struct Options {
  bool json = false;
  bool dryRun = false;
  bool clear = false;
  std::size_t count = 5;
  std::size_t limit = 20;
  std::vector<std::string> changes;
  std::string duration;
  std::vector<std::string> keys;
  std::string identifier;
  std::string displayName;
  std::string output;
};

// The widest line of any help text.
inline constexpr std::size_t kHelpWidth = 80;

// The command line, reading into `options`, which must outlive it. Help
// texts are wrapped to kHelpWidth and name values by plain words ("N",
// "KEY=VALUE"), never by the parser's types.
std::unique_ptr<CLI::App> commandLine(Options& options);

// `text` broken at spaces into lines of at most `width` characters (a word
// longer than that stands on a line of its own), every line after the first
// indented by `indent` spaces, which count toward the width.
std::string wrapped(const std::string& text, std::size_t width, std::size_t indent);

}  // namespace quillon::companion
