// Resources that ship with the game (data/), by name, and the player's persistent data folder.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tw {

class Resources {
 public:
  // Root of the shipped data; defaults to the source tree's data/ or the folder beside the binary.
  static void SetDataDir(std::string dir);
  static const std::string& DataDir();
  // A text resource by name: "Levels/12" reads data/Levels/12.json (or the name as given if it has
  // an extension). nullopt when missing; also when unreadable or larger than kJsonMaxBytes (json.h),
  // with an error line naming the file.
  static std::optional<std::string> LoadText(std::string_view name);
  // Full path of a shipped file, or empty when it does not exist.
  static std::string PathOf(std::string_view name);

  // The persistent data folder (record files, settings). Created on first use.
  static void SetPersistentDataPath(std::string dir);
  static const std::string& PersistentDataPath();
};

}  // namespace tw
