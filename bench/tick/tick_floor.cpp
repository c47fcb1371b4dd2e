// The floor of a tick: what any program doing the agent's job has to do,
// and nothing more. It starts the same tool the same number of times with
// the same arguments (collecting both output streams, as the agent does),
// reads the same files, appends the same log lines and saves the same state
// the same way (temporary file, fsync, rename, fsync of the folder). It
// parses nothing and decides nothing: the arguments, lines and state are
// those of the benchmark's scenario, named by the first argument.
//
// "due": the tick deletes a snapshot and starts a backup. It asks only the
// probe whose answer that decision needs (the power source, for a schedule
// that requires power); the idle time (the schedule does not wait for idle)
// and the startup disk (the policy keeps no free space) cannot change its
// outcome.
//
// "not-due" with an instant (Unix seconds): the tick finds the backup not
// yet due and reports when it is, so it asks no probe at all, and renders
// that instant for people with the C library in the locale that the
// environment names.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "util/close_on_exec_pipe.h"

extern char** environ;

namespace {

std::string readAll(const std::string& path) {
  std::string content;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return content;
  char buffer[65536];
  for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;) content.append(buffer, count);
  ::close(fd);
  return content;
}

void writeAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (count <= 0) return;
    done += static_cast<std::size_t>(count);
  }
}

// Starts `argv`, collects both streams until they close, and reaps it.
int run(const char* const* argv) {
  int out[2];
  int err[2];
  if (!quillon::openCloseOnExecPipe(out) || !quillon::openCloseOnExecPipe(err)) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  pid_t pid = 0;
  const int launched = ::posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  std::string collected;
  pollfd watched[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  while (launched == 0 && (watched[0].fd >= 0 || watched[1].fd >= 0)) {
    if (::poll(watched, 2, -1) < 0) break;
    for (pollfd& w : watched) {
      if (w.fd < 0 || w.revents == 0) continue;
      char buffer[65536];
      const ssize_t count = ::read(w.fd, buffer, sizeof buffer);
      if (count > 0) {
        collected.append(buffer, count);
      } else {
        ::close(w.fd);
        w.fd = -1;
      }
    }
  }
  for (const pollfd& w : watched) {
    if (w.fd >= 0) ::close(w.fd);
  }
  int status = 0;
  if (launched == 0) ::waitpid(pid, &status, 0);
  return status;
}

void readPowerSupplies(const std::string& folder) {
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return;
  while (const dirent* entry = ::readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    const std::string supply = folder + "/" + entry->d_name;
    for (const char* attribute : {"/type", "/online", "/scope"}) (void)readAll(supply + attribute);
  }
  ::closedir(directory);
}

std::string stamp(time_t at) {
  char text[32];
  tm parts{};
  ::gmtime_r(&at, &parts);
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

std::string uuid() {
  unsigned char bytes[16];
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    (void)::read(fd, bytes, sizeof bytes);
    ::close(fd);
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

void appendLog(const std::string& store, const char* kind, const char* message) {
  const std::string line = "{\"date\":\"" + stamp(::time(nullptr)) + "\",\"id\":\"" + uuid() + "\",\"kind\":\"" +
                           kind + "\",\"message\":\"" + message + "\"}\n";
  ::mkdir(store.c_str(), 0777);
  const int fd = ::open((store + "/activity.jsonl").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  writeAll(fd, line);
  ::close(fd);
}

// The state as the store writes it, with the given fields all set to `at`.
std::string stateText(std::initializer_list<const char*> fields, time_t at) {
  const std::string stamped = stamp(at);
  std::string text;
  for (const char* field : fields) {
    text += std::string(text.empty() ? "{" : ",") + "\n  \"" + field + "\" : \"" + stamped + "\"";
  }
  return text + "\n}";
}

void saveState(const std::string& store, const std::string& state) {
  ::mkdir(store.c_str(), 0777);
  const std::string temporary = store + "/.state.json.floor.tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return;
  writeAll(fd, state);
  ::fsync(fd);
  ::close(fd);
  if (::rename(temporary.c_str(), (store + "/state.json").c_str()) != 0) ::unlink(temporary.c_str());
  const int folder = ::open(store.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

// An instant for people, as a C program renders it: in the locale that the
// environment names for dates (the C locale when the system has no such
// locale), the locale's date and the time of day, in the system's zone.
std::string localDateTime(time_t at) {
  ::setlocale(LC_TIME, "");
  tm parts{};
  ::localtime_r(&at, &parts);
  char text[128];
  const std::size_t length = strftime(text, sizeof text, "%x %H:%M", &parts);
  return std::string(text, length);
}

std::string storeFolder() {
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : ".") + "/.local/share/Quillon";
}

// What every tick does first: the settings, the state and Time Machine's
// status.
void beginTick(const std::string& store) {
  (void)readAll(store + "/settings.json");
  (void)readAll(store + "/state.json");
  const char* const status[] = {"fake/tmutil", "status", "-X", nullptr};
  run(status);
}

int dueTick() {
  const time_t now = ::time(nullptr);
  const std::string store = storeFolder();
  beginTick(store);

  const char* const listing[] = {"fake/tmutil", "listlocalsnapshotdates", "/", nullptr};
  run(listing);
  const char* const removal[] = {"fake/tmutil", "deletelocalsnapshots", "2026-12-14-090000", nullptr};
  run(removal);
  appendLog(store, "cleanup", "Deleted 1 local snapshot");

  const char* const destinations[] = {"fake/tmutil", "destinationinfo", "-X", nullptr};
  run(destinations);
  readPowerSupplies("fake/power_supply");
  (void)readAll("fake/com.apple.TimeMachine.plist");

  const char* const start[] = {"fake/tmutil", "startbackup", "--auto", nullptr};
  run(start);
  appendLog(store, "backup", "Started a scheduled backup");
  saveState(store, stateText({"lastAttempt", "lastCheck", "lastCleanup"}, now));

  writeAll(STDOUT_FILENO, "Deleted 1 local snapshot\nStarted a backup\n");
  return 0;
}

// The destinations are asked although a backup that is not due needs none:
// the agent reads the status, the destinations and the preferences in every
// tick, whatever it then decides.
int notDueTick(time_t next) {
  const time_t now = ::time(nullptr);
  const std::string store = storeFolder();
  beginTick(store);

  const char* const destinations[] = {"fake/tmutil", "destinationinfo", "-X", nullptr};
  run(destinations);
  (void)readAll("fake/com.apple.TimeMachine.plist");

  const std::string report = "Next backup " + localDateTime(next) + "\n";
  saveState(store, stateText({"lastCheck"}, now));
  writeAll(STDOUT_FILENO, report);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view scenario = argc > 1 ? argv[1] : "";
  if (scenario == "due") return dueTick();
  if (scenario == "not-due" && argc > 2) return notDueTick(static_cast<time_t>(std::strtoll(argv[2], nullptr, 10)));
  return 64;
}
