// Font files by style: data/fonts/<style>.ttf, the Debian package path, or `fc-match` (argv, no shell).
#include "platform/sdl/fonts.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/resources.h"

// POSIX leaves this variable for the program to declare; it hands the child the same environment
// as this process.
extern char** environ;

namespace tw::sdl {
namespace {

// Runs fc-match with its standard output on a pipe and returns the path it prints. A failed pipe,
// spawn or exit status, or a path that is no regular file, gives an empty string.
std::string FcMatch(const std::string& pattern) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  // After the dup2 the child needs neither pipe end under its old number.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::string format = "%{file}";
  char* argv[] = {const_cast<char*>("fc-match"), const_cast<char*>("-f"), format.data(),
                  const_cast<char*>(pattern.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "fc-match", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go before the read loop: read reports end of file
  // once no writer is left, so the loop would otherwise wait forever.
  close(fds[1]);
  std::string out;
  if (rc == 0) {
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    // Waiting comes after the pipe is drained, so a child with much output cannot block on a full
    // pipe, and it reaps the process.
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
  }
  close(fds[0]);
  std::error_code ec;
  if (!out.empty() && !std::filesystem::is_regular_file(out, ec)) out.clear();
  return out;
}

}  // namespace

std::string FindFontFile(const std::string& style) {
  struct Known {
    const char* style;
    const char* debianPath;
    const char* fontconfigName;
  };
  static const Known kKnown[] = {
      {"regular", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans"},
      {"bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "DejaVu Sans:bold"},
      {"emoji", "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", "Noto Color Emoji"},
  };
  // Starting at the first row makes an unmatched style such as "italic" search as "regular",
  // including the shipped file name built below.
  const Known* known = &kKnown[0];
  for (const Known& k : kKnown)
    if (style == k.style) known = &k;
  if (std::string shipped = Resources::PathOf(std::string("fonts/") + known->style + ".ttf");
      !shipped.empty())
    return shipped;
  std::error_code ec;
  if (std::filesystem::is_regular_file(known->debianPath, ec)) return known->debianPath;
  return FcMatch(known->fontconfigName);
}

}  // namespace tw::sdl
