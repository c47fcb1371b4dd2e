/*
 * Prepares a fresh simulation from command-line options and prints what a state folder holds. The
 * options are parsed to the end before anything is written, so a bad one leaves the folder as it
 * was. Then the state file is saved, the preferences file follows, and showSandbox reads the
 * result back, its exit status becoming that of the preparation. Bad options and failed writes
 * return 2, while a folder that can't be shown returns 1.
 */
#include "sandbox.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>

#include "preferences_file.h"
#include "sim_state.h"
#include "tmutil_verbs.h"

namespace tmsim {
namespace {

constexpr double kDay = 86400;
constexpr const char* kShownTime = "%Y-%m-%d %H:%M:%S %Z";

constexpr const char* kUsage =
    "Usage: tmsim --sim-init [DIR] [--snapshots-aged-days D,D,...] [--snapshot-bytes N]\n"
    "             [--destination NAME] [--network-destination NAME] [--unplugged-destination NAME]\n"
    "             [--last-backup-days-ago D] [--backup-seconds S] [--auto-backup]";

int usage(const std::string& problem) {
  std::cerr << problem << '\n' << kUsage << '\n';
  return 2;
}

std::optional<double> numberOf(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The number must use up the whole text: "0.5" and "1e3" pass, "3d" and "-1" don't.
  if (*end != '\0' || value < 0) return std::nullopt;
  return value;
}

// A stable identifier in the shape of Time Machine's, so a sandbox prepared
// twice the same way looks the same.
std::string identifierFor(const std::string& name, std::size_t index) {
  std::uint64_t hash = 14695981039346656037ull;
  // The index is hashed along with the name, so two destinations called "Backups" start from
  // "Backups#0" and "Backups#1" and don't share an identifier.
  for (const char c : name + '#' + std::to_string(index)) {
    // The cast keeps a non-ASCII byte from being sign-extended, which would flip the upper bits of
    // the hash where char is signed.
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  // The text has groups of 8, 4, 4, 4 and 12 digits with four hyphens, 36 characters in all, so it
  // fits with its terminator.
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-4%03X-8%03X-%012llX", static_cast<unsigned>(hash >> 32),
                static_cast<unsigned>(hash >> 16) & 0xFFFFu, static_cast<unsigned>(hash >> 4) & 0xFFFu,
                static_cast<unsigned>(hash) & 0xFFFu, static_cast<unsigned long long>(hash * 31) & 0xFFFFFFFFFFFFull);
  return text;
}

}  // namespace

int initSandbox(const std::vector<std::string>& arguments, const std::filesystem::path& defaultFolder) {
  std::filesystem::path folder = defaultFolder;
  std::size_t i = 0;
  // Only the first argument can name the folder; i then starts behind it, or at 0 when the default
  // folder is used.
  if (!arguments.empty() && !arguments[0].starts_with("--")) folder = arguments[i++];

  SimState state;
  std::vector<double> snapshotAges;
  std::optional<double> lastBackupAge;
  bool autoBackup = false;
  for (; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    if (option == "--auto-backup") {
      autoBackup = true;
      continue;
    }
    // Each option other than --auto-backup takes a value, so this check comes before the option's
    // name is looked at.
    if (i + 1 >= arguments.size()) return usage("Missing value after " + option);
    const std::string& value = arguments[++i];
    if (option == "--snapshots-aged-days") {
      std::istringstream list(value);
      // An empty item inside the list, as in "1,,2", is refused by numberOf; a trailing comma adds
      // no item.
      for (std::string item; std::getline(list, item, ',');) {
        const auto days = numberOf(item);
        if (!days) return usage("Not a number of days: " + item);
        snapshotAges.push_back(*days);
      }
    } else if (option == "--snapshot-bytes") {
      const auto bytes = numberOf(value);
      if (!bytes) return usage("Not a byte count: " + value);
      // The cast drops a fraction, so "1.5" becomes 1 byte.
      state.snapshotBytes = static_cast<std::int64_t>(*bytes);
    } else if (option == "--backup-seconds") {
      const auto seconds = numberOf(value);
      if (!seconds) return usage("Not a number of seconds: " + value);
      state.backupSeconds = *seconds;
    } else if (option == "--last-backup-days-ago") {
      lastBackupAge = numberOf(value);
      if (!lastBackupAge) return usage("Not a number of days: " + value);
    } else if (option == "--destination" || option == "--network-destination" || option == "--unplugged-destination") {
      // Without a mount point a "Local" destination isn't reachable, which is all that sets
      // --unplugged-destination apart from --destination.
      Destination d{identifierFor(value, state.destinations.size()), value, "Local", std::nullopt};
      if (option == "--network-destination") d.kind = "Network";
      if (option == "--destination") d.mountPoint = "/Volumes/" + value;
      state.destinations.push_back(d);
    } else {
      return usage("Unknown option " + option);
    }
  }

  // One reading of the clock serves all the ages, so they are measured from the same instant.
  const double now = currentTime();
  // Oldest first, as the service keeps them.
  std::sort(snapshotAges.begin(), snapshotAges.end(), std::greater<>());
  for (const double age : snapshotAges) {
    // The size is read only after the whole command line is parsed, so --snapshot-bytes counts
    // even when it follows --snapshots-aged-days.
    state.snapshots.push_back({stampOf(now - age * kDay), state.snapshotBytes});
  }
  std::optional<double> lastBackup;
  if (lastBackupAge) lastBackup = now - *lastBackupAge * kDay;

  std::error_code error;
  // An existing folder is no error here, which lets a sandbox be prepared again in place.
  std::filesystem::create_directories(folder, error);
  if (error) return usage("Couldn't create " + folder.string() + ": " + error.message());
  if (auto saved = saveState(folder, state); !saved) return usage(saved.error());
  auto written = writePreferences(folder / kPreferencesFile, autoBackup, state.destinations, lastBackup);
  if (!written) return usage(written.error());
  return showSandbox(folder);
}

int showSandbox(const std::filesystem::path& folder) {
  auto state = loadCurrentState(folder);
  if (!state) {
    std::cerr << state.error() << '\n';
    return 1;
  }
  std::cout << "Simulated Time Machine in " << folder.string() << '\n';
  std::cout << "Local snapshots (oldest first):" << (state->snapshots.empty() ? " none" : "") << '\n';
  for (const auto& s : state->snapshots) {
    std::cout << "  " << s.stamp << "  " << s.bytes << " bytes\n";
  }
  std::cout << "Destinations:" << (state->destinations.empty() ? " none" : "") << '\n';
  for (const auto& d : state->destinations) {
    std::cout << "  " << d.name << " (" << d.kind << ", "
              << (d.mountPoint ? "mounted at " + *d.mountPoint : std::string("not mounted")) << ")\n";
  }
  if (state->backup) {
    std::cout << "Backup running since " << localTimeText(state->backup->startedAt, kShownTime) << ", ends at "
              << localTimeText(state->backup->endsAt(), kShownTime) << '\n';
  } else {
    std::cout << "No backup running\n";
  }
  // The state has already been printed by now, so a failure here leaves a partial listing on
  // standard output along with exit status 1.
  const auto recorded = readSnapshotDates(folder / kPreferencesFile);
  if (!recorded) {
    std::cerr << recorded.error() << '\n';
    return 1;
  }
  std::cout << "Backups in " << kPreferencesFile << ":\n";
  for (const auto& [name, dates] : *recorded) {
    std::cout << "  " << name << ":" << (dates.empty() ? " none" : "") << '\n';
    for (const double date : dates) std::cout << "    " << localTimeText(date, kShownTime) << '\n';
  }
  return 0;
}

}  // namespace tmsim
