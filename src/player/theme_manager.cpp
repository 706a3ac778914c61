// Tile skins.
#include "player/theme_manager.h"

namespace tw {

const std::vector<std::string>& ThemeManager::CurrentChessSkin() const {
  // Fruit and treats: shapes and colours that stay apart at tile size.
  static const std::vector<std::string> kFruit = {
      "emoji/1F34E", "emoji/1F350", "emoji/1F34A", "emoji/1F34B", "emoji/1F34C", "emoji/1F349",
      "emoji/1F347", "emoji/1F353", "emoji/1F352", "emoji/1F351", "emoji/1F34D", "emoji/1F95D",
      "emoji/1F965", "emoji/1F951", "emoji/1F955", "emoji/1F33D", "emoji/1F346", "emoji/1F344",
      "emoji/1F966", "emoji/1F950", "emoji/1F9C0", "emoji/1F369", "emoji/1F36A", "emoji/1F36D",
      "emoji/1F9C1", "emoji/1F366"};
  return kFruit;
}

}  // namespace tw
