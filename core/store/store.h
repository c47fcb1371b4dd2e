#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "store/activity_entry.h"
#include "store/agent_state.h"
#include "store/backup_pause.h"
#include "store/managed_settings.h"
#include "store/quillon_settings.h"
#include "store/settings_edit.h"
#include "util/file_lock.h"
#include "util/instant.h"

namespace quillon {

class Renderings;

// The files that the agent and the companion application share, in one
// folder: "settings.json", "state.json", "pause.json" and "activity.jsonl",
// with the lock files that give turns. Nothing is
// cached: every operation opens, reads or writes, and closes. Loads fall
// back to the defaults and skip unreadable log lines. Several processes may
// use one folder at once: records are replaced atomically and log lines
// appended whole.
//
// Every change that a person or a program makes (the agent, `quillon`, a
// companion application) is one of the changes below, which say whether it
// was saved. The tick's own records, the state and its log lines, are saved
// without a word (save(AgentState), log): losing one costs a repeated check
// at most, and a tick must never stop for it.
class Store {
 public:
  // How long a change waits for the edit turn by default: a change holds it
  // only for reading and writing a small file, so a wait this long means a
  // holder that hangs.
  static constexpr std::chrono::milliseconds defaultEditPatience{10'000};

  // Where the organization's settings come from, read at every use.
  using ManagedSource = std::function<ManagedReading()>;

  // Binds to `directory`; nothing happens on disk. An empty location binds
  // to nothing: loads give the defaults, the tick's writes are dropped and
  // changes fail (never the working directory). A change waits up to
  // `editPatience` for the edit turn. The organization's settings come from
  // `managed`: the system's (systemManagedSettings) unless a test gives its
  // own.
  explicit Store(std::filesystem::path directory, std::chrono::milliseconds editPatience = defaultEditPatience,
                 ManagedSource managed = systemManagedSettings)
      : directory_(std::move(directory)), editPatience_(editPatience), managed_(std::move(managed)) {}

  // The store in "Quillon" of the user's data folder, worked out once.
  static const Store& shared();

  const std::filesystem::path& directory() const { return directory_; }

  // The names of the files in the folder.
  static constexpr std::string_view settingsFileName = "settings.json";
  static constexpr std::string_view stateFileName = "state.json";
  static constexpr std::string_view activityFileName = "activity.jsonl";
  // The pause of scheduled backups, when there is one.
  static constexpr std::string_view pauseFileName = "pause.json";
  // The lock files (see FileLock): created when first needed, never deleted.
  static constexpr std::string_view tickLockFileName = "tick.lock";
  static constexpr std::string_view editLockFileName = "edit.lock";

  // The most that is read of a record file, and of one log line: far above
  // anything Quillon or the companion application writes (a few hundred
  // bytes; a log line's message is cut at a few KB). A larger file reads as
  // unreadable, a longer log line is passed over, so that a file that
  // someone else left in the folder cannot exhaust memory.
  static constexpr std::size_t readLimit = 1024 * 1024;

  // The file's record, or the default when it is missing or invalid; the
  // file is never touched. Only a regular file of at most readLimit bytes
  // is read (a link to one is followed); anything else in its place (a FIFO,
  // a device, a folder) is unreadable and gives the default at once.
  // The settings in force: the person's own with the organization's forced
  // values in their place.
  QuillonSettings loadSettings() const;
  // The person's own, as settings.json holds them.
  QuillonSettings loadOwnSettings() const;
  AgentState loadState() const;

  // The organization's settings, read now.
  ManagedReading managedSettings() const { return managed_(); }

  // Replaces the tick's state atomically, creating the folder when needed,
  // and says whether it was made: a start of a backup is recorded before it
  // is made, and not made when it cannot be recorded.
  Expected<void> save(const AgentState& state) const;

  // The pause in "pause.json"; absent when there is none or it does not read,
  // so a damaged file pauses nothing.
  std::optional<BackupPause> loadPause() const;

  // The changes. Each one takes the edit turn (lockEdits, waiting up to the
  // store's edit patience) for the whole of its reading, changing and
  // writing, and reads the file again within it, so that a change saved by
  // someone else a moment before is kept. A record is replaced atomically
  // (writeFileAtomically: a link of another user is not followed) and read
  // back, compared as the file's form holds it (whole seconds for dates).
  // The error says what was not done and why: no folder, the turn still
  // taken by another change, a lock file that cannot be used, a file that
  // cannot be read, a folder that cannot be written, a link that is not
  // followed, a full disk. A change that fails leaves the files as they were.

  // Applies `changes` (applyChanges, given `startupCapacity`) to the settings
  // in the file now, the defaults when there is none, and saves them; the
  // settings in force afterwards (the organization's values at the keys it
  // manages). Refused when settings.json exists and cannot be read, so
  // a person's settings are never replaced by defaults, and when a change
  // names a key the organization manages (managedRefusal).
  Expected<QuillonSettings> changeSettings(const std::vector<SettingChange>& changes,
                                           std::optional<std::int64_t> startupCapacity = std::nullopt) const;
  // Replaces the settings with `settings` whole. At a key the organization
  // manages, the file keeps the person's own value: `settings` may hold
  // either that or the forced one (as loadSettings gave it), and anything
  // else is refused (managedRefusal).
  Expected<void> saveSettings(const QuillonSettings& settings) const;
  // Pauses scheduled backups from `now` until `until` (absent: until
  // resumed), replacing any pause, and logs "Paused backups until " and the
  // end (rendered with `renderings`) or "resumed". The pause as saved.
  Expected<BackupPause> pause(Instant now, std::optional<Instant> until, const Renderings& renderings) const;
  // Ends the pause: true when one held at `now`, which is removed and
  // "Resumed backups" logged; false when none did (a pause over already is
  // removed without a word).
  Expected<bool> resume(Instant now) const;
  // The tick's end of a pause that it read and found over: removes
  // "pause.json" and logs pauseEndedMessage only when the file still holds
  // `expired`, so that a pause saved since is kept. True when removed.
  Expected<bool> endPause(const BackupPause& expired) const;
  // Deletes the log; the folder and the other files stay.
  Expected<void> clearActivity() const;
  // Appends an entry dated by the system clock now.
  Expected<void> append(ActivityEntry::Kind kind, std::string_view message) const;

  // The log's message when a pause ends by itself.
  static constexpr std::string_view pauseEndedMessage = "Resumed backups: the pause ended";

  // What keeps the store from working, each saying what and why: a file of
  // the folder that exists but cannot be read, or a folder in which no file
  // can be written (tried with a file of its own holding a block of bytes,
  // so that a full disk shows, removed at once). A folder not made yet is
  // not made here, nor is anything written elsewhere: its nearest existing
  // parent is only asked whether it may be written. Empty when all is well.
  // settings.json is left to the settings' own reading.
  std::vector<Error> problems() const;

  // The tick's own entries: appends one dated by the system clock now, to a
  // regular file only, without a turn (lines are appended whole); a FIFO or a
  // device in the log's place drops the entry at once, as does any failure.
  void log(ActivityEntry::Kind kind, std::string_view message) const;

  // At most `limit` entries, newest first. Reads the log backwards from its
  // end, so the cost grows with `limit`, not with the log. Blank lines do not
  // count; a line that does not read as an entry counts toward `limit` and is
  // skipped, so fewer than `limit` entries can come back. A line longer than
  // readLimit is passed over and does not count; a log that is not a
  // regular file reads as empty.
  std::vector<ActivityEntry> activity(std::size_t limit) const;

  // Hands the log's lines to `take`, newest first, each as its entry or,
  // for a line that does not read as one, as nothing; blank lines and lines
  // longer than readLimit are passed over, as by activity(). Reads the log
  // backwards and stops as soon as `take` returns false, so the cost is that
  // of the lines taken.
  void visitActivity(const std::function<bool(const std::optional<ActivityEntry>&)>& take) const;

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
  // Runs `change` in the edit turn; fails without running it when the turn
  // cannot be taken.
  template <typename Change>
  auto inEditTurn(Change&& change) const -> decltype(change());
  // Writes `record` to the named file and reads it back; the record as the
  // file holds it.
  template <typename Record>
  Expected<Record> write(const Record& record, std::string_view to) const;
  // The pause file's record; absent when there is none or it does not read,
  // an error when it exists and cannot be read.
  Expected<std::optional<BackupPause>> readPause() const;
  Expected<void> removePause() const;
  Expected<void> appendEntry(ActivityEntry::Kind kind, std::string_view message) const;

  std::filesystem::path directory_;
  std::chrono::milliseconds editPatience_;
  ManagedSource managed_;
};

}  // namespace quillon
