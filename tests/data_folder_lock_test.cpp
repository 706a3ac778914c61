// One copy of the game per data folder: the lock file, and the game binary refusing a second start.
#include "platform/data_folder_lock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
  using Result = DataFolderLock::Result;
  DataFolderLock first;
  ASSERT_EQ(first.Acquire(a.path.string(), error), Result::Held) << error;
  DataFolderLock second;
  EXPECT_EQ(second.Acquire(a.path.string(), error), Result::Busy);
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
  EXPECT_EQ(other.Acquire(b.path.string(), error), Result::Held) << error;
  first.Release();
  EXPECT_EQ(second.Acquire(a.path.string(), error), Result::Held) << error;
}

// A folder the game cannot write to is its own fault, with its own status (4), not "another copy
// is running" (3): a read-only folder, also one that still holds a lock file from before, and a
// folder where no process may make a file at all (sysfs, also for root, who passes permission bits).
TEST(DataFolderLockTest, AFolderThatCannotBeWrittenHasItsOwnStatus) {
  using Result = DataFolderLock::Result;
  Folder readOnly, withOldLock;
  std::ofstream(withOldLock.path / DataFolderLock::kFileName) << "";
  std::vector<std::filesystem::path> folders = {"/sys/kernel"};
  namespace fs = std::filesystem;
  if (geteuid() != 0) {
    for (const Folder* f : {&readOnly, &withOldLock}) {
      fs::permissions(f->path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
      folders.push_back(f->path);
    }
  }
  for (const fs::path& folder : folders) {
    SCOPED_TRACE(folder);
    std::string error;
    DataFolderLock lock;
    EXPECT_EQ(lock.Acquire(folder.string(), error), Result::Unwritable);
    EXPECT_EQ(error.rfind("cannot write to the data folder " + folder.string() + ": ", 0), 0u) << error;
    EXPECT_FALSE(lock.Held());
    auto [code, out] = RunGameOn(folder);
    EXPECT_EQ(code, 4) << out;
    EXPECT_NE(out.find("tilewright: cannot write to the data folder " + folder.string()), std::string::npos)
        << out;
    EXPECT_EQ(out.find("already running"), std::string::npos) << out;
  }
  for (const Folder* f : {&readOnly, &withOldLock})
    fs::permissions(f->path, fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace
}  // namespace tw
