// Backgrounds and tile skins.
#include "player/theme_manager.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "player/map_progress.h"
#include "platform/log.h"
#include "platform/settings_store.h"

namespace tw {
namespace {

// Holds the number of the chosen background; without it InitSkin takes kDefaultSkin.
constexpr const char* kMapSkinKey = "Map-Skin";

// Turns picture codes into resource names, "1F34E" into "emoji/1F34E", and keeps their order,
// which matters because the first one becomes the skin's thumbnail.
std::vector<std::string> Emoji(std::initializer_list<const char*> codes) {
  std::vector<std::string> v;
  for (const char* c : codes) v.push_back(std::string("emoji/") + c);
  return v;
}

std::string Background(int32_t n) { return "skins/bg_" + std::to_string(n) + ".png"; }

// A whole decimal number, or nothing (no sign tricks, no trailing text).
std::optional<int32_t> Whole(std::string_view s) {
  // The parser reports overflow through ec and stops at the first character that doesn't fit, so
  // "12a" is caught by comparing end with the end of the text. It skips no leading spaces and
  // takes no plus sign.
  int32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

}  // namespace

// Builds the picture lists without touching the settings; the player's choices and allChessSprite
// are filled by Init.
ThemeManager::ThemeManager() {
  // Thirty backgrounds, 0 to 29: 0-20 for the maps, 21 the default, and 22-29 for tile skins 1 to
  // 8.
  for (int32_t i = 0; i < kDefaultSkin + 9; ++i) skins.push_back(Background(i));
  skinListSprite = skins;
  // By map number: 0 has no map and shows the default; map m shows background m - 1.
  skinsThumb.push_back(Background(kDefaultSkin));
  // Gives 22 entries in all; map 1 shows bg_0 and map 21 shows bg_20.
  for (int32_t m = 1; m <= kMapSkinCount; ++m) skinsThumb.push_back(Background(m - 1));
  // Every skin has the same number of pictures, so a level deals the same kinds whatever the skin.
  // Within a skin the pictures differ in outline and colour, so none is mistaken at tile size.
  chessSprite1 = Emoji({"1F34E", "1F350", "1F34A", "1F34B", "1F34C", "1F349", "1F347", "1F353", "1F352",
                        "1F351", "1F34D", "1F95D", "1F965", "1F951", "1F955", "1F33D", "1F346", "1F344",
                        "1F966", "1F950", "1F9C0", "1F369", "1F36A", "1F36D", "1F9C1", "1F366"});  // fruit
  // Each of the nine lists has 26 entries, so adding or removing a picture means doing the same in
  // the others. A picture must be unique within its own list only: 1F98B is both here and in the
  // garden list.
  chessSprite2 = Emoji({"1F436", "1F431", "1F993", "1F989", "1F430", "1F98A", "1F43B", "1F43C", "1F428",
                        "1F98C", "1F994", "1F42E", "1F437", "1F438", "1F435", "1F414", "1F427", "1F426",
                        "1F984", "1F98B", "1F41D", "1F41E", "1F422", "1F40D", "1F992", "1F418"});  // animals
  chessSprite3 = Emoji({"1F36C", "1F36D", "1F36B", "1F369", "1F36A", "1F382", "1F370", "1F9C1", "1F967",
                        "1F36E", "1F36F", "1F366", "1F367", "1F368", "1F361", "1F95E", "1F9C7", "1F950",
                        "1F968", "1F37F", "1F95C", "1F9CB", "1F95B", "1F375", "1F9C3", "1F960"});  // sweets
  chessSprite4 = Emoji({"1F354", "1F355", "1F32D", "1F35F", "1F32E", "1F32F", "1F96A", "1F373", "1F95A",
                        "1F953", "1F357", "1F356", "1F364", "1F363", "1F359", "1F35C", "1F35D", "1F372",
                        "1F957", "1F96F", "1F35E", "1F96B", "1F95F", "1F362", "1F371", "1F958"});  // meals
  chessSprite5 = Emoji({"1F41F", "1F420", "1F421", "1F988", "1F42C", "1F433", "1F419", "1F991", "1F990",
                        "1F99E", "1F980", "1F41A", "1F9AD", "1F9AA", "1FAB8", "1F30A", "2693",  "26F5",
                        "1F3DD", "1F3A3", "1F3D6", "1F6DF", "1F40A", "1F9A6", "1F9A9", "1F427"});  // sea
  chessSprite6 = Emoji({"1F339", "1F33B", "1F337", "1F33A", "1F338", "1F98B", "1F490", "1FAB7", "1F335",
                        "1F334", "1F332", "1F333", "1F331", "1F340", "1F341", "1F344", "1F33E", "1FAB4",
                        "1F41D", "1F40C", "1F330", "1FAB5", "1F308", "1F319", "1F31E", "1F41E"});  // garden
  chessSprite7 = Emoji({"26BD",  "1F3C0", "1F3C8", "26BE",  "1F3BE", "1F93F", "1F3B1", "1F3D3", "1F3F8",
                        "1F3D2", "1F94C", "26F3",  "1F3F9", "1F94A", "1F94B", "1F6F9", "26F8",  "1F3B2",
                        "1F6F7", "1F3AF", "1F3B3", "1F3C6", "1F3C5", "1F94F", "1FA81", "1F3BD"});  // sports
  chessSprite8 = Emoji({"1F697", "1F695", "1F68C", "1F693", "1F6A8", "1F692", "1F69A", "1F69C", "1F3CE",
                        "1F3CD", "1F6B2", "1F6F4", "1F682", "1F684", "1F68B", "2708",  "1F681", "1F680",
                        "1F6F8", "1F6A2", "1F6A4", "1F6A0", "1F3A0", "1F6FA", "1F6A5", "1F6F6"});  // vehicles
  chessSprite9 = Emoji({"1F4A1", "1F381", "1F388", "1F380", "1F4F7", "1F4FA", "260E",  "23F0",  "1F511",
                        "1F512", "1F514", "1F4DA", "2702",  "1F58D", "1F4CE", "1F9F2", "1F528", "1F50B",
                        "1F3A8", "1F3B8", "1F941", "1F3BA", "1F451", "1F48E", "1F453", "1F9F8"});  // objects
  // Must follow the same order as allChessSprite in InitChess, so that thumbnail i shows tile skin
  // i. front() needs every list to be non-empty.
  for (const auto* s : {&chessSprite1, &chessSprite2, &chessSprite3, &chessSprite4, &chessSprite5,
                        &chessSprite6, &chessSprite7, &chessSprite8, &chessSprite9})
    chessSpriteThume.push_back(s->front());
}

// The flag is set last, so nothing called from InitSkin or InitChess may go through EnsureInit:
// that would start Init again without end.
void ThemeManager::Init() {
  InitSkin();
  InitChess();
  inited_ = true;
}

void ThemeManager::InitSkin() {
  currentSkinIndex = SettingsStore::GetInt(kMapSkinKey, kDefaultSkin);
  // CurrentSkin indexes skins without a check of its own and relies on this one. The fallback
  // changes the member, not the stored setting.
  if (currentSkinIndex < 0 || currentSkinIndex >= SkinCount()) {
    Log::Error("stored background " + std::to_string(currentSkinIndex) +
               " is not one of ours; using the default");
    currentSkinIndex = kDefaultSkin;
  }
  // Emptied first, so that a repeated call doesn't list the stored numbers twice.
  unlockedSkinIndex.clear();
  const std::string stored = SettingsStore::GetString(unlockSkinKey);
  // Leaves before the loop, which would count the empty text as one unreadable part.
  if (stored.empty()) return;
  std::string_view rest = stored;
  bool bad = false;
  while (true) {
    size_t dash = rest.find('-');
    // With no dash left, the length is npos and the whole rest is taken. "3-x-40" keeps 3 and
    // skips x, which is no number, and 40, which is past the last background.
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

// The position in this list is the tile skin number that the settings store, so reordering it
// would change the skin players have chosen.
void ThemeManager::InitChess() {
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

// Refers to an entry of skins, which is filled in the constructor and not changed by the methods
// here.
const std::string& ThemeManager::CurrentSkin() const {
  EnsureInit();
  return skins[static_cast<size_t>(currentSkinIndex)];
}

// Until ChooseSkin has run once, the play screen gets the default background whatever number is
// stored. The presence of the key decides, not its value.
const std::string& ThemeManager::CurrentPlayUISkin() const {
  EnsureInit();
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
  // Both keys go in one commit: with the number stored but the flag lost, CurrentPlayUISkin would
  // go on showing the default.
  SettingsStore::Batch([&] {
    SettingsStore::SetInt(kMapSkinKey, index);
    SettingsStore::SetInt(NoFirstSkinKey, 1);
  });
  // Set before the notice, so that handlers asking for CurrentSkin get the new one.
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
  // Set ahead of ChooseSkin, whose notice would otherwise reach handlers while the old tile skin
  // is still current.
  currentChessSkinIndex = index;
  // A tile skin brings its background along, replacing one chosen earlier: tile skin 3 selects 24,
  // and the last one, 8, selects 29, the highest there is.
  ChooseSkin(index == 0 ? 0 : index + kDefaultSkin);
  OnChessSkinUpdated.Raise();
}

void ThemeManager::UnlockSkin(int32_t index) {
  EnsureInit();
  if (index < 0 || index >= SkinCount()) {
    Log::Error("no background " + std::to_string(index) + " to unlock");
    return;
  }
  unlockedSkinIndex.push_back(index);
  std::string stored = SettingsStore::GetString(unlockSkinKey);
  // Appends in the form InitSkin reads: "3-7" and 12 become "3-7-12". The first number gets no
  // dash, as a leading one would be read as an empty part. Unlocking the same background twice
  // lists it twice, which doesn't change what IsSkinUnlock answers.
  SettingsStore::SetString(unlockSkinKey,
                           stored.empty() ? std::to_string(index) : stored + "-" + std::to_string(index));
}

// Backgrounds from 21 up have no lock. Below that, either an unlocked map or an entry in the
// player's own list is enough; while no map manager is registered, the list alone decides.
bool ThemeManager::IsSkinUnlock(int32_t index) const {
  EnsureInit();
  if (index >= kMapSkinCount) return true;
  if (const MapProgress* maps = MapProgress::Current(); maps && maps->IsMapUnlock(index)) return true;
  for (int32_t u : unlockedSkinIndex)
    if (u == index) return true;
  return false;
}

}  // namespace tw
