// Sound clips and background music. Without an audio device everything is silent, never an error.
#pragma once
#include <cstdint>
#include <string>

namespace tw {

class Sound {
 public:
  // Opens the audio device; false (and silence from then on) when there is none.
  static bool Init();
  static void Shutdown();
  static bool Available();
  // Clip names: data/sound/<name>.wav, or one of the built-in synthesised clips:
  // "click" ("button", "clickSound"), "tap" ("chess", "clickChess"), "match" ("pop", "clear",
  // "clearChess"), "fly" ("whoosh"), "coin" ("collectionCoinsSound"), "piggy" ("collectPiggyBankCoins"),
  // "chest" ("openChest"), "star", "win", "lose", "ready_go" ("readyGo"). Ignored while paused.
  static void PlayClip(const std::string& name, float volume = 1.f);
  // Clips asked for and not ignored (while paused), with or without a device: what the player would
  // have heard. Counts for the whole run.
  static uint64_t ClipsPlayed();
  // Loops data/sound/<name>.ogg/.mp3/.wav, or the built-in quiet tune when there is no such file.
  static void PlayMusic(const std::string& name, float volume = 1.f);
  static void StopMusic();
  static void PauseAll();
  static void ResumeAll();
};

}  // namespace tw
