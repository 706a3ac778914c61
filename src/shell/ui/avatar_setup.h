// The portrait badge: an avatar in its frame with a name (the player's own, an opponent's, a
// leaderboard row's), kept up to date for the player's own.
#pragma once
#include "platform/scene.h"
#include "player/user_data.h"

namespace tw {

class AvatarSetup : public Behaviour {
 public:
  NodeRef avatar, avatarBoard, nameText;
  bool isMy = false;

  void Bind(Binder& b) override;
  void Awake() override;
  void SetupWithMyInfo();
  void SetupWithInfo(const ManInfo& avatarModel);
  void Refresh();
};

}  // namespace tw
