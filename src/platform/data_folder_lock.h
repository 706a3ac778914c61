// One running copy of the game per data folder.
#pragma once
#include <string>

namespace tw {

// An exclusive lock on "<folder>/instance.lock", held while the object lives. Two copies of the game
// on one folder would write the same record files and settings under each other's feet; the second
// one is refused at the start instead. The kernel lets go of the lock when the process ends in any
// way, so a killed game never leaves the folder locked.
class DataFolderLock {
 public:
  static constexpr const char* kFileName = "instance.lock";

  DataFolderLock() = default;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  ~DataFolderLock() { Release(); }

  enum class Result {
    Held,        // the folder is this copy's
    Busy,        // another copy holds it
    Unwritable,  // no file can be made there (read-only, no permission, no such folder)
  };
  // Takes the folder, and makes sure files can be written there; `error` says why not.
  Result Acquire(const std::string& folder, std::string& error);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace tw
