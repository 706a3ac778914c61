// The frame loop.
#include "platform/engine.h"

#include "platform/main_queue.h"
#include "platform/scheduler.h"
#include "platform/tween.h"

namespace tw {
namespace {
Engine* g_current = nullptr;
}

Engine::Engine(Backend* backend, Vec2 screenSize) : backend_(backend), input_(scene_) {
  scene_.SetScreenSize(backend ? backend->ScreenSize() : screenSize);
  g_current = this;
}

Engine::~Engine() {
  TweenEngine::Clear();
  Scheduler::Clear();
  if (g_current == this) g_current = nullptr;
}

Engine* Engine::Current() { return g_current; }

void Engine::Frame(float dt, bool draw) {
  deltaTime_ = dt;
  time_ += dt;
  ++frameCount_;

  MainQueue::Drain();
  polled_.clear();
  if (backend_) backend_->PollEvents(polled_);
  polled_.insert(polled_.end(), injected_.begin(), injected_.end());
  injected_.clear();
  for (auto& e : polled_) {
    switch (e.type) {
      case InputEvent::Type::Quit: quit_ = true; break;
      case InputEvent::Type::FocusGained: scene_.BroadcastFocus(true); break;
      case InputEvent::Type::FocusLost: scene_.BroadcastFocus(false); break;
      case InputEvent::Type::Pause: scene_.BroadcastPause(true); break;
      case InputEvent::Type::Resume: scene_.BroadcastPause(false); break;
      default: input_.Handle(e); break;
    }
  }

  scene_.UpdateBehaviours(dt);
  Scheduler::UpdateFrameCallbacks(dt);
  TweenEngine::Update(dt);
  Scheduler::UpdateTimers(dt);

  fixedAccumulator_ += dt;
  int steps = 0;
  while (fixedAccumulator_ >= kFixedStep - 1e-6f && steps < 10) {
    fixedAccumulator_ -= kFixedStep;
    scene_.FixedUpdateBehaviours(kFixedStep);
    Scheduler::UpdateFixed(kFixedStep);
    ++steps;
  }
  if (steps == 10) fixedAccumulator_ = 0;  // a stall is not made up for

  scene_.FlushDestroys();
  scene_.ApplyLayouts();
  if (draw) Draw();
}

void Engine::Draw() {
  if (!backend_) return;
  backend_->BeginFrame(Color::Rgb(0x1d2433));
  drawStats_ = DrawScene(scene_, *backend_, input_.pressedButton());
  backend_->EndFrame();
}

}  // namespace tw
