// The frame loop.
#include "platform/engine.h"

#include <algorithm>

#include "platform/main_queue.h"
#include "platform/scheduler.h"
#include "platform/tween.h"

namespace tw {

Engine::Engine(Backend* backend, Vec2 screenSize, EngineState* state)
    : backend_(backend), state_(state ? state : &EngineState::Current()), input_(scene_) {
  scene_.SetScreenSize(backend ? backend->ScreenSize() : screenSize);
  // Whatever was made with no engine running was never stepped and never will be.
  TweenEngine::Detached().Clear();
  Scheduler::Detached().Clear();
  state_->engine = this;
}

Engine::~Engine() {
  EngineState::Scope scope(*state_);
  tweens_.Clear();
  timers_.Clear();
  // The scene goes while this is still the running engine, so destruction callbacks that cancel or
  // start timers reach this engine's; what they start ends right after.
  scene_.Teardown();
  tweens_.Clear();
  timers_.Clear();
  if (state_->engine == this) state_->engine = nullptr;
}

Engine* Engine::Current() { return EngineState::Current().engine; }

void Engine::Frame(float dt, bool draw) {
  EngineState::Scope scope(*state_);
  deltaTime_ = dt;
  time_ += dt;
  ++frameCount_;
  WallClock::Elapse(dt);

  MainQueue::Drain();
  polled_.clear();
  if (backend_) backend_->PollEvents(polled_);
  polled_.insert(polled_.end(), injected_.begin(), injected_.end());
  injected_.clear();
  for (auto& e : polled_) {
    switch (e.type) {
      case InputEvent::Type::Quit:
        quit_ = true;
        break;
      case InputEvent::Type::FocusGained:
        scene_.BroadcastFocus(true);
        break;
      case InputEvent::Type::FocusLost:
        scene_.BroadcastFocus(false);
        break;
      case InputEvent::Type::Pause:
        NotePause(true);
        scene_.BroadcastPause(true);
        break;
      case InputEvent::Type::Resume:
        NotePause(false);
        scene_.BroadcastPause(false);
        break;
      default:
        input_.Handle(e);
        break;
    }
  }

  scene_.UpdateBehaviours(dt);
  timers_.UpdateFrameCallbacks(dt);
  tweens_.Update(dt);
  timers_.UpdateTimers(dt);

  fixedAccumulator_ += dt;
  int steps = 0;
  while (fixedAccumulator_ >= kFixedStep - 1e-6f && steps < 10) {
    fixedAccumulator_ -= kFixedStep;
    scene_.FixedUpdateBehaviours(kFixedStep);
    timers_.UpdateFixed(kFixedStep);
    ++steps;
  }
  if (steps == 10) fixedAccumulator_ = 0;  // a stall is not made up for

  scene_.FlushDestroys();
  scene_.ApplyLayouts();
  if (draw) Draw();
}

void Engine::NotePause(bool pause) {
  if (pause == paused_) return;  // a second pause (or a resume without one) changes nothing
  paused_ = pause;
  if (pause) {
    pausedAt_ = WallClock::Now();
    return;
  }
  // A clock set back while paused does not make the pause negative.
  lastPauseSeconds_ = std::max(0.0, WallClock::Now().TotalSeconds() - pausedAt_.TotalSeconds());
  totalPauseSeconds_ += lastPauseSeconds_;
  Resumed.Raise(lastPauseSeconds_);
}

void Engine::Draw() {
  if (!backend_) return;
  EngineState::Scope scope(*state_);
  backend_->BeginFrame(Color::Rgb(0x1d2433));
  drawStats_ = DrawScene(scene_, *backend_, input_.pressedButton(), time_);
  backend_->EndFrame();
}

}  // namespace tw
