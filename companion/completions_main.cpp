// Writes quillon's shell completions for bash, zsh and fish to the three
// files named on the command line, in that order, at build time.

#include <filesystem>
#include <fstream>
#include <iostream>

#include "companion/command_line.h"
#include "companion/completions.h"

int main(int argc, char** argv) {
  using quillon::companion::Shell;
  if (argc != 4) {
    std::cerr << "Usage: quillon-completions BASH ZSH FISH\n";
    return 2;
  }
  quillon::companion::Options options;
  const auto app = quillon::companion::commandLine(options);
  const Shell shells[] = {Shell::bash, Shell::zsh, Shell::fish};
  for (int i = 0; i < 3; ++i) {
    const std::filesystem::path path = argv[i + 1];
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << quillon::companion::completionScript(*app, shells[i]);
    if (!out.flush()) {
      std::cerr << "Couldn't write " << path.string() << "\n";
      return 1;
    }
  }
  return 0;
}
