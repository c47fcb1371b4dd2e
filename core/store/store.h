#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "store/activity_entry.h"
#include "store/agent_state.h"
#include "store/backup_pause.h"
#include "store/quillon_settings.h"
#include "util/file_lock.h"

namespace quillon {

// The three files that the agent and the companion application share, in one
// folder: "settings.json", "state.json" and "activity.jsonl". Nothing is
// cached: every operation opens, reads or writes, and closes. No operation
// reports a failure: loads fall back to the defaults, failed writes are
// dropped, and unreadable log lines are skipped. Several processes may use
// one folder at once: records are replaced atomically and log lines appended
// whole; what reads a record and writes it back takes one of the two locks
// below for the whole of it.
class Store {
 public:
  // Binds to `directory`; nothing happens on disk. An empty location binds
  // to nothing: loads give the defaults and writes are dropped (never the
  // working directory).
  explicit Store(std::filesystem::path directory) : directory_(std::move(directory)) {}

  // The store in "Quillon" of the user's data folder, worked out once.
  static const Store& shared();

  const std::filesystem::path& directory() const { return directory_; }

  // The names of the three files in the folder.
  static constexpr std::string_view settingsFileName = "settings.json";
  static constexpr std::string_view stateFileName = "state.json";
  static constexpr std::string_view activityFileName = "activity.jsonl";
  // The lock files (see FileLock): created when first needed, never deleted.
  static constexpr std::string_view tickLockFileName = "tick.lock";
  static constexpr std::string_view editLockFileName = "edit.lock";

  // The most that is read of a record file, and of one log line: far above
  // anything Quillon or the companion application writes (a few hundred
  // bytes; a log line's message is cut at a few KB). A larger file reads as
  // unreadable, a longer log line is passed over, so that a file that
  // someone else left in the folder cannot exhaust memory.
  static constexpr std::size_t readLimit = 1024 * 1024;
  // The pause of scheduled backups, when there is one.
  static constexpr std::string_view pauseFileName = "pause.json";

  // The file's record, or the default when it is missing or invalid; the
  // file is never touched. Only a regular file of at most readLimit bytes
  // is read (a link to one is followed); anything else in its place (a FIFO,
  // a device, a folder) is unreadable and gives the default at once.
  QuillonSettings loadSettings() const;
  AgentState loadState() const;

  // Replaces the file atomically, creating the folder when needed. The
  // state's save says whether it was made: a start of a backup is recorded
  // before it is made, and not made when it cannot be recorded.
  void save(const QuillonSettings& settings) const;
  Expected<void> save(const AgentState& state) const;

  // The pause in "pause.json"; absent when there is none or it does not read,
  // so a damaged file pauses nothing.
  std::optional<BackupPause> loadPause() const;
  void save(const BackupPause& pause) const;
  // Deletes "pause.json"; true when it is gone afterwards.
  bool clearPause() const;

  // What keeps the store from working, each saying what and why: a file of
  // the folder that exists but cannot be read, or a folder in which no file
  // can be written (tried with a file of its own holding a block of bytes,
  // so that a full disk shows, removed at once). A folder not made yet is
  // not made here, nor is anything written elsewhere: its nearest existing
  // parent is only asked whether it may be written. Empty when all is well.
  // settings.json is left to the settings' own reading.
  std::vector<Error> problems() const;

  // Appends an entry dated by the system clock now, to a regular file only:
  // a FIFO or a device in the log's place drops the entry at once.
  void log(ActivityEntry::Kind kind, std::string_view message) const;

  // At most `limit` entries, newest first. Reads the log backwards from its
  // end, so the cost grows with `limit`, not with the log. Blank lines do not
  // count; a line that does not read as an entry counts toward `limit` and is
  // skipped, so fewer than `limit` entries can come back. A line longer than
  // readLimit is passed over and does not count; a log that is not a
  // regular file reads as empty.
  std::vector<ActivityEntry> activity(std::size_t limit) const;

  // Deletes the log; the folder and the other files stay.
  void clearActivity() const;

  // The turn of a tick: held from loading the state to saving it, the tool's
  // calls included, so that two ticks never act at once and each loads what
  // the one before saved. Creates the folder when needed. Absent when
  // another holder still has it after `patience`; an error when the folder
  // cannot hold a lock file (read-only, unbound).
  Expected<std::optional<FileLock>> lockTicks(std::chrono::milliseconds patience) const;

  // The turn of an edit that reads a file of the store and writes it back
  // (load, change, save the settings), so that no change overwrites another
  // made meanwhile. Separate from a tick's turn, which is held across the
  // tool's calls: an edit never waits for those. As lockTicks otherwise.
  Expected<std::optional<FileLock>> lockEdits(std::chrono::milliseconds patience) const;

 private:
  // The named file of the folder; absent for an unbound store.
  std::optional<std::filesystem::path> file(std::string_view name) const;
  Expected<void> save(const Expected<Json>& value, std::string_view to) const;
  // The file's record; absent when it is missing or invalid.
  template <typename Record>
  std::optional<Record> load(std::string_view from) const;
  Expected<std::optional<FileLock>> lock(std::string_view name, std::chrono::milliseconds patience) const;

  std::filesystem::path directory_;
};

}  // namespace quillon
