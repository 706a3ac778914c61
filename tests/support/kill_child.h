// Runs a child process that writes one byte to its standard output per round it has finished, waits
// for a number of rounds, lets it run on for a moment and kills it with SIGKILL: a kill at a random
// instant of its work, for the tests that a stored file survives anything.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace tw::testing {

struct KillResult {
  int rounds = 0;           // rounds the child reported before the kill
  bool killed = false;      // it was still running (it did not end on its own)
  bool started = false;     // the spawn worked
};

inline KillResult RunAndKill(std::vector<std::string> args, int rounds, std::chrono::microseconds runOn) {
  KillResult r;
  int out[2];
  if (pipe(out) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  r.started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (!r.started) {
    close(out[0]);
    return r;
  }
  while (r.rounds < rounds) {
    char buf[16];
    ssize_t n = read(out[0], buf, std::min<size_t>(sizeof buf, static_cast<size_t>(rounds - r.rounds)));
    if (n <= 0) break;
    r.rounds += static_cast<int>(n);
  }
  // A busy wait: the kill should land anywhere in the child's work, not at a scheduler tick.
  const auto until = std::chrono::steady_clock::now() + runOn;
  while (std::chrono::steady_clock::now() < until) {
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  r.killed = WIFSIGNALED(status);
  return r;
}

}  // namespace tw::testing
