// The data folder's lock file, through flock.
#include "platform/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tw {

bool DataFolderLock::Acquire(const std::string& folder, std::string& error) {
  Release();
  const std::string path = folder + "/" + kFileName;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot make the lock file " + path + ": " + std::strerror(errno);
    return false;
  }
  int rc;
  while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    const int why = errno;
    ::close(fd);
    error = why == EWOULDBLOCK ? "another copy of the game is already running on the data folder " + folder
                               : "cannot lock " + path + ": " + std::strerror(why);
    return false;
  }
  fd_ = fd;
  return true;
}

void DataFolderLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor of the open file lets go of the lock
  fd_ = -1;
}

}  // namespace tw
