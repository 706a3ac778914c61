// One copy of the game per data folder: the lock file, and the game binary refusing a second start.
#include "platform/data_folder_lock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace tw {
namespace {

struct Folder {
  std::filesystem::path path;
  Folder() {
    std::string t = (std::filesystem::temp_directory_path() / "tw-lock-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~Folder() { std::filesystem::remove_all(path); }
};

// Runs the game binary briefly on `folder`; its exit code and what it printed.
std::pair<int, std::string> RunGameOn(const std::filesystem::path& folder) {
  const std::string cmd = std::string(TW_BINARY_DIR) +
                          "/tilewright --headless --fast --seconds 0 --data-dir '" + folder.string() +
                          "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[256];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  const int status = p ? pclose(p) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(DataFolderLockTest, OneCopyOfTheGamePerDataFolder) {
  Folder a, b;
  std::string error;
  DataFolderLock first;
  ASSERT_TRUE(first.Acquire(a.path.string(), error)) << error;
  DataFolderLock second;
  EXPECT_FALSE(second.Acquire(a.path.string(), error));
  EXPECT_NE(error.find("already running"), std::string::npos) << error;
  EXPECT_FALSE(second.Held());

  // The game started on a held folder says so and ends before it touches anything there.
  auto [code, out] = RunGameOn(a.path);
  EXPECT_EQ(code, 3) << out;
  EXPECT_NE(out.find("another copy of the game is already running on the data folder " + a.path.string()),
            std::string::npos)
      << out;
  EXPECT_FALSE(std::filesystem::exists(a.path / "settings.db"));
  EXPECT_FALSE(std::filesystem::exists(a.path / "userInfo.dat"));

  // Another folder is free, and a folder is free again once its holder lets go.
  DataFolderLock other;
  EXPECT_TRUE(other.Acquire(b.path.string(), error)) << error;
  first.Release();
  EXPECT_TRUE(second.Acquire(a.path.string(), error)) << error;
  EXPECT_FALSE(DataFolderLock().Acquire((a.path / "missing").string(), error));
}

}  // namespace
}  // namespace tw
