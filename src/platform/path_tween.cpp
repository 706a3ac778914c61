/*
 * Turns a polyline into running length totals, so that a fraction of the way becomes a distance
 * and then a point on one segment. The constructor builds the totals once. Playback through Apply
 * and PositionAt share that lookup.
 */
#include "platform/path_tween.h"

#include <algorithm>

namespace tw {

PathTween::PathTween(Node* node, std::vector<Vec2> localPoints, float duration)
    : Tween(duration), node_(node), points_(std::move(localPoints)) {
  cumulative_.assign(1, 0.f);
  for (size_t i = 1; i < points_.size(); ++i)
    cumulative_.push_back(cumulative_.back() + (points_[i] - points_[i - 1]).Length());
}

Vec2 PathTween::At(float fraction) const {
  if (points_.empty()) return {};
  if (points_.size() == 1 || Length() <= 0) return points_.front();
  float d = std::clamp(fraction, 0.f, 1.f) * Length();
  size_t i = 1;
  while (i + 1 < cumulative_.size() && cumulative_[i] < d) ++i;
  float seg = cumulative_[i] - cumulative_[i - 1];
  // Points (0,0), (3,0), (3,4) give totals 0, 3, 7: fraction 0.5 is distance 3.5, which lies 0.5 /
  // 4 = 0.125 into the second segment.
  float f = seg > 0 ? (d - cumulative_[i - 1]) / seg : 1.f;
  return Lerp(points_[i - 1], points_[i], f);
}

Vec2 PathTween::PositionAt(float seconds) const {
  float frac = duration() > 0 ? std::clamp(seconds / duration(), 0.f, 1.f) : 1.f;
  return At(EaseValue(ease(), frac));
}

void PathTween::Apply(float t) {
  if (Node* n = node_.get()) n->position = At(t);
}

namespace Tweens {

PathTween& LocalPath(Node* node, std::vector<Vec2> localPoints, float duration) {
  auto t = std::make_shared<PathTween>(node, std::move(localPoints), duration);
  if (!t->points().empty() && node) node->position = t->points().front();
  t->SetLink(NodeRef(node));
  TweenEngine::Add(t);
  return *t;
}

}  // namespace Tweens
}  // namespace tw
