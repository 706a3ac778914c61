// Links on the desktop: xdg-open, started with argv (no shell).
#include "platform/link_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/log.h"

extern char** environ;

namespace tw {

bool OpenWithSystem(const std::string& link) {
  std::string program = "xdg-open", arg = link;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log::Error("OpenURL: cannot start xdg-open");
    return false;
  }
  // Reap the child off the main thread so it never lingers as a zombie.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace tw
