#include "platform/resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine_state.h"
#include "platform/json.h"
#include "platform/log.h"

namespace fs = std::filesystem;

namespace tw {
namespace {
struct Folders {
  std::string data;
  std::string persistent;
};
Folders& F() { return EngineState::Current().Get<Folders>(); }

// The data folder: $TILEWRIGHT_DATA; else the install's share/tilewright/data beside the bin/
// folder the game runs from (so an installed game needs nothing of the checkout); else a data/
// folder in the build tree's ancestors; else the checkout the game was built from.
std::string DefaultDataDir() {
  if (const char* env = std::getenv("TILEWRIGHT_DATA"); env && *env) return env;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed = exe.parent_path().parent_path() / "share" / "tilewright" / "data";
    if (fs::exists(installed / "Level.json", ec)) return installed.string();
    for (fs::path p = exe.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path())
      if (fs::exists(p / "data" / "Level.json", ec)) return (p / "data").string();
  }
  return TW_SOURCE_DATA_DIR;
}

std::string DefaultPersistent() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/tilewright";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/tilewright";
  return "./tilewright-data";
}

bool SafeName(std::string_view name) {
  // Resource names come from our own tables, but never let one climb out of data/.
  if (name.empty() || name.front() == '/') return false;
  // Compares whole path parts, so "a/../b" is refused while "a..b" passes.
  fs::path p{std::string(name)};
  for (auto& part : p)
    if (part == "..") return false;
  return true;
}
}  // namespace

void Resources::SetDataDir(std::string dir) { F().data = std::move(dir); }
const std::string& Resources::DataDir() {
  if (F().data.empty()) F().data = DefaultDataDir();
  return F().data;
}

std::string Resources::PathOf(std::string_view name) {
  if (!SafeName(name)) return {};
  fs::path base = fs::path(DataDir()) / std::string(name);
  std::error_code ec;
  // A name with an extension is first tried exactly. Without one, .json goes first, so "Levels/12"
  // gives Levels/12.json even beside a plain file 12.
  if (base.has_extension() && fs::is_regular_file(base, ec)) return base.string();
  fs::path json = base;
  json += ".json";
  if (fs::is_regular_file(json, ec)) return json.string();
  if (fs::is_regular_file(base, ec)) return base.string();
  return {};
}

std::optional<std::string> Resources::LoadText(std::string_view name) {
  std::string path = PathOf(name);
  if (path.empty()) return std::nullopt;
  std::string why;
  auto text = ReadFileText(path, &why);
  if (!text) Log::Error("data file " + path + " " + why);
  return text;
}

void Resources::SetPersistentDataPath(std::string dir) { F().persistent = std::move(dir); }
const std::string& Resources::PersistentDataPath() {
  if (F().persistent.empty()) F().persistent = DefaultPersistent();
  std::error_code ec;
  fs::create_directories(F().persistent, ec);
  if (ec) Log::Error("cannot create data folder " + F().persistent + ": " + ec.message());
  return F().persistent;
}

}  // namespace tw
