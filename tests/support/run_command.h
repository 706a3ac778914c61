// Runs a command line through the shell and returns its exit status and output (stderr joined to
// stdout unless the command line sends it elsewhere first): for the tests that start a binary of
// the build, as a user would.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tw {

struct CommandRun {
  int code = -1;  // the exit status; -1 when it did not exit normally or could not start
  std::string out;
};

inline CommandRun RunCommand(const std::string& commandLine) {
  CommandRun r;
  FILE* p = popen(("{ " + commandLine + "; } 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace tw
