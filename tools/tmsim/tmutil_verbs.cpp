/*
 * Carries out simulated tmutil commands against a state loaded from a folder. The entry point
 * loads that state, first completes a backup whose end time has passed, then passes the words
 * after the verb to one handler, whose return value is the exit status. No timer or background
 * process runs: progress and completion are worked out from the saved start time and the clock at
 * each command. Handlers that change the state save it before returning success, since the next
 * command knows only what was saved.
 */
#include "tmutil_verbs.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <thread>

#include "plist_node.h"
#include "preferences_file.h"
#include "sim_state.h"

namespace tmsim {
namespace {

using Arguments = std::vector<std::string>;

// Returns the exit status as well as printing, so that a handler can reject its input with a
// single return statement.
int fail(const std::string& message) {
  std::cerr << message << '\n';
  return 1;
}

std::string decimalText(double value) {
  char text[32];
  // At most 16 significant digits, with trailing zeros dropped: 0.25 gives "0.25" and 1.0 gives
  // "1". The longest result, with sign, point and a three-digit exponent, is well below 32
  // characters.
  std::snprintf(text, sizeof text, "%.16g", value);
  return text;
}

std::optional<std::int64_t> integerOf(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number. For "12x" parsing succeeds but stops at the x, so the end
  // check rejects it; empty text and values beyond 64 bits are reported through the error code.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool isStamp(const std::string& text) {
  static constexpr std::string_view shape = "dddd-dd-dd-dddddd";
  // Equal lengths are what keep the index into the shape within bounds in the loop below.
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // Only the form is checked, not the calendar: "0000-99-99-999999" passes, and is later refused
    // only because no snapshot carries it.
    if (shape[i] == 'd' ? !digit : text[i] != '-') return false;
  }
  return true;
}

// The pointer refers to an element of the state's own list, so it must not be kept across a change
// to that list. An unknown id gives null.
const Destination* findDestination(const SimState& state, const std::string& id) {
  for (const auto& d : state.destinations) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

// The service finishes a backup on its own; the simulator notices at the next
// command that its time is up and records it as backupd would: the date goes
// into the destination's "SnapshotDates" and a local snapshot is left behind.
std::expected<void, std::string> settle(const std::filesystem::path& folder, SimState& state, double now) {
  if (!state.backup || now < state.backup->endsAt()) return {};
  // Copied first, because the reset on the next line destroys the original, while its end time and
  // destination are still needed.
  const Backup finished = *state.backup;
  state.backup.reset();
  // If the destination is no longer configured, there is nowhere to record the date, but the local
  // snapshot is still added.
  if (const Destination* destination = findDestination(state, finished.destinationId)) {
    // The time used is when the backup was due to end, not now, so a command run hours later still
    // records the right moment. On failure the state is not saved, so the folder still holds the
    // backup as running and the next command tries again.
    auto recorded = recordBackup(folder / kPreferencesFile, *destination, finished.endsAt());
    if (!recorded) return recorded;
  }
  const std::string stamp = stampOf(finished.endsAt());
  const bool known =
      std::any_of(state.snapshots.begin(), state.snapshots.end(), [&](const Snapshot& s) { return s.stamp == stamp; });
  // Appending keeps the list in order of completion, which thinning relies on when it takes from
  // the front. A stamp already present is not added twice.
  if (!known) state.snapshots.push_back({stamp, state.snapshotBytes});
  return saveState(folder, state);
}

bool takesOnlyPropertyListFlag(const Arguments& arguments) {
  // The flag is accepted but makes no difference: both callers print XML with or without it.
  return arguments.empty() || (arguments.size() == 1 && arguments[0] == "-X");
}

int status(const SimState& state, const Arguments& arguments, double now) {
  if (!takesOnlyPropertyListFlag(arguments)) return fail("Usage: tmutil status [-X]");
  PlistNode root(plist_new_dict());
  plist_dict_set_item(root.get(), "ClientID", plist_new_string("com.apple.backupd"));
  if (!state.backup) {
    plist_dict_set_item(root.get(), "Percent", plist_new_string("-1"));
    plist_dict_set_item(root.get(), "Running", plist_new_uint(0));
  } else {
    const Backup& backup = *state.backup;
    // The clamp keeps the fraction between 0 and 1 even if the clock was set back before the start
    // or has just passed the end. For a 200-second backup begun 50 seconds ago, elapsed is 50, the
    // fraction 0.25 and the time remaining 150; with a total of 8000 bytes, 2000 are reported as
    // copied.
    const double elapsed = std::clamp(now - backup.startedAt, 0.0, backup.seconds);
    // A backup of zero length counts as complete, which also avoids dividing by zero.
    const double fraction = backup.seconds > 0 ? elapsed / backup.seconds : 1.0;
    const auto total = static_cast<std::uint64_t>(state.snapshotBytes);
    plist_t progress = plist_new_dict();
    plist_dict_set_item(progress, "Percent", plist_new_string(decimalText(fraction).c_str()));
    plist_dict_set_item(progress, "TimeRemaining",
                        plist_new_uint(static_cast<std::uint64_t>(backup.seconds - elapsed)));
    plist_dict_set_item(progress, "bytes",
                        plist_new_uint(static_cast<std::uint64_t>(fraction * static_cast<double>(total))));
    plist_dict_set_item(progress, "totalBytes", plist_new_uint(total));
    plist_dict_set_item(root.get(), "BackupPhase", plist_new_string("Copying"));
    plist_dict_set_item(root.get(), "DateOfStateChange", dateNode(backup.startedAt));
    plist_dict_set_item(root.get(), "DestinationID", plist_new_string(backup.destinationId.c_str()));
    if (const Destination* d = findDestination(state, backup.destinationId); d && d->mountPoint) {
      plist_dict_set_item(root.get(), "DestinationMountPoint", plist_new_string(d->mountPoint->c_str()));
    }
    plist_dict_set_item(root.get(), "Percent", plist_new_string(decimalText(fraction).c_str()));
    // The dictionary now belongs to the root and is released with it, so it must not be freed
    // separately.
    plist_dict_set_item(root.get(), "Progress", progress);
    plist_dict_set_item(root.get(), "Running", plist_new_uint(1));
    plist_dict_set_item(root.get(), "Stopping", plist_new_uint(0));
  }
  std::cout << toXml(root.get());
  return 0;
}

int destinationInfo(const SimState& state, const Arguments& arguments) {
  if (!takesOnlyPropertyListFlag(arguments)) return fail("Usage: tmutil destinationinfo [-X]");
  PlistNode root(plist_new_dict());
  plist_t list = plist_new_array();
  for (const auto& d : state.destinations) {
    plist_t entry = plist_new_dict();
    plist_dict_set_item(entry, "ID", plist_new_string(d.id.c_str()));
    plist_dict_set_item(entry, "Kind", plist_new_string(d.kind.c_str()));
    // Comparing addresses marks just the first configured destination. This works because the loop
    // variable is a reference; a copy would never match.
    plist_dict_set_item(entry, "LastDestination", plist_new_uint(&d == &state.destinations.front()));
    if (d.mountPoint) plist_dict_set_item(entry, "MountPoint", plist_new_string(d.mountPoint->c_str()));
    plist_dict_set_item(entry, "Name", plist_new_string(d.name.c_str()));
    plist_array_append_item(list, entry);
  }
  // Attached even when no destination is configured, so readers find an empty array and not a
  // missing key.
  plist_dict_set_item(root.get(), "Destinations", list);
  std::cout << toXml(root.get());
  return 0;
}

int startBackup(const std::filesystem::path& folder, SimState& state, const Arguments& arguments, double now) {
  bool blocks = false;
  std::optional<std::string> wanted;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--auto" || a == "--rotation") continue;
    if (a == "--block") {
      blocks = true;
    } else if (a == "--destination" && i + 1 < arguments.size()) {
      wanted = arguments[++i];
    } else {
      return fail("Usage: tmutil startbackup [--auto] [--block] [--rotation] [--destination id]");
    }
  }
  if (state.destinations.empty()) return fail("No destinations configured.");
  // A request while a backup runs is accepted and changes nothing.
  if (!state.backup) {
    const Destination* target = nullptr;
    if (wanted) {
      target = findDestination(state, *wanted);
      if (!target) return fail("No destination with ID " + *wanted + ".");
    } else {
      // Without an id, the first reachable destination in list order is chosen. A destination
      // named by id gets no such fallback: if it is unreachable, the command fails.
      const auto reachable = std::find_if(state.destinations.begin(), state.destinations.end(),
                                          [](const Destination& d) { return d.isReachable(); });
      if (reachable != state.destinations.end()) target = &*reachable;
    }
    if (!target || !target->isReachable()) return fail("The backup disk is not available.");
    state.backup = Backup{now, state.backupSeconds, target->id};
    // Saved before any waiting, so that other commands run meanwhile can see the backup in
    // progress.
    if (auto saved = saveState(folder, state); !saved) return fail(saved.error());
  }
  if (blocks) {
    // A backup exists here on both paths, either just started or already running, so blocking also
    // waits for one that an earlier command began. The wait is only the part still left.
    const double waitSeconds = std::max(0.0, state.backup->endsAt() - now);
    std::this_thread::sleep_for(std::chrono::duration<double>(waitSeconds));
    // The clock is read again because the time passed in dates from before the sleep, when the
    // backup had not yet ended, and settling would do nothing.
    if (auto settled = settle(folder, state, currentTime()); !settled) return fail(settled.error());
  }
  return 0;
}

int stopBackup(const std::filesystem::path& folder, SimState& state, const Arguments& arguments) {
  if (!arguments.empty()) return fail("Usage: tmutil stopbackup");
  if (!state.backup) return 0;
  // Dropping the backup leaves neither a recorded date nor a snapshot, since settling no longer
  // finds it. One whose time was already up was settled while the state was loaded, so it is kept.
  state.backup.reset();
  if (auto saved = saveState(folder, state); !saved) return fail(saved.error());
  return 0;
}

// Only the startup volume has local snapshots in the simulation.
bool isStartupVolume(const std::string& path) { return path == "/"; }

int listSnapshotDates(const SimState& state, const Arguments& arguments) {
  if (arguments.size() > 1) return fail("Usage: tmutil listlocalsnapshotdates [mount_point]");
  const std::string volume = arguments.empty() ? "/" : arguments[0];
  if (!isStartupVolume(volume)) return fail(volume + " is not a mounted volume with snapshots.");
  std::cout << "Snapshot dates for disk " << volume << ":\n";
  for (const auto& s : state.snapshots) std::cout << s.stamp << '\n';
  return 0;
}

int deleteSnapshots(const std::filesystem::path& folder, SimState& state, const Arguments& arguments) {
  if (arguments.size() != 1) return fail("Usage: tmutil deletelocalsnapshots <mount_point | snapshot_date>");
  const std::string& target = arguments[0];
  std::vector<Snapshot> kept;
  std::vector<std::string> deleted;
  if (isStartupVolume(target)) {
    // The kept list stays empty, so every snapshot goes. With none to delete this still succeeds
    // and prints nothing, unlike an unmatched stamp.
    for (const auto& s : state.snapshots) deleted.push_back(s.stamp);
  } else if (isStamp(target)) {
    for (const auto& s : state.snapshots) {
      if (s.stamp == target) {
        deleted.push_back(s.stamp);
      } else {
        kept.push_back(s);
      }
    }
    if (deleted.empty()) return fail("Failed to delete local snapshot '" + target + "': no such snapshot");
  } else {
    return fail("Invalid snapshot date or mount point: " + target);
  }
  state.snapshots = kept;
  if (auto saved = saveState(folder, state); !saved) return fail(saved.error());
  // Reported only after the save has succeeded, so a deletion that failed to reach the folder is
  // not announced.
  for (const auto& stamp : deleted) std::cout << "Deleted local snapshot '" << stamp << "'\n";
  return 0;
}

int thinSnapshots(const std::filesystem::path& folder, SimState& state, const Arguments& arguments) {
  if (arguments.empty() || arguments.size() > 3) {
    return fail("Usage: tmutil thinlocalsnapshots <mount_point> [purge_amount] [urgency]");
  }
  if (!isStartupVolume(arguments[0])) return fail(arguments[0] + " is not a mounted volume with snapshots.");
  std::optional<std::int64_t> wanted;
  if (arguments.size() >= 2) {
    wanted = integerOf(arguments[1]);
    if (!wanted || *wanted < 0) return fail("Invalid purge amount: " + arguments[1]);
  }
  // Urgency is checked for the range 1 to 4 but has no effect on how many snapshots go.
  if (arguments.size() == 3) {
    const auto urgency = integerOf(arguments[2]);
    if (!urgency || *urgency < 1 || *urgency > 4) return fail("Invalid urgency: " + arguments[2]);
  }
  // Oldest first, until the amount is freed; without an amount, all of them.
  std::int64_t freed = 0;
  std::size_t thinned = 0;
  // Whole snapshots are removed, so more than the amount may be freed: with three of 40 bytes and
  // a request for 50, the count stops at two, with 80 freed. An amount of 0 removes none.
  while (thinned < state.snapshots.size() && (!wanted || freed < *wanted)) {
    freed += state.snapshots[thinned].bytes;
    ++thinned;
  }
  std::cout << "Thinned local snapshots:\n";
  // Printed before the erase, which removes these very entries from the list.
  for (std::size_t i = 0; i < thinned; ++i) std::cout << state.snapshots[i].stamp << '\n';
  state.snapshots.erase(state.snapshots.begin(), state.snapshots.begin() + static_cast<std::ptrdiff_t>(thinned));
  if (auto saved = saveState(folder, state); !saved) return fail(saved.error());
  return 0;
}

}  // namespace

double currentTime() {
  // Wall-clock time is needed because start times are saved and compared by later runs of the
  // program. Fractions of a second are kept.
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::expected<SimState, std::string> loadCurrentState(const std::filesystem::path& folder) {
  auto state = loadState(folder);
  if (!state) return state;
  if (auto settled = settle(folder, *state, currentTime()); !settled) {
    return std::unexpected(settled.error());
  }
  return state;
}

int runTmutil(const std::filesystem::path& folder, const Arguments& arguments) {
  if (arguments.empty()) return fail("Usage: tmutil <verb> <options>");
  // Loading comes before the verb is looked at, so even an unknown verb can record a finished
  // backup.
  auto state = loadCurrentState(folder);
  if (!state) return fail(state.error());
  const double now = currentTime();

  const std::string& verb = arguments[0];
  const Arguments rest(arguments.begin() + 1, arguments.end());
  if (verb == "status") return status(*state, rest, now);
  if (verb == "destinationinfo") return destinationInfo(*state, rest);
  if (verb == "startbackup") return startBackup(folder, *state, rest, now);
  if (verb == "stopbackup") return stopBackup(folder, *state, rest);
  if (verb == "listlocalsnapshotdates") return listSnapshotDates(*state, rest);
  if (verb == "deletelocalsnapshots") return deleteSnapshots(folder, *state, rest);
  if (verb == "thinlocalsnapshots") return thinSnapshots(folder, *state, rest);
  return fail("Unknown verb: " + verb);
}

}  // namespace tmsim
