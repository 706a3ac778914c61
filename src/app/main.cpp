// The game binary.
#include <cstdio>
#include <string>
#include <vector>

#include "app/game_runner.h"
#include "platform/app_version.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Help and version are looked for before any parsing, so they answer even beside a bad flag.
  for (auto& a : args)
    if (a == "--help" || a == "-h") {
      std::puts(tw::GameUsage());
      return 0;
    } else if (a == "--version") {
      std::printf("tilewright %s\n", tw::AppVersion().c_str());
      return 0;
    }
  tw::GameOptions options;
  std::string error;
  if (!tw::ParseGameOptions(args, options, error)) {
    std::fprintf(stderr, "tilewright: %s\n%s\n", error.c_str(), tw::GameUsage());
    // The same status as kExitBadFlag, which RunGame returns for an unusable --api-url.
    return 2;
  }
  return tw::RunGame(options);
}
