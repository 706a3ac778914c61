// Leaves the process without a free file descriptor while it lives, as a phone out of them would be.
#pragma once
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace tw::testing {

struct NoFreeDescriptors {
  rlimit old{};
  std::vector<int> fds;
  NoFreeDescriptors() {
    getrlimit(RLIMIT_NOFILE, &old);
    int highest = 2;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
      highest = std::max(highest, std::atoi(e.path().filename().c_str()));
    rlimit low = old;
    low.rlim_cur = static_cast<rlim_t>(highest + 8);  // a low limit, so that filling it is quick
    setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fds.push_back(fd);
  }
  ~NoFreeDescriptors() {
    for (int fd : fds) ::close(fd);
    setrlimit(RLIMIT_NOFILE, &old);
  }
};

}  // namespace tw::testing
