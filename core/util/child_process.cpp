#include "util/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "util/file_descriptor.h"

extern char** environ;

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;

std::string systemMessage(int code) { return std::strerror(code); }

struct Pipe {
  FileDescriptor readEnd;
  FileDescriptor writeEnd;
};

Expected<Pipe> openPipe() {
  std::array<int, 2> ends{};
#ifdef __linux__
  const int result = ::pipe2(ends.data(), O_CLOEXEC);
#else
  const int result = ::pipe(ends.data());
#endif
  if (result != 0) return failure("Couldn't create a pipe: " + systemMessage(errno));
  Pipe pipe{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
#ifndef __linux__
  ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
#endif
  return pipe;
}

// posix_spawn's file actions and attributes own memory of their own.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;

  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

int decodeWaitStatus(int raw) {
  if (WIFSIGNALED(raw)) return WTERMSIG(raw);
  return WEXITSTATUS(raw);
}

// A launched child that has not been reaped yet. Until it is reaped its
// process id cannot be reused, so signalling it is always safe, even after
// it has exited.
class RunningChild {
 public:
  explicit RunningChild(pid_t pid) : pid_(pid) {}
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;
  ~RunningChild() {
    if (!status_) {
      ::kill(pid_, SIGKILL);
      waitForExit();
    }
  }

  void signal(int number) const {
    if (!status_) ::kill(pid_, number);
  }

  bool hasExited() {
    if (status_) return true;
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) == pid_) status_ = decodeWaitStatus(raw);
    return status_.has_value();
  }

  int waitForExit() {
    while (!status_) {
      int raw = 0;
      const pid_t result = ::waitpid(pid_, &raw, 0);
      if (result == pid_) {
        status_ = decodeWaitStatus(raw);
      } else if (result < 0 && errno != EINTR) {
        status_ = -1;  // not our child any more (SIGCHLD ignored by the host)
      }
    }
    return *status_;
  }

 private:
  pid_t pid_;
  std::optional<int> status_;
};

// Appends what is available on `fd` to `into`; closes it at end of stream.
void drain(FileDescriptor& fd, std::string& into) {
  std::array<char, 65536> buffer;
  const ssize_t count = ::read(fd.get(), buffer.data(), buffer.size());
  if (count > 0) {
    into.append(buffer.data(), static_cast<std::size_t>(count));
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    fd.close();
  }
}

// A descriptor that turns readable once the child has exited, so that its
// end can be awaited in a poll instead of being looked for at intervals.
// Empty where the system has none (other platforms, kernels before 5.3).
FileDescriptor exitNotice([[maybe_unused]] pid_t pid) {
#ifdef SYS_pidfd_open
  return FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
  return FileDescriptor();
#endif
}

int millisecondsUntil(Clock::time_point deadline, Clock::time_point now) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60'000));
}

}  // namespace

Expected<ChildOutcome> runChild(const std::string& path, const std::vector<std::string>& arguments,
                                ChildTimeLimit limit) {
  auto output = openPipe();
  if (!output) return std::unexpected(output.error());
  auto errors = openPipe();
  if (!errors) return std::unexpected(errors.error());

  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(&setup.actions, output->writeEnd.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, errors->writeEnd.get(), STDERR_FILENO);
  // The child starts with no blocked signals and the default handling of the
  // two it may be sent, whatever the host process has set up for itself.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int launched = ::posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
  if (launched != 0) return failure("Couldn't launch " + path + ": " + systemMessage(launched));
  const auto start = Clock::now();
  RunningChild child(pid);
  const FileDescriptor exited = exitNotice(pid);
  output->writeEnd.close();
  errors->writeEnd.close();

  // Both pipes are drained side by side: reading one to its end first would
  // deadlock once the child fills the other (64 KiB on Linux) and blocks.
  // The deadline bounds the whole call, not just the child: a child that
  // ignores SIGTERM is killed after the grace period, and a grandchild that
  // inherited the pipes and keeps them open cannot hold the call either,
  // because reading stops at the latest when the grace period ends.
  //
  // Example with 120 s and 5 s: a child that exits after 2 s closes both
  // pipes and the call returns at once; one that sleeps past 120 s gets
  // SIGTERM and, if it stays, SIGKILL at 125 s.
  ChildOutcome outcome;
  const auto terminateAt = start + limit.terminateAfter;
  const auto killAt = terminateAt + limit.killAfter;
  bool terminationSent = false;
  int lookInterval = 1;  // ms; grows to 50 where there is no exit notice
  while (true) {
    const bool reading = output->readEnd.isOpen() || errors->readEnd.isOpen();
    if (!reading && child.hasExited()) break;
    const auto now = Clock::now();
    if (!terminationSent && now >= terminateAt) {
      if (child.hasExited()) break;  // only a grandchild holds the pipes
      child.signal(SIGTERM);
      terminationSent = true;
    }
    if (terminationSent) {
      if (child.hasExited()) break;
      if (now >= killAt) {
        child.signal(SIGKILL);
        break;
      }
    }
    // Once the pipes are closed, or the termination request is out, the
    // child's end no longer shows as the end of its output: the exit notice
    // is watched instead (only then, since it stays readable), and the
    // child is looked at every 50 ms at most. Without a notice the looks
    // start 1 ms apart, as a child that has closed its output is usually
    // just exiting.
    int timeout = millisecondsUntil(terminationSent ? killAt : terminateAt, now);
    const bool watchingExit = terminationSent || !reading;
    if (watchingExit) {
      timeout = std::min(timeout, exited.isOpen() ? 50 : lookInterval);
      lookInterval = std::min(lookInterval * 2, 50);
    }

    std::array<pollfd, 3> watched{};
    std::array<FileDescriptor*, 3> ends{};
    std::array<std::string*, 3> sinks{};
    nfds_t count = 0;
    if (watchingExit && exited.isOpen()) watched[count++] = pollfd{exited.get(), POLLIN, 0};
    for (auto [fd, sink] : {std::pair{&output->readEnd, &outcome.standardOutput},
                            std::pair{&errors->readEnd, &outcome.standardError}}) {
      if (!fd->isOpen()) continue;
      watched[count] = pollfd{fd->get(), POLLIN, 0};
      ends[count] = fd;
      sinks[count] = sink;
      ++count;
    }
    const int ready = ::poll(watched.data(), count, timeout);
    if (ready < 0 && errno != EINTR) {
      child.signal(SIGKILL);
      break;
    }
    for (nfds_t i = 0; ready > 0 && i < count; ++i) {
      if (ends[i] != nullptr && watched[i].revents != 0) drain(*ends[i], *sinks[i]);
    }
  }
  // What the child wrote just before it ended may still sit in the pipes.
  for (auto [fd, sink] : {std::pair{&output->readEnd, &outcome.standardOutput},
                          std::pair{&errors->readEnd, &outcome.standardError}}) {
    pollfd watched{fd->get(), POLLIN, 0};
    while (fd->isOpen() && Clock::now() < killAt && ::poll(&watched, 1, 0) > 0) drain(*fd, *sink);
  }
  outcome.status = child.waitForExit();
  return outcome;
}

}  // namespace quillon
