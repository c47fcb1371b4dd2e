// Runs a program and writes, after all of its output, a last line
// "peak_rss_kB <n>": the program's own peak resident size. Linux counts, at
// exec, the resident size of the memory being replaced; a program spawned
// straight from the benchmark would carry the benchmark's own size, so it
// is started from this small static process through a real fork instead.

#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return 2;
  printf("peak_rss_kB %ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
