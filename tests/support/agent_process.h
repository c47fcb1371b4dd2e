#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quillon::testing {

struct AgentRun {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or -1 when the agent did not exit normally
  std::chrono::microseconds processorTime{};  // user and system time of the agent and the children it reaped
};

// Starts `program` with `arguments` in `folder`, with exactly the environment
// `environment` (so the user's own HOME, TZ and locale never leak in), its
// standard output and error going to the files `out` and `err`; returns its
// process id without waiting for it. `inChild`, when given, runs in the child
// just before the program replaces it (to set up signals, limits or streams
// the way a hostile starter would).
inline pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& folder, const std::map<std::string, std::string>& environment,
                          const std::filesystem::path& outPath, const std::filesystem::path& errPath,
                          const std::function<void()>& inChild = {}) {
  std::vector<std::string> env;
  for (const auto& [key, value] : environment) env.push_back(key + "=" + value);
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (inChild) inChild();
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

// Runs `program` as startProgram does, waits for it, and collects both
// streams through files.
inline AgentRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::filesystem::path& folder, const std::map<std::string, std::string>& environment,
                           const std::function<void()>& inChild = {}) {
  const auto outPath = folder / ".agent-stdout";
  const auto errPath = folder / ".agent-stderr";
  const pid_t pid = startProgram(program, arguments, folder, environment, outPath, errPath, inChild);
  int status = 0;
  struct rusage usage {};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const auto slurp = [](const std::filesystem::path& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
      std::fclose(file);
    }
    std::filesystem::remove(path);
    return text;
  };
  AgentRun run;
  run.out = slurp(outPath);
  run.err = slurp(errPath);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const auto microseconds = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  run.processorTime = microseconds(usage.ru_utime) + microseconds(usage.ru_stime);
  return run;
}

}  // namespace quillon::testing
