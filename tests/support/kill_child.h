// Runs a child process that writes one byte to its standard output per round it has finished, waits
// for a number of rounds, lets it run on for a moment and kills it with SIGKILL: a kill at a random
// instant of its work, for the tests that a stored file survives anything. RunToEnd lets it finish.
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
  int rounds = 0;        // rounds the child reported before the kill
  bool killed = false;   // it was still running (it did not end on its own)
  bool started = false;  // the spawn worked
  int status = 0;        // as waitpid gave it
};

namespace kill_child_detail {

// Starts the child with its standard output on a pipe and reads until it has reported that many rounds
// or closed its end; `out` stays open for the caller.
inline pid_t StartAndAwait(std::vector<std::string>& args, int rounds, KillResult& r, int& out) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  r.started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (!r.started) {
    close(pipeEnds[0]);
    return 0;
  }
  out = pipeEnds[0];
  while (r.rounds < rounds) {
    char buf[16];
    ssize_t n = read(out, buf, std::min<size_t>(sizeof buf, static_cast<size_t>(rounds - r.rounds)));
    if (n <= 0) break;
    r.rounds += static_cast<int>(n);
  }
  return pid;
}

}  // namespace kill_child_detail

inline KillResult RunAndKill(std::vector<std::string> args, int rounds, std::chrono::microseconds runOn) {
  KillResult r;
  int out = -1;
  const pid_t pid = kill_child_detail::StartAndAwait(args, rounds, r, out);
  if (!r.started) return r;
  // A busy wait: the kill should land anywhere in the child's work, not at a scheduler tick.
  const auto until = std::chrono::steady_clock::now() + runOn;
  while (std::chrono::steady_clock::now() < until) {
  }
  kill(pid, SIGKILL);
  waitpid(pid, &r.status, 0);
  close(out);
  r.killed = WIFSIGNALED(r.status);
  return r;
}

// The same child left to end on its own after that many rounds; `status` tells how it ended.
inline KillResult RunToEnd(std::vector<std::string> args, int rounds) {
  KillResult r;
  int out = -1;
  const pid_t pid = kill_child_detail::StartAndAwait(args, rounds, r, out);
  if (!r.started) return r;
  waitpid(pid, &r.status, 0);
  close(out);
  r.killed = WIFSIGNALED(r.status);
  return r;
}

}  // namespace tw::testing
