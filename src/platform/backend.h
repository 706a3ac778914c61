// The window (or its headless twin): the frame's input events and the drawing back end.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/render.h"

namespace tw {

struct InputEvent {
  enum class Type {
    PointerDown,
    PointerUp,
    PointerMove,
    Quit,
    FocusGained,
    FocusLost,
    Pause,
    Resume,
    Key,
    TextInput
  };
  Type type = Type::PointerMove;
  Vec2 position;  // logical screen pixels, origin top-left
  int key = 0;    // SDL-independent key code for Key: the ASCII value, 8 = Backspace, 13 = Enter, 27 = Escape
  std::string text;  // TextInput: the typed text, UTF-8

  InputEvent() = default;
  InputEvent(Type t, Vec2 pos = {}, int k = 0, std::string typed = {})
      : type(t), position(pos), key(k), text(std::move(typed)) {}
};

struct BackendOptions {
  // SDL's dummy video driver and the software renderer; also the dummy audio driver, unless the
  // environment names SDL_VIDEODRIVER / SDL_AUDIODRIVER itself.
  bool headless = false;
  int width = 720;  // logical size: the phone's screen
  int height = 1280;
  std::string title = "Tilewright";
};

class Backend : public RenderBackend {
 public:
  // Appends this frame's events.
  virtual void PollEvents(std::vector<InputEvent>& out) = 0;
  // Seconds since start-up from a monotonic clock (real frame time in the window).
  virtual double Seconds() const = 0;
  // Turns the system's text input (typed characters, the on-screen keyboard) on while a text
  // field has the focus.
  virtual void SetTextInput(bool on) {}
};

// nullptr (and an error line) when SDL cannot start.
std::unique_ptr<Backend> CreateSdlBackend(const BackendOptions& options);

}  // namespace tw
