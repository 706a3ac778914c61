// What every fuzz target shares: a scratch folder of its own, quiet logs, file helpers, and checks
// that end the run the way the sanitizers do, so libFuzzer and the replay driver both see a finding.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/log.h"
#include "platform/resources.h"

namespace tw::fuzz {

// A folder of this process under TMPDIR (scripts/fuzz.sh points it at a memory file system, so the
// game's synced writes cost nothing), removed at a normal exit.
inline const std::string& ScratchDir() {
  // Never destroyed: the exit handler that removes the folder runs after static destructors.
  static const std::string* dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tw-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    auto* made = new std::string(tmpl);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchDir(), ec);
    });
    return made;
  }();
  return *dir;
}

// ScratchDir()/name, created when missing.
inline std::string SubDir(const std::string& name) {
  std::string dir = ScratchDir() + "/" + name;
  std::filesystem::create_directories(dir);
  return dir;
}

// Removes everything inside `dir`: each input starts from the same files (a damaged record is moved
// aside under a new name every time).
inline void EmptyDir(const std::string& dir) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    std::filesystem::remove_all(e.path(), ec);
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) {
    std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
}

// Empty when the file is missing.
inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The game's log lines would drown the fuzzer's own output and slow it down.
inline void Quiet() {
  Log::SetMinLevel(LogLevel::Error);
  Log::SetSink([](LogLevel, std::string_view) {});
}

// The game's folders for a target: the shipped data, and a persistent folder `name` of its own
// (answered), with quiet logs.
inline std::string GameFolders(const char* name) {
  Quiet();
  Resources::SetDataDir(TW_SOURCE_DATA_DIR);
  std::string dir = SubDir(name);
  Resources::SetPersistentDataPath(dir);
  return dir;
}

// Links (or copies, where links fail) the shipped data files and folders named into `dir`.
inline void LinkShipped(const std::string& shippedDir, const std::string& dir,
                        std::initializer_list<const char*> names) {
  namespace fs = std::filesystem;
  for (const char* n : names) {
    std::error_code ec;
    fs::path from = fs::path(shippedDir) / n;
    fs::path to = fs::path(dir) / n;
    fs::remove_all(to, ec);
    fs::create_symlink(from, to, ec);
    if (ec) fs::copy(from, to, fs::copy_options::recursive, ec);
  }
}

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
  std::abort();
}

}  // namespace tw::fuzz

// A property the reader must keep on every input.
#define TW_FUZZ_CHECK(cond)                                   \
  do {                                                        \
    if (!(cond)) ::tw::fuzz::Fail(#cond, __FILE__, __LINE__); \
  } while (0)
