// The test bot on the real tap path: it picks a tile with the shared bot rules and taps the tile's
// node through the input routing, like a finger would. Off the board it carries on like a player who
// only wants the next level: Play on the home page, Next on the win screen, restart on the loss screen,
// the obvious button of any other pop-up, and whatever a running lesson points at. It takes a video
// where one is offered for a revive (once per level) or a chest (once per offer); a test ad it watches
// to the end of its countdown and then closes.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene_singleton.h"

namespace tw {

class AutoPlayer : public SceneSingleton<AutoPlayer> {
 public:
  static constexpr const char* kTypeName = "AutoPlayer";

  float tapInterval = 0.5f;  // game seconds between taps
  // Called once per finished level: "level 5 won".
  std::function<void(const std::string&)> report;
  bool quitWhenDone = false;
  // A screen of its own over the game (the push mode) that the bot plays instead while it is set:
  // answers the node to tap now, or nullptr to wait.
  std::function<Node*()> screenTarget;
  // Other ways than the obvious one, for the modes the game opens from its home screen (battles, the
  // party): asked in order, the first answer wins. On the home screen: the node to tap instead of
  // Play, or nullptr. On a pop-up: the node to tap now, nullptr to wait, or nullopt to leave the
  // pop-up to the next one and finally to its obvious button.
  std::vector<std::function<Node*()>> homeTargets;
  std::vector<std::function<std::optional<Node*>(Node* popUp)>> popUpTargets;
  // Side errands between levels (the party games). While one is due the bot heads home from a result
  // screen instead of playing on; at each look an errand may act first (tap or open its screen) and
  // answers whether it did.
  struct Errand {
    std::function<bool()> due;
    std::function<bool()> step;
  };
  std::vector<Errand> errands;
  // Set before the modules' setups run: the run plays the push mode instead of the levels.
  bool pushMode = false;

  // A module's ways for the bot (its errands, targets and reports), set up on each new bot in the
  // order the modules registered; what a setup answers is kept as long as the bot lives. A setup
  // added again under its name replaces the first.
  using Setup = std::function<std::shared_ptr<void>(AutoPlayer& bot)>;
  static void AddSetup(const std::string& name, Setup setup);
  void RunSetups();

  void Awake() override;
  void Update(float dt) override;
  Node* HomeTarget() const;
  void OnDestroy() override { UnregisterSingleton(); }

  int levelsFinished() const { return finished_; }
  // The tile the bot would tap now, or -1.
  static int ChooseTile();
  // Presses and releases the pointer over a node's centre (queued for the next frame).
  static bool TapNodeCentre(Node* node);
  // The newest open pop-up, or nullptr.
  static Node* TopPopUp();
  // The button the bot presses on a pop-up to get on with playing, or nullptr (it waits).
  static Node* AdvanceButton(Node* popUp);
  // The video offer of a pop-up (revive, chest), or nullptr.
  static Node* VideoButton(Node* popUp);

 private:
  bool PlayBoard();
  bool RunErrands();
  bool ErrandDue() const;
  bool WatchTestAd(bool& tapped);
  Node* ChooseOnPopUp(Node* popUp);
  std::vector<std::shared_ptr<void>> kept_;
  std::vector<NodeRef> offersTried_;
  NodeRef revivedOn_;  // the level screen whose loss was revived already
  float wait_ = 0;
  int finished_ = 0;
};

}  // namespace tw
