// The game binary's flags and its frame loop, in the window or headless.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace tw {

struct GameOptions {
  bool headless = false;
  bool fast = false;       // fixed 1/60 s steps (headless: flat out; in the browser: one a refresh)
  double seconds = -1;     // stop after this much game time; < 0 runs until the window closes
  std::string screenshot;  // PNG of the last frame, written on exit
  std::string dataDir;     // persistent data folder; empty = the XDG data folder
  std::optional<uint64_t> seed;
  int startLevel = 0;           // > 0 opens that level straight away
  bool autoplay = false;        // the test bot plays
  std::string apiUrl;           // overrides the configuration server's address
  std::optional<DateTime> now;  // the wall clock at launch ("yyyy-MM-dd HH:mm:ss", local time)
  bool pushMode = false;        // opens the push mode screen over the game
  bool verbose = false;         // every log line, whatever the log level
};

// Parses argv; false with a message in `error` for a bad flag or value.
bool ParseGameOptions(const std::vector<std::string>& args, GameOptions& out, std::string& error);
const char* GameUsage();

// Exit statuses besides 0 and 1 (README.md lists them all).
inline constexpr int kExitBadFlag = 2;
inline constexpr int kExitFolderBusy = 3;        // another copy runs on the data folder
inline constexpr int kExitFolderUnwritable = 4;  // the data folder is read-only or cannot be made

// Runs the game; returns the process exit code.
int RunGame(const GameOptions& options);

}  // namespace tw
