// The deal: how many kinds a level has, which picture stands for each, and where each kind lies.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/rules/board_state.h"
#include "platform/random.h"

namespace tw::rules {

// K = min(max(3, difficulty), pictureCount). Without pictures (pictureCount <= 0) there is no cap
// (and without a difficulty row K is 3), so a deal never divides by zero.
int KindCount(int difficulty, int pictureCount);

// Fisher-Yates as the game's utility shuffles: n = size; while n > 1: k = random.Range(0, n);
// n = n - 1; swap items k and n.
void ShuffleList(std::span<int32_t> items, RandomStream& random);

// The picture selection: element k - 1 is the skin picture of kind k. With a difficulty row
// (`difficulty` set) the skin's pictures are shuffled (ShuffleList), then in a battle
// difficulty - random.Range(3, 6) is drawn, and the first KindCount pictures are taken. Without a
// row (no table, or a level at or past its end) all pictures in skin order, with no draw.
std::vector<int32_t> SelectPictures(int pictureCount, std::optional<int> difficulty, bool battle,
                                    RandomStream& random);

// ChessSkinChange: the picture of an ordinary tile after a new selection of K pictures is
// pictures[id mod K] (not id - 1, as at building). -1 without pictures.
int32_t SkinChangePicture(int32_t id, std::span<const int32_t> pictures);

// Kinds in board order before the shuffle: triples cycling 1, 2, ..., K, 1, ...
std::vector<int32_t> DealKinds(int tileCount, int kindCount);

// Unshuffled slots at the end of the board at level start: 3 before the first lesson is done
// (guideProgress <= 0, no draw), otherwise random.Range(2, 4).
int DrawKeep(int guideProgress, RandomStream& random);

// Bomb tiles of a battle board: 6 when random.Value() > 0.5, otherwise 9.
int DrawBombCount(RandomStream& random);

struct DealRequest {
  int pictureCount = 0;           // pictures of the current tile skin
  std::optional<int> difficulty;  // `Difficulty` of the level's row; empty without a row
  bool battle = false;            // battle: 3 to 5 kinds fewer
  bool bombs = false;             // the board has a bomb picture: the first 6 or 9 tiles are bombs
  int guideProgress = 0;          // GuideManager.MaxHelpFinishIndex()
  CoverMethod cover = CoverMethod::kBoxes;
};

struct DealResult {
  BoardState board;               // tile i lies at places[i]; board order = index order
  std::vector<int32_t> pictures;  // picture of kind k = pictures[k - 1]
  int kindCount = 0;
  int keep = 0;
  int bombCount = 0;
};

// CreatBoard's rules in the game's order of random draws: picture selection, kinds in triples,
// bombs, keep, then the swap shuffle of the first N - keep slots, all from `random`: the game passes
// its seeded game stream, so a seed fixes the deal; the level tools get the game's deal by passing
// the same request and a stream of their own seeded alike, on any thread.
DealResult CreatBoard(std::span<const TilePlace> places, const DealRequest& request, RandomStream& random);

}  // namespace tw::rules
