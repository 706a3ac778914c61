// Stands in for the maps where a test asks the player's looks about stars and open maps.
#pragma once
#include "player/map_progress.h"

namespace tw::testing {

struct FakeMapProgress : MapProgress {
  int32_t stars = 0;
  int openMaps = 0;  // maps 0 .. openMaps - 1 are open
  FakeMapProgress() { Register(this); }
  ~FakeMapProgress() override { Unregister(this); }
  int32_t AllStarCount() const override { return stars; }
  bool IsMapUnlock(int mapIndex) const override { return mapIndex < openMaps; }
};

}  // namespace tw::testing
