// Runs the engine headless on a stepped clock: advance time, tap nodes by path, read nodes, save PNGs.
// While a harness lives the wall clock follows its game time (from the time a test set, if any).
#pragma once
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/engine.h"

namespace tw {

class Harness {
 public:
  // draw = false skips the back end entirely (pure logic; nothing can be saved as PNG).
  explicit Harness(bool draw = true, Vec2 screen = {720, 1280});
  ~Harness();

  Engine& engine() { return *engine_; }
  Scene& scene() { return engine_->scene(); }
  Backend* backend() { return backend_.get(); }

  // Advances game time in frames of `dt` (1/60 s by default).
  void Step(float seconds, float dt = 1.f / 60.f);
  // Frames are not drawn (software drawing is slow); Screenshot draws the frame it saves.
  void Frame(float dt = 1.f / 60.f) { engine_->Frame(dt, false); }
  // Steps until the condition holds or `maxSeconds` of game time pass; returns whether it held.
  bool StepUntil(const std::function<bool()>& condition, float maxSeconds, float dt = 1.f / 60.f);

  // A node by its path from the scene root ("StartScreen/Canvas/Home/Play"), or the first node of
  // that name anywhere when the path has no '/'.
  Node* Find(const std::string& path) const;
  // Presses and releases the pointer over the centre of the node, through the real input routing,
  // and runs one frame. False (and nothing tapped) when the node is missing, hidden or covered by
  // another node that takes input.
  bool Tap(const std::string& path);
  bool TapNode(Node* node);
  // The screen point (top-left origin) at the centre of a node.
  Vec2 ScreenPointOf(const Node* node) const;

  bool Screenshot(const std::string& path);

 private:
  bool clockWasFixed_ = false, clockFollowed_ = false;
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace tw
