// What the engine layer keeps between calls: the scene's lists, the random streams, the clock, the
// folders, the settings, the managers. Each subsystem keeps its own piece here rather than at file
// scope, so that a second engine, with a state of its own, can live in the same process, and a test
// starts from nothing by making a fresh state.
//
// One state is current at a time: the one a Scope made current, else the process's own. An Engine
// runs on the state that was current when it was made, and makes it current for each frame.
// What stays process-wide, on purpose: the log and the main thread's queue (other threads reach
// them and have no state of their own), the files held open for writing and the HTTP clients (a
// file and a socket are the process's), the controller factories (a table of the program's types),
// the audio device and the libraries opened at run time, and the timers and tweens made while no
// engine runs (nothing ever steps them; the next engine ends them).
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace tw {

class Behaviour;
class Engine;
class Node;

// The scene walks' lists (scene.cpp). Kept in the state itself, not as a piece, so that they outlast
// every piece: a behaviour enters them when it is attached, before its node is in any scene, and
// leaves them when it is destroyed, which a piece's destructor may cause.
struct SceneLists {
  // Behaviours with a Start of their own that has not run yet: while none of them sits in the shown
  // tree, the start walk has nothing to do.
  std::vector<Behaviour*> waitingStart;
  // Behaviours with a fixed step of their own: with none, the fixed-step walk is skipped.
  int fixedUpdaters = 0;
  // A walk going through a node's children, and their list as it was if it changed on the way.
  struct WalkFrame {
    Node* node = nullptr;
    bool copied = false;
    std::vector<std::shared_ptr<Node>> copy;
  };
  // Frames by depth; kept between walks, so that a walk allocates nothing while no list changes.
  std::vector<WalkFrame> walkStack;
  size_t walkDepth = 0;
};

class EngineState {
 public:
  EngineState();
  // Destroys the pieces newest first, with this state current, after running what other threads
  // posted for the main thread (it may still reach them).
  ~EngineState();
  EngineState(const EngineState&) = delete;
  EngineState& operator=(const EngineState&) = delete;

  static EngineState& Current();

  // This state's piece of type T (a subsystem's own struct), made on first use. Safe to call from
  // several threads at once.
  template <typename T>
  T& Get() {
    const size_t slot = SlotOf<T>();
    if (Piece* p = pieces_[slot].load(std::memory_order_acquire)) return static_cast<Held<T>*>(p)->value;
    return static_cast<Held<T>*>(Add(slot, std::make_unique<Held<T>>()))->value;
  }
  // The piece if it was made, else null.
  template <typename T>
  T* Find() {
    Piece* p = pieces_[SlotOf<T>()].load(std::memory_order_acquire);
    return p ? &static_cast<Held<T>*>(p)->value : nullptr;
  }

  // Makes a state current until the scope ends; the one before comes back then.
  class Scope {
   public:
    explicit Scope(EngineState& state);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    EngineState* previous_;
  };

  // The engine that runs on this state, if any.
  Engine* engine = nullptr;
  SceneLists scene;

 private:
  struct Piece {
    virtual ~Piece() = default;
  };
  template <typename T>
  struct Held final : Piece {
    T value{};
  };

  struct ProcessTag {};
  explicit EngineState(ProcessTag);
  // The state current when no Scope made another current: the game's, and the tools'.
  static EngineState& Process();

  // Slots are numbered once per type for the whole process, one for each subsystem and each
  // manager type; each state has its own pieces.
  static constexpr size_t kSlots = 256;
  static size_t NextSlot();
  template <typename T>
  static size_t SlotOf() {
    static const size_t slot = NextSlot();
    return slot;
  }
  Piece* Add(size_t slot, std::unique_ptr<Piece> made);

  std::array<std::atomic<Piece*>, kSlots> pieces_{};
  std::mutex mutex_;
  std::vector<size_t> order_;  // slots in the order their pieces were made
  bool process_ = false;
};

}  // namespace tw
