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
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <optional>
#include <tuple>

#include "util/close_on_exec_pipe.h"
#include "util/file_descriptor.h"

extern char** environ;

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
  FileDescriptor readEnd;
  FileDescriptor writeEnd;
};

Expected<Pipe> openPipe() {
  std::array<int, 2> ends{};
  if (!openCloseOnExecPipe(ends.data())) return failure("Couldn't create a pipe: " + systemErrorText(errno));
  return Pipe{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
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

struct Ending {
  int status = 0;
  bool signaled = false;
};

Ending decodeWaitStatus(int raw) {
  if (WIFSIGNALED(raw)) return {WTERMSIG(raw), true};
  return {WEXITSTATUS(raw), false};
}

// A launched child until it is reaped. Its process id cannot be reused
// before that, so signalling it is safe even after it has exited, with one
// exception: a process that ignores SIGCHLD has its children reaped by the
// kernel, and waitpid then fails with ECHILD. Such a child counts as gone,
// with its status lost, and is never signalled again; where the system
// offers a process descriptor, signals go through it, so they cannot reach
// another process that took over the id in between.
class RunningChild {
 public:
  explicit RunningChild(pid_t pid) : pid_(pid), handle_(processHandle(pid)) {}
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;
  ~RunningChild() {
    if (!ended_) {
      signal(SIGKILL);
      waitForExit();
    }
  }

  // Readable once the child has exited; closed where the system has none.
  const FileDescriptor& exitNotice() const { return handle_; }

  // Signals the child and the process group it leads. While the child is
  // not reaped its id cannot be reused, nor can the group's, which is the
  // same number.
  void signal(int number) const {
    if (ended_) return;
    ::kill(-pid_, number);
#ifdef SYS_pidfd_send_signal
    if (handle_.isOpen()) {
      ::syscall(SYS_pidfd_send_signal, handle_.get(), number, nullptr, 0);
      return;
    }
#endif
    ::kill(pid_, number);
  }

  // After the child has ended: whether anything is left of its process
  // group (its descendants, unless they left it). A member that may not be
  // signalled is not ours to end and counts as nothing left.
  bool groupIsEmpty() const { return ::kill(-pid_, 0) != 0; }

  // Signals what is left of the group once the child has ended. The group's
  // number is not reused while the group has members, and it has some just
  // before (groupIsEmpty is asked first), so the signal reaches no one
  // else but in the moment between the two calls.
  void signalGroup(int number) const {
    if (!groupIsEmpty()) ::kill(-pid_, number);
  }

  bool hasExited() {
    if (!ended_) look(WNOHANG);
    return ended_;
  }

  void waitForExit() {
    while (!ended_) look(0);
  }

  // The exit status, or the number of the signal that ended it; absent when
  // the kernel reaped the child and its status is lost.
  std::optional<Ending> status() const { return status_; }

 private:
  // A descriptor of the child where the system has them (Linux 5.3).
  static FileDescriptor processHandle([[maybe_unused]] pid_t pid) {
#ifdef SYS_pidfd_open
    return FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
    return FileDescriptor();
#endif
  }

  void look(int options) {
    int raw = 0;
    const pid_t result = ::waitpid(pid_, &raw, options);
    if (result == pid_) {
      status_ = decodeWaitStatus(raw);
      ended_ = true;
    } else if (result < 0 && errno != EINTR) {
      ended_ = true;  // ECHILD: reaped by the kernel, gone
    }
  }

  pid_t pid_;
  FileDescriptor handle_;
  bool ended_ = false;
  std::optional<Ending> status_;
};

// Appends what is available on `fd` to `into`; closes it at end of stream.
// Returns false, and closes it too, once `into` would grow past `limit`:
// what is beyond it is never kept.
bool drain(FileDescriptor& fd, std::string& into, std::size_t limit) {
  std::array<char, 65536> buffer;
  const ssize_t count = ::read(fd.get(), buffer.data(), buffer.size());
  if (count > 0) {
    const auto size = static_cast<std::size_t>(count);
    if (size > limit - std::min(limit, into.size())) {
      fd.close();
      return false;
    }
    into.append(buffer.data(), size);
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    fd.close();
  }
  return true;
}

// The child that runChild runs, for the termination handler: its process
// id, which is also its group's, or 0. Set while the termination signals are
// blocked, so that no signal falls between the launch and the record.
std::atomic<pid_t> runningChild{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "read by a signal handler");
std::atomic<long> terminationGraceMs{1000};
static_assert(std::atomic<long>::is_always_lock_free, "read by a signal handler");

constexpr std::array<int, 3> kTerminationSignals{SIGTERM, SIGINT, SIGHUP};

sigset_t terminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : kTerminationSignals) sigaddset(&set, number);
  return set;
}

// Only async-signal-safe calls: kill, waitpid, nanosleep, sigaction,
// sigprocmask, raise, _exit.
void endChildAndExit(int number) {
  const pid_t child = runningChild.load();
  if (child > 0) {
    ::kill(-child, SIGTERM);
    ::kill(-child, SIGCONT);
    // The leader is reaped here, so that its group empties as soon as all of
    // it has ended: an unreaped leader would count as still there.
    const timespec step{0, 10'000'000};
    for (long waited = 0; waited < terminationGraceMs.load(); waited += 10) {
      int ignored = 0;
      ::waitpid(child, &ignored, WNOHANG);
      if (::kill(-child, 0) != 0) break;
      ::nanosleep(&step, nullptr);
    }
    ::kill(-child, SIGKILL);
  }
  struct sigaction fallback {};
  sigemptyset(&fallback.sa_mask);
  fallback.sa_handler = SIG_DFL;
  ::sigaction(number, &fallback, nullptr);
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, number);
  ::sigprocmask(SIG_UNBLOCK, &self, nullptr);
  ::raise(number);
  ::_exit(128 + number);
}

// Blocks the termination signals for its lifetime, so that a launched child
// is recorded before the handler can look for it.
class TerminationBlocked {
 public:
  TerminationBlocked() {
    const sigset_t set = terminationSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~TerminationBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  TerminationBlocked(const TerminationBlocked&) = delete;
  TerminationBlocked& operator=(const TerminationBlocked&) = delete;

 private:
  sigset_t previous_{};
};

// Forgets the running child when it goes, before the child is reaped and
// its number can be reused.
struct ChildRecord {
  explicit ChildRecord(pid_t pid) { runningChild.store(pid); }
  ~ChildRecord() { runningChild.store(0); }
  ChildRecord(const ChildRecord&) = delete;
  ChildRecord& operator=(const ChildRecord&) = delete;
};

// How long what a child leaves behind may go on once it has ended; see
// runChild.
constexpr std::chrono::milliseconds kDescendantsGrace{1000};

int millisecondsUntil(Clock::time_point deadline, Clock::time_point now) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60'000));
}

}  // namespace

void endChildOnTermination(std::chrono::milliseconds grace) {
  terminationGraceMs.store(static_cast<long>(grace.count()));
  struct sigaction action {};
  action.sa_mask = terminationSignals();
  action.sa_handler = endChildAndExit;
  for (const int number : kTerminationSignals) {
    struct sigaction previous {};
    // A signal that the starter had ignored stays ignored (a shell's
    // background job ignores SIGINT): the handler only replaces an ending.
    if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(number, &action, nullptr);
  }
}

Expected<ChildOutcome> runChild(const std::string& path, const std::vector<std::string>& arguments,
                                ChildTimeLimit limit, std::size_t outputLimit, const ChildNotice& notice) {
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
  // A process group of its own: whatever the child leaves behind (a
  // background process holding its output) can be found and ended with it.
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  std::optional<TerminationBlocked> blocked(std::in_place);
  const int launched = ::posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
  if (launched != 0) {
    return failure("Couldn't launch " + path + ": " + systemErrorText(launched), Error::Kind::notLaunched);
  }
  const auto start = Clock::now();
  RunningChild child(pid);
  std::optional<ChildRecord> record(std::in_place, pid);
  blocked.reset();
  const FileDescriptor& exited = child.exitNotice();
  output->writeEnd.close();
  errors->writeEnd.close();

  // Both pipes are drained side by side: reading one to its end first would
  // deadlock once the child fills the other (64 KiB on Linux) and blocks.
  // A call passes through up to three phases:
  //  1. The child runs. At the deadline it and its process group are sent
  //     SIGTERM, and SIGKILL after the grace period; reading stops then.
  //  2. The child has ended. Its descendants, which may still hold the pipes
  //     (a background process that inherited them), get kDescendantsGrace to
  //     finish while the pipes are still drained.
  //  3. The group is still there: SIGTERM (and SIGCONT, for one stopped) to
  //     it, kDescendantsGrace again, then SIGKILL.
  // The call ends once the child has ended, both pipes are closed and its
  // group is empty, so a well-behaved tool costs no grace at all; nothing it
  // leaves behind can hold the call, or outlive it, for longer than twice
  // the grace.
  //
  // Example with 120 s and 5 s: a child that exits after 2 s closes both
  // pipes and the call returns at once; one that sleeps past 120 s gets
  // SIGTERM and, if it stays, SIGKILL at 125 s; one that exits after 2 s but
  // leaves "sleep 600 &" holding its output returns at 3 s, the sleep ended.
  // A stream that passes the output limit brings the deadline forward to
  // that moment: what memory the call takes is bounded as well as how long
  // it takes.
  ChildOutcome outcome;
  auto terminateAt = start + limit.terminateAfter;
  auto killAt = terminateAt + limit.killAfter;
  bool terminationSent = false;
  const char* overflowed = nullptr;  // the stream that passed the limit
  int lookInterval = 1;  // ms; grows to 50 where there is no exit notice
  std::optional<Clock::time_point> graceEnds;  // once the child has ended
  bool groupTerminated = false;
  // Said at most once, and only while the child runs within its time.
  const auto noticeAt = start + notice.after;
  bool noticeDue = static_cast<bool>(notice.say);
  while (true) {
    const bool reading = output->readEnd.isOpen() || errors->readEnd.isOpen();
    const auto now = Clock::now();
    int timeout = 0;
    if (!graceEnds && child.hasExited()) graceEnds = now + kDescendantsGrace;
    if (graceEnds || terminationSent) noticeDue = false;
    if (noticeDue && now >= noticeAt) {
      notice.say();
      noticeDue = false;
    }
    if (!graceEnds) {
      if (!terminationSent && now >= terminateAt) {
        child.signal(SIGTERM);
        child.signal(SIGCONT);
        terminationSent = true;
      }
      if (terminationSent && now >= killAt) {
        child.signal(SIGKILL);
        break;
      }
      // The exit notice stays readable once the child has ended, which the
      // check above then sees; without a notice the child is looked at every
      // 50 ms at most, starting 1 ms apart, as a child that has closed its
      // output is usually just exiting.
      timeout = millisecondsUntil(terminationSent ? killAt : terminateAt, now);
      if (noticeDue) timeout = std::min(timeout, millisecondsUntil(noticeAt, now));
      if (!exited.isOpen()) {
        timeout = std::min(timeout, lookInterval);
        lookInterval = std::min(lookInterval * 2, 50);
      }
    } else {
      const bool groupLeft = !child.groupIsEmpty();
      if (!reading && !groupLeft) break;
      if (now >= *graceEnds) {
        if (!groupLeft) break;  // a process outside the group holds the pipes
        if (groupTerminated) {
          child.signalGroup(SIGKILL);
          break;
        }
        child.signalGroup(SIGTERM);
        child.signalGroup(SIGCONT);
        groupTerminated = true;
        graceEnds = now + kDescendantsGrace;
        continue;
      }
      // Nothing announces that the group has emptied: it is looked at every
      // 10 ms.
      timeout = std::min(millisecondsUntil(*graceEnds, now), 10);
    }

    std::array<pollfd, 3> watched{};
    std::array<FileDescriptor*, 3> ends{};
    std::array<std::string*, 3> sinks{};
    nfds_t count = 0;
    if (!graceEnds && exited.isOpen()) watched[count++] = pollfd{exited.get(), POLLIN, 0};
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
      if (ends[i] == nullptr || watched[i].revents == 0) continue;
      if (!drain(*ends[i], *sinks[i], outputLimit) && overflowed == nullptr) {
        overflowed = ends[i] == &output->readEnd ? "standard output" : "standard error";
        if (!terminationSent) {
          terminateAt = Clock::now();
          killAt = terminateAt + limit.killAfter;
        }
      }
    }
  }
  // What the child wrote just before it ended may still sit in the pipes.
  for (auto [fd, sink, name] : {std::tuple{&output->readEnd, &outcome.standardOutput, "standard output"},
                                std::tuple{&errors->readEnd, &outcome.standardError, "standard error"}}) {
    pollfd watched{fd->get(), POLLIN, 0};
    while (fd->isOpen() && Clock::now() < killAt && ::poll(&watched, 1, 0) > 0) {
      if (!drain(*fd, *sink, outputLimit) && overflowed == nullptr) overflowed = name;
    }
  }
  record.reset();
  child.waitForExit();
  if (overflowed != nullptr) {
    return failure("Couldn't read the output of " + path + ": more than " + byteCountText(outputLimit) + " on " +
                   overflowed);
  }
  // Without a status there is no telling success from failure.
  if (!child.status()) return failure("Couldn't learn how " + path + " ended: SIGCHLD is ignored, so its status is lost");
  outcome.status = child.status()->status;
  outcome.signaled = child.status()->signaled;
  outcome.timedOut = terminationSent;
  return outcome;
}

}  // namespace quillon
