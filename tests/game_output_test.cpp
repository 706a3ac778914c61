// What the game binary writes: nothing in a normal run; with --verbose the log, on stderr only,
// under the one prefix of the game's own messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/run_command.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

TEST(GameOutput, QuietUnlessVerboseAndTheLogStaysOffStdout) {
  const fs::path dir = fs::path(testing::TempDir()) / ("tw-output-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Port 1 refuses at once: the configuration request fails the same way on every machine.
  const std::string game =
      std::string(TW_BINARY_DIR) +
      "/tilewright --headless --fast --seconds 0.5 --api-url http://127.0.0.1:1 --data-dir " +
      (dir / "data").string();
  auto stderrText = [&] {
    std::ifstream f(dir / "err.txt");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  };

  CommandRun run = RunCommand(game + " 2>" + (dir / "err.txt").string());
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(stderrText(), "");

  run = RunCommand(game + " --verbose 2>" + (dir / "err.txt").string());
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "");
  const std::string err = stderrText();
  EXPECT_EQ(err.rfind("tilewright: Init On App Launch\n", 0), 0u) << err;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("tilewright: ", 0), 0u) << line;

  run = RunCommand(game + " --no-such-flag");
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.out.rfind("tilewright: unknown flag --no-such-flag\n", 0), 0u) << run.out;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tw
