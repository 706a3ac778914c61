// A move along straight segments through points in the parent's local space, at constant speed.
// Its position is a function of its elapsed time alone, so a tween played backwards (a negative
// time scale) passes back through exactly the places it went through.
#pragma once
#include <vector>

#include "platform/tween.h"

namespace tw {

class PathTween : public Tween {
 public:
  PathTween(Node* node, std::vector<Vec2> localPoints, float duration);
  // The local position `seconds` after the start (eased like the tween), clamped to the path.
  Vec2 PositionAt(float seconds) const;
  // Sum of the segment lengths.
  float Length() const { return cumulative_.empty() ? 0.f : cumulative_.back(); }
  const std::vector<Vec2>& points() const { return points_; }

 protected:
  void Apply(float t) override;

 private:
  Vec2 At(float fraction) const;
  NodeRef node_;
  std::vector<Vec2> points_;
  std::vector<float> cumulative_;
};

namespace Tweens {
// Starts a path tween on `node` (linked to it): the node jumps to the first point and follows the
// rest. Chain settings on the result (SetEase, SetTimeScale, OnComplete).
PathTween& LocalPath(Node* node, std::vector<Vec2> localPoints, float duration);
}  // namespace Tweens

}  // namespace tw
