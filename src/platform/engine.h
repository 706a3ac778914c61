// The frame loop: one scene, its input, its tweens and timers, on one back end.
#pragma once
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/engine_state.h"
#include "platform/event.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/scene_draw.h"
#include "platform/scheduler.h"
#include "platform/tween.h"

namespace tw {

class Engine {
 public:
  // backend may be null: logic only, nothing drawn (rule tests, tools). The engine runs on `state`,
  // or on the state current now when none is given.
  explicit Engine(Backend* backend, Vec2 screenSize = {720, 1280}, EngineState* state = nullptr);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of the current state: the one whose frame runs, else the newest made on it.
  static Engine* Current();
  EngineState& state() { return *state_; }

  Scene& scene() { return scene_; }
  Input& input() { return input_; }
  // What TweenEngine:: and Scheduler:: reach while this engine runs.
  TweenRunner& tweens() { return tweens_; }
  TimerRunner& timers() { return timers_; }
  Backend* backend() const { return backend_; }

  // One frame of `dt` seconds, in this order: the wall clock (when it follows game time), posted
  // completions and input events, every-frame callbacks, tweens, timers and timed sequences, fixed
  // steps (0.02 s), deferred destroys, layouts, drawing.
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

  // App pause and resume, on the wall clock: whether the app is paused now, how long its last pause
  // lasted and all its pauses together, in seconds. Resumed is raised with the last pause's length
  // before any controller hears OnApplicationPause(false), so managers may read it there too.
  bool appPaused() const { return paused_; }
  double lastPauseSeconds() const { return lastPauseSeconds_; }
  double totalPauseSeconds() const { return totalPauseSeconds_; }
  Event<double> Resumed;

  static constexpr float kFixedStep = 0.02f;

 private:
  void NotePause(bool pause);

  Backend* backend_;
  EngineState* state_;
  // Declared before the scene: controllers' destruction callbacks may still reach them.
  TweenRunner tweens_;
  TimerRunner timers_;
  Scene scene_;
  Input input_;
  std::vector<InputEvent> injected_, polled_;
  double time_ = 0;
  float deltaTime_ = 0;
  float fixedAccumulator_ = 0;
  long frameCount_ = 0;
  bool quit_ = false;
  DrawStats drawStats_;
  bool paused_ = false;
  DateTime pausedAt_;
  double lastPauseSeconds_ = 0, totalPauseSeconds_ = 0;
};

}  // namespace tw
