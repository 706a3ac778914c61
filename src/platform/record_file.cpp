// Record files on disk: the atomic replace, the strict load that keeps a damaged file aside, and the
// files this run must not write over. The stream itself: record_writer.cpp, record_parser.cpp and
// record_binder.cpp.
#include "platform/record_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "platform/durable_writes.h"
#include "platform/log.h"

namespace tw {
namespace {

std::string ErrnoText() { return std::strerror(errno); }

// Files that loaded as Unreadable in this run: their owners play on defaults and must not write
// those defaults over the player's real record.
std::mutex g_heldMutex;
std::set<std::string> g_held;
std::atomic<uint64_t> g_tempCounter{0};
std::mutex g_sweptMutex;
// Paths already searched, so that only the first write of a path in this run scans its folder.
std::set<std::string> g_swept;

// Removes what writers of `path` that were killed mid-write left behind: "<name>.tmp" of earlier
// builds and "<name>.tmp-<pid>-<n>" of processes that no longer run.
void RemoveStaleTemporaries(const std::string& path) {
  {
    std::lock_guard lock(g_sweptMutex);
    if (!g_swept.insert(path).second) return;
  }
  namespace fs = std::filesystem;
  const fs::path p(path);
  const std::string stem = p.filename().string() + ".tmp";
  std::error_code ec;
  fs::path dir = p.parent_path();
  if (dir.empty()) dir = ".";
  // The error_code forms report directory problems without throwing. A failure just ends the scan,
  // and the write that asked for it goes on.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, stem.size(), stem) != 0) continue;
    const std::string rest = name.substr(stem.size());
    // "<name>.tmp" with nothing after it counts as stale at once. "<name>.tmp-41-7" leaves
    // "-41-7", from which strtol reads 41 and stops at the second dash.
    bool stale = rest.empty();
    if (rest.size() > 1 && rest[0] == '-') {
      const long pid = std::strtol(rest.c_str() + 1, nullptr, 10);
      // Signal 0 only tests whether the process exists. ESRCH means it does not, whereas EPERM
      // means it runs under another user, so its file is left alone. Files of this process are
      // spared too, since another thread may be writing one.
      stale = pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    }
    if (stale) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

}  // namespace

// A path enters g_held when LoadInto cannot read it and leaves when a later load succeeds. The
// text must match exactly, as paths are not normalised.
bool RecordFile::IsHeld(const std::string& path) {
  std::lock_guard lock(g_heldMutex);
  return g_held.count(path) != 0;
}

bool RecordFile::WriteAtomically(const std::string& path, std::string_view bytes) {
  RemoveStaleTemporaries(path);
  // A name of our own: another writer of the same file (another thread, or a second copy of the
  // game) never writes into it or renames it away.
  const std::string tmp =
      path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(g_tempCounter.fetch_add(1));
  auto fail = [&](const std::string& what) {
    Log::Error("cannot write record file " + path + " (" + what + ": " + ErrnoText() + ")");
    ::unlink(tmp.c_str());
    return false;
  };
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return fail("create");
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return fail("write");
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    ::close(fd);
    return fail("sync");
  }
  if (::close(fd) != 0) return fail("close");
  DurableWrites::Before();
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("rename");
  // The rename itself is durable only once the folder is synced.
  std::string dir = std::filesystem::path(path).parent_path().string();
  if (dir.empty()) dir = ".";
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0 || ::fsync(dfd) != 0) Log::Error("cannot sync folder of " + path + ": " + ErrnoText());
  if (dfd >= 0) ::close(dfd);
  return true;
}

// Tries .damaged-1, .damaged-2 and so on until a name is free, so earlier damaged copies are kept.
// RENAME_NOREPLACE makes the test and the move one step. An empty result means that the file was
// not moved.
std::string RecordFile::KeepDamaged(const std::string& path) {
  for (int n = 1; n <= 100000; ++n) {
    const std::string aside = path + ".damaged-" + std::to_string(n);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    if (errno == EINVAL || errno == ENOSYS) {  // a file system without no-replace renames
      struct stat st;
      // lstat does not follow links, so a dangling symbolic link also counts as a name that is
      // taken.
      if (::lstat(aside.c_str(), &st) == 0) continue;
      if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
    }
    return {};
  }
  return {};
}

// The two texts decide the ending. With transient set the contents were not judged, so the file
// stays and the path is held; with reason set they are unusable, so the file is moved aside. Only
// ENOENT counts as missing: a refused permission, for example, is treated as a passing failure.
LoadResult RecordFile::LoadInto(const std::string& path, record_detail::RootDesc root, void* record) {
  std::string reason;     // damage: the file is moved aside
  std::string transient;  // a passing failure: the file stays as it is
  std::string bytes;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return LoadResult::Missing;
    transient = "cannot open: " + ErrnoText();
  } else {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      transient = "cannot read: " + ErrnoText();
    } else if (!S_ISREG(st.st_mode)) {
      reason = "not a file";
    } else if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
      reason = "larger than any record";
    } else {
      bytes.resize(static_cast<size_t>(st.st_size));
      size_t done = 0;
      while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          transient = "cannot read: " + ErrnoText();
          break;
        }
        // The file has become shorter than fstat said. The resize below drops the unread tail, and
        // decoding judges what there is.
        if (n == 0) break;
        done += static_cast<size_t>(n);
      }
      bytes.resize(done);
    }
    ::close(fd);
  }
  if (!transient.empty()) {
    {
      std::lock_guard lock(g_heldMutex);
      g_held.insert(path);
    }
    Log::Error("record file " + path + " cannot be read now (" + transient +
               "); left as it is, playing on without it until the next start");
    return LoadResult::Unreadable;
  }
  if (reason.empty()) {
    // An empty file gets its own reason, since the Parser would report it only as truncated.
    if (bytes.empty())
      reason = "empty";
    else if (DecodeRoot(bytes, root, record, &reason)) {
      std::lock_guard lock(g_heldMutex);
      g_held.erase(path);
      return LoadResult::Loaded;
    }
  }
  const std::string aside = KeepDamaged(path);
  Log::Error("record file " + path + " is damaged (" + reason + "); " +
             (aside.empty() ? std::string("could not move it aside") : "kept as " + aside) +
             ", starting from a fresh record");
  return LoadResult::Damaged;
}

}  // namespace tw
