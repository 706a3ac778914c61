// Sound clips and background music. Without an audio device everything is silent, never an error.
#pragma once
#include <string>

namespace tw {

class Sound {
 public:
  // Opens the audio device; false (and silence from then on) when there is none.
  static bool Init();
  static void Shutdown();
  static bool Available();
  // Clip names: "click", "match", "fly", "win", "lose", "coin", … (data/sound/<name>.wav, or a
  // built-in synthesised clip of that name).
  static void PlayClip(const std::string& name, float volume = 1.f);
  static void PlayMusic(const std::string& name, float volume = 1.f);
  static void StopMusic();
  static void PauseAll();
  static void ResumeAll();
};

}  // namespace tw
