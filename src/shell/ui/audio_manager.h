// Sound effects and background music: the player's two switches, the clips, the click on buttons.
#pragma once
#include <memory>
#include <string>

#include "platform/event.h"
#include "platform/scene.h"
#include "platform/scheduler.h"
#include "platform/singleton.h"

namespace tw {

class Tween;

// Loops the main tune while music is on.
class BackgroundMusic {
 public:
  std::string MusicMain = "music_main";

  // Plays one second after it starts, if music is on by then.
  void Start();
  void Stop();
  void Play();
  void Pause();
  void PauseMusic();  // muted, keeps its place
  void ResumeMusic();
  bool isPlaying() const { return playing_; }
  bool isMuted() const { return muted_; }

 private:
  TimerHandle startTimer_;
  Subscription statusSub_;
  bool playing_ = false;
  bool muted_ = false;
  Lifetime lifetime_;  // the start timer calls into this object
};

class AudioManager : public Singleton<AudioManager> {
 public:
  static constexpr const char* kSoundKey = "isSoundEnabled";
  static constexpr const char* kMusicKey = "isMusicEnabled";

  bool isSoundEnabled = true;
  bool isMusicEnabled = true;
  // Clip names (platform/sound.h).
  std::string clickSound = "clickSound";
  std::string clickChess = "clickChess";
  std::string clearChess = "clearChess";
  std::string openChest = "openChest";
  std::string collectionCoinsSound = "collectionCoinsSound";
  std::string collectPiggyBankCoins = "collectPiggyBankCoins";
  std::string readyGo = "readyGo";

  static inline Event<bool> OnSoundStatusChangedEvent;
  static inline Event<bool> OnMusicStatusChangedEvent;

  AudioManager();
  ~AudioManager();

  // Reads the switches and starts the music; the first instance() does it once.
  void Enable();

  void PlayButtonClickSound();
  void PlaySound(const std::string& clip, float volumeScale = 1.f);
  void ToggleSoundStatus();
  void ToggleMusicStatus();
  void PauseAllSound();
  void ResumeAllSound();

  // The effect player's volume (0..1); muted while paused.
  float effectVolume() const { return effectMuted_ ? 0.f : effectVolume_; }
  BackgroundMusic& music() { return music_; }

  // Every clip asked for, in order, after the switches and the mute were applied (tests listen).
  static inline Event<const std::string&, float> OnPlay;

 private:
  BackgroundMusic music_;
  Subscription clickSub_;
  float effectVolume_ = 1.f;
  bool effectMuted_ = false;
  bool enabled_ = false;
  std::weak_ptr<Tween> volumeTween_;
  Lifetime lifetime_;  // the volume tween writes into this object
};

// On a button: whether its click plays the click sound (read when the press begins).
class ButtonAudioListener : public Behaviour {
 public:
  bool isActive = true;
  bool _isActive = true;
  unsigned pointerMask() const override { return kPointerDown; }
  void OnPointerDown(PointerEvent&) override { _isActive = isActive; }
  std::unique_ptr<Behaviour> CloneBehaviour() const override;
};

// The two switches of the settings screen: a press plays the click (before the change) and toggles.
class MusicButton : public Behaviour {
 public:
  NodeRef btnMusicImage;
  std::string musicOnSprite = "emoji/1F3B5";
  std::string musicOffSprite = "emoji/1F507";
  void Bind(Binder& b) override;
  void Awake() override;
  void Press();
  void Show(bool on);
};

class SoundButton : public Behaviour {
 public:
  NodeRef btnSoundImage;
  std::string soundOnSprite = "emoji/1F50A";
  std::string soundOffSprite = "emoji/1F507";
  void Bind(Binder& b) override;
  void Awake() override;
  void Press();
  void Show(bool on);
};

}  // namespace tw
