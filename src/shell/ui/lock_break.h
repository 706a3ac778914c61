// The lock of a mode's cover breaking open when the mode unlocks (the battle page and the task page's
// modes look the same).
#pragma once
#include <functional>
#include <string>

namespace tw {

class Node;

// `cover` is shown, with `lock` inside it. The lock shakes and swells, then takes the broken picture
// (brokenSprite is asked for at that moment) while the cover fades out; then the cover is hidden and
// `done` runs.
void BreakLock(Node* cover, Node* lock, std::function<std::string()> brokenSprite,
               std::function<void()> done);

}  // namespace tw
