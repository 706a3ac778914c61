// The test bot on the real tap path: it picks a tile with the shared bot rules and taps the tile's
// node through the input routing, like a finger would.
#pragma once
#include <functional>
#include <string>

#include "core/scene_singleton.h"

namespace tw {

class AutoPlayer : public SceneSingleton<AutoPlayer> {
 public:
  static constexpr const char* kTypeName = "AutoPlayer";

  float tapInterval = 0.5f;  // game seconds between taps
  // Called once per finished level: "level 5 won".
  std::function<void(const std::string&)> report;
  bool quitWhenDone = false;

  void Awake() override;
  void Update(float dt) override;
  void OnDestroy() override { UnregisterSingleton(); }

  int levelsFinished() const { return finished_; }
  // The tile the bot would tap now, or -1.
  static int ChooseTile();
  // Presses and releases the pointer over a node's centre (queued for the next frame).
  static bool TapNodeCentre(Node* node);

 private:
  float wait_ = 0;
  int finished_ = 0;
};

}  // namespace tw
