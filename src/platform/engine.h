// The frame loop: one scene, its input, the tween engine and the scheduler, on one back end.
#pragma once
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/event.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/scene_draw.h"

namespace tw {

class Engine {
 public:
  // backend may be null: logic only, nothing drawn (rule tests, tools).
  explicit Engine(Backend* backend, Vec2 screenSize = {720, 1280});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine that is running (one at a time).
  static Engine* Current();

  Scene& scene() { return scene_; }
  Input& input() { return input_; }
  Backend* backend() const { return backend_; }

  // One frame of `dt` seconds, in this order: posted completions and input events, every-frame
  // callbacks, tweens, timers and timed sequences, fixed steps (0.02 s), deferred destroys, layouts,
  // drawing.
  void Frame(float dt, bool draw = true);
  // Events injected by tests and the bot; handled at the start of the next frame, like real input.
  void PushEvent(const InputEvent& e) { injected_.push_back(e); }
  void Draw();

  double time() const { return time_; }
  float deltaTime() const { return deltaTime_; }
  long frameCount() const { return frameCount_; }
  bool quitRequested() const { return quit_; }
  void RequestQuit() { quit_ = true; }
  const DrawStats& lastDrawStats() const { return drawStats_; }

  static constexpr float kFixedStep = 0.02f;

 private:
  Backend* backend_;
  Scene scene_;
  Input input_;
  std::vector<InputEvent> injected_, polled_;
  double time_ = 0;
  float deltaTime_ = 0;
  float fixedAccumulator_ = 0;
  long frameCount_ = 0;
  bool quit_ = false;
  DrawStats drawStats_;
};

}  // namespace tw
