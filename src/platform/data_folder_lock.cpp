// The data folder's lock file, through flock.
#include "platform/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tw {

DataFolderLock::Result DataFolderLock::Acquire(const std::string& folder, std::string& error) {
  Release();
  const std::string path = folder + "/" + kFileName;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write to the data folder " + folder + ": " + std::strerror(errno);
    return Result::Unwritable;
  }
  int rc;
  while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    const int why = errno;
    ::close(fd);
    if (why == EWOULDBLOCK) {
      error = "another copy of the game is already running on the data folder " + folder;
      return Result::Busy;
    }
    error = "cannot lock " + path + ": " + std::strerror(why);
    return Result::Unwritable;
  }
  // A lock file left from before opens in a folder that has since become read-only: try a new file.
  const std::string probe = folder + "/.write-test-" + std::to_string(::getpid());
  const int test = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (test < 0) {
    error = "cannot write to the data folder " + folder + ": " + std::strerror(errno);
    ::close(fd);
    return Result::Unwritable;
  }
  ::close(test);
  ::unlink(probe.c_str());
  fd_ = fd;
  return Result::Held;
}

void DataFolderLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor of the open file lets go of the lock
  fd_ = -1;
}

}  // namespace tw
