/*
 * Reads the kernel's link to the running executable; a failed read gives an absent path.
 */
#include "util/executable_path.h"

namespace quillon {

std::optional<std::filesystem::path> executablePath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace quillon
