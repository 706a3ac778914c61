// Backgrounds and tile skins.
#include "player/theme_manager.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "core/rules/tile_skins.h"
#include "platform/log.h"
#include "platform/settings_store.h"
#include "player/map_progress.h"

namespace tw {
namespace {

// Keeps the lists of background and tile pictures and the player's choice of each, held as indexes
// into those lists and mirrored in the settings store. The constructor builds the picture lists;
// Init then reads the stored choices and replaces any out of range, which lets the getters index
// without checking. Public calls that depend on stored state run Init on first use. Choosing a
// tile skin also chooses its background, and each change is stored before its event is raised.
constexpr const char* kMapSkinKey = "Map-Skin";

std::string Background(int32_t n) { return "skins/bg_" + std::to_string(n) + ".png"; }

// A whole decimal number, or nothing (no sign tricks, no trailing text).
std::optional<int32_t> Whole(std::string_view s) {
  int32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first character it cannot use, so "12a" is caught by the end check,
  // while an empty part or a number too large for 32 bits is caught by `ec`.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

}  // namespace

ThemeManager::ThemeManager() {
  // Makes 30 backgrounds, 0..29: 21 for the maps, the default at 21, and 22..29 for tile skins
  // 1..8.
  for (int32_t i = 0; i < kDefaultSkin + 9; ++i) skins.push_back(Background(i));
  skinListSprite = skins;
  // By map number: 0 has no map and shows the default; map m shows background m - 1.
  skinsThumb.push_back(Background(kDefaultSkin));
  for (int32_t m = 1; m <= kMapSkinCount; ++m) skinsThumb.push_back(Background(m - 1));
  const auto& tiles = rules::TileSkinSprites();
  std::vector<std::string>* fields[] = {&chessSprite1, &chessSprite2, &chessSprite3,
                                        &chessSprite4, &chessSprite5, &chessSprite6,
                                        &chessSprite7, &chessSprite8, &chessSprite9};
  for (size_t i = 0; i < tiles.size() && i < std::size(fields); ++i) *fields[i] = tiles[i];
  // front() needs a non-empty list, so the rules must supply at least one sprite for each of the
  // nine skins.
  for (const auto* s : {&chessSprite1, &chessSprite2, &chessSprite3, &chessSprite4, &chessSprite5,
                        &chessSprite6, &chessSprite7, &chessSprite8, &chessSprite9})
    chessSpriteThume.push_back(s->front());
}

// The flag is set last, so neither step may call a method that goes through EnsureInit: it would
// start Init again without end.
void ThemeManager::Init() {
  InitSkin();
  InitChess();
  inited_ = true;
}

void ThemeManager::InitSkin() {
  currentSkinIndex = SettingsStore::GetInt(kMapSkinKey, kDefaultSkin);
  if (currentSkinIndex < 0 || currentSkinIndex >= SkinCount()) {
    Log::Error("stored background " + std::to_string(currentSkinIndex) +
               " is not one of ours; using the default");
    currentSkinIndex = kDefaultSkin;
  }
  // Cleared first so that a repeated Init does not list the stored unlocks twice.
  unlockedSkinIndex.clear();
  const std::string stored = SettingsStore::GetString(unlockSkinKey);
  if (stored.empty()) return;
  std::string_view rest = stored;
  bool bad = false;
  // Splits at dashes and keeps what is readable: "3-7" gives 3 and 7, while "3--7" gives the same
  // two and marks the empty middle part as bad. The last part has no dash after it, so the exit
  // test comes after the part is handled.
  while (true) {
    size_t dash = rest.find('-');
    std::optional<int32_t> n = Whole(rest.substr(0, dash));
    if (n && *n >= 0 && *n < SkinCount())
      unlockedSkinIndex.push_back(*n);
    else
      bad = true;
    if (dash == std::string_view::npos) break;
    rest.remove_prefix(dash + 1);
  }
  if (bad) Log::Error("skipped unreadable parts of the unlocked backgrounds \"" + stored + "\"");
}

void ThemeManager::InitChess() {
  // Must come before the range check: ChessSkinCount is the size of this list, and an empty one
  // would reject every stored index.
  allChessSprite = {chessSprite1, chessSprite2, chessSprite3, chessSprite4, chessSprite5,
                    chessSprite6, chessSprite7, chessSprite8, chessSprite9};
  currentChessSkinIndex = SettingsStore::GetInt(chessSkinKey, 0);
  if (currentChessSkinIndex < 0 || currentChessSkinIndex >= ChessSkinCount()) {
    Log::Error("stored tile skin " + std::to_string(currentChessSkinIndex) +
               " is not one of ours; using the first");
    currentChessSkinIndex = 0;
  }
}

void ThemeManager::EnsureInit() const {
  // Screens and tools may ask before the start-up sequence ran; the record is read on first use.
  if (!inited_) const_cast<ThemeManager*>(this)->Init();
}

const std::string& ThemeManager::CurrentSkin() const {
  EnsureInit();
  return skins[static_cast<size_t>(currentSkinIndex)];
}

const std::string& ThemeManager::CurrentPlayUISkin() const {
  EnsureInit();
  // ChooseSkin sets this key, so the play screen shows the default until a background or tile skin
  // has been chosen.
  return SettingsStore::HasKey(NoFirstSkinKey) ? CurrentSkin() : skins[kDefaultSkin];
}

const std::vector<std::string>& ThemeManager::CurrentChessSkin() const {
  EnsureInit();
  return allChessSprite[static_cast<size_t>(currentChessSkinIndex)];
}

void ThemeManager::ChooseSkin(int32_t index) {
  EnsureInit();
  if (index < 0 || index >= SkinCount()) {
    Log::Error("no background " + std::to_string(index));
    return;
  }
  // The choice and its marker are stored as one batch, since CurrentPlayUISkin ignores the choice
  // without the marker.
  SettingsStore::Batch([&] {
    SettingsStore::SetInt(kMapSkinKey, index);
    SettingsStore::SetInt(NoFirstSkinKey, 1);
  });
  currentSkinIndex = index;
  OnSkinUpdated.Raise();
}

void ThemeManager::ChooseChessSkin(int32_t index) {
  EnsureInit();
  if (index < 0 || index >= ChessSkinCount()) {
    Log::Error("no tile skin " + std::to_string(index));
    return;
  }
  SettingsStore::SetInt(chessSkinKey, index);
  currentChessSkinIndex = index;
  // Replaces the chosen background too: tile skin 0 brings background 0, 4 brings 25 and 8 brings
  // 29, the last. The tile index is already updated, so listeners to either event see the new
  // pair.
  ChooseSkin(index == 0 ? 0 : index + kDefaultSkin);
  OnChessSkinUpdated.Raise();
}

void ThemeManager::UnlockSkin(int32_t index) {
  EnsureInit();
  if (index < 0 || index >= SkinCount()) {
    Log::Error("no background " + std::to_string(index) + " to unlock");
    return;
  }
  // The list in memory and the stored text grow together: "3" becomes "3-7" after unlocking 7. An
  // index unlocked twice is listed twice, which does not change what IsSkinUnlock answers.
  unlockedSkinIndex.push_back(index);
  std::string stored = SettingsStore::GetString(unlockSkinKey);
  SettingsStore::SetString(unlockSkinKey,
                           stored.empty() ? std::to_string(index) : stored + "-" + std::to_string(index));
}

bool ThemeManager::IsSkinUnlock(int32_t index) const {
  EnsureInit();
  // The default and the tile skin backgrounds, 21 and up, are always open. A lower one needs its
  // map's progress or an entry in the unlocked list, and without a current MapProgress only the
  // list counts.
  if (index >= kMapSkinCount) return true;
  if (const MapProgress* maps = MapProgress::Current(); maps && maps->IsMapUnlock(index)) return true;
  for (int32_t u : unlockedSkinIndex)
    if (u == index) return true;
  return false;
}

}  // namespace tw
