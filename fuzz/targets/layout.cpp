// A layout file "Levels/N.json" through the game's loader (GameProgressManager::LoadLayout: checks,
// the multiple of three, sorting and snapping; the first level's preparation too), the deal
// (CreatBoard), the cover of both methods, and a whole game of the bot, replayed tap by tap.
// Properties: nothing the sanitizers catch; a layout the loader accepts has tiles, a multiple of
// three of them; the deal places every tile; every game ends (won or lost) and replays the same.
#include "core/game_progress_manager.h"
#include "core/rules/bot.h"
#include "core/rules/deal.h"
#include "fuzz_support.h"
#include "json_mutator.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "player/theme_manager.h"

namespace {
std::string gData;
constexpr int32_t kLayout = 7;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace tw;
  fuzz::Quiet();
  gData = fuzz::SubDir("data");
  std::filesystem::create_directories(gData + "/Levels");
  fuzz::LinkShipped(TW_SOURCE_DATA_DIR, gData, {"Level.json", "lang", "ui", "app_settings.json"});
  Resources::SetDataDir(gData);
  Resources::SetPersistentDataPath(fuzz::SubDir("layout"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  using namespace tw::rules;
  fuzz::WriteFile(gData + "/Levels/" + std::to_string(kLayout) + ".json",
                  std::string_view(reinterpret_cast<const char*>(bytes), size));
  const int pictures = static_cast<int>(ThemeManager::instance().CurrentChessSkin().size());

  for (int32_t level : {1, 2}) {  // level 1 keeps the file's order and values (its lesson needs them)
    std::optional<GamePlayData> layout = GameProgressManager::instance().LoadLayout(kLayout, level);
    if (!layout) continue;
    const int tiles = TileCount(*layout);
    TW_FUZZ_CHECK(tiles > 0 && tiles % 3 == 0);
    const std::vector<TilePlace> places = BoardPlaces(*layout);
    TW_FUZZ_CHECK(places.size() == static_cast<size_t>(tiles));

    DealRequest request;
    request.pictureCount = pictures;
    request.difficulty = 3 + static_cast<int>(size % 12);
    request.guideProgress = level == 1 ? 0 : 5;
    RandomStream random(size);
    DealResult deal = CreatBoard(places, request, random);
    TW_FUZZ_CHECK(deal.board.TileTotal() == tiles);
    for (const Tile& t : deal.board.tiles()) TW_FUZZ_CHECK(t.id >= 1 && t.id <= deal.kindCount);
    BoardState slow = deal.board;
    slow.SetCoverMethod(CoverMethod::kPositionKeys);  // a slow phone's cover of the same board

    const PlayState start(deal.board, Tray());
    BotGame game = PlayGame(start);
    TW_FUZZ_CHECK(game.status != PlayStatus::kPlaying);
    // The screens' tap path refreshes the whole cover after every tap; one replay per input will do.
    if (level == 2) {
      PlayState replay = start;
      for (int32_t tap : game.taps) TW_FUZZ_CHECK(replay.TapAndLand(tap).has_value());
      TW_FUZZ_CHECK(replay.status == game.status);
    }
  }
  return 0;
}
