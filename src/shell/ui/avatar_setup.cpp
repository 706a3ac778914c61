// The portrait badge: an avatar in its frame with a name, the player's own or another's.
#include "shell/ui/avatar_setup.h"

#include "platform/screen_helpers.h"
#include "player/avatar_manager.h"
#include "player/game_user_data.h"

namespace tw {

using ui::SetSprite;
using ui::SetText;

void AvatarSetup::Bind(Binder& b) {
  b("avatar", avatar);
  b.Optional("avatarBoard", avatarBoard);
  b.Optional("nameText", nameText);
}

void AvatarSetup::Awake() {
  Listen(AvatarManager::OnAvatarChange, [this] { Refresh(); });
  Listen(GameUserData::OnLoginStatusUpdated, [this] { Refresh(); });
}

void AvatarSetup::SetupWithMyInfo() {
  isMy = true;
  SetupWithInfo(GameUserData::instance().data.myInfo);
}

void AvatarSetup::SetupWithInfo(const ManInfo& m) {
  SetSprite(avatar, AvatarManager::AvatarSprite(m.Avatar));
  SetSprite(avatarBoard, AvatarManager::FrameSprite(m.Frame));
  SetText(nameText, m.Name.empty() ? "Me" : m.Name);
}

void AvatarSetup::Refresh() {
  if (isMy) SetupWithMyInfo();
}

}  // namespace tw
