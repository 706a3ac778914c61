// Sound and music.
#include "shell/ui/audio_manager.h"

#include "platform/input.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/settings_store.h"
#include "platform/sound.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "player/common_util.h"

namespace tw {

// ---- BackgroundMusic ----------------------------------------------------------------------------

void BackgroundMusic::Start() {
  // Comparing with playing_ makes a repeated "on" harmless: the tune is not started again while it
  // already plays.
  statusSub_ = AudioManager::OnMusicStatusChangedEvent.Add([this](bool on) {
    if (on && !playing_) Play();
    if (!on && playing_) Pause();
  });
  // The switch is read when the timer fires, not here, so music turned off within that second
  // stays off.
  startTimer_ = Scheduler::Delay(lifetime_, 1.f, [this] {
    if (AudioManager::HasInstance() && AudioManager::instance().isMusicEnabled) Play();
  });
}

// The timer and the subscription go first, since either could call Play again after the music has
// stopped.
void BackgroundMusic::Stop() {
  startTimer_.Cancel();
  statusSub_.Reset();
  if (playing_) Sound::StopMusic();
  playing_ = false;
}

void BackgroundMusic::Play() {
  playing_ = true;
  // While muted the tune still starts, at volume 0, and counts as playing, so ResumeMusic can make
  // it audible later.
  Sound::PlayMusic(MusicMain, muted_ ? 0.f : 1.f);
}

void BackgroundMusic::Pause() {
  // The tune starts over when it comes back; nobody hears the difference in a quiet loop.
  playing_ = false;
  Sound::StopMusic();
}

// Leaves playing_ as it is, unlike Pause: muting and the player's switch are separate states, and
// ResumeMusic raises the volume only if the switch has not stopped the tune meanwhile.
void BackgroundMusic::PauseMusic() {
  Log::Info("PauseMusic()");
  muted_ = true;
  if (playing_) Sound::PlayMusic(MusicMain, 0.f);
}

void BackgroundMusic::ResumeMusic() {
  muted_ = false;
  if (playing_) Sound::PlayMusic(MusicMain, 1.f);
}

// ---- AudioManager -------------------------------------------------------------------------------

AudioManager::AudioManager() {
  // Every button click sounds, unless the button says otherwise or plays its own.
  clickSub_ = Input::OnButtonClick().Add([this](Node* button) {
    // Reads _isActive, the copy taken at pointer down, so a change to isActive during the press
    // counts from the next press on.
    if (button)
      if (auto* l = button->GetBehaviour<ButtonAudioListener>(); l && !l->_isActive) return;
    PlayButtonClickSound();
  });
  Enable();
}

AudioManager::~AudioManager() {
  music_.Stop();
  // The tween writes effectVolume_, so it must not outlive this object.
  if (auto t = volumeTween_.lock()) t->Kill();
}

// Further calls return at once; a second pass would start the music again and replace its timer
// and subscription.
void AudioManager::Enable() {
  if (enabled_) return;
  enabled_ = true;
  isSoundEnabled = CommonUtil::GetPlayerPrefsBool(kSoundKey, true);
  isMusicEnabled = CommonUtil::GetPlayerPrefsBool(kMusicKey, true);
  // Both flags begin as true, so only a stored "off" is news to listeners.
  if (!isSoundEnabled) OnSoundStatusChangedEvent.Raise(false);
  if (!isMusicEnabled) OnMusicStatusChangedEvent.Raise(false);
  music_.Start();
}

void AudioManager::PlayButtonClickSound() {
  if (isSoundEnabled && !clickSound.empty()) PlaySound(clickSound, 1.f);
}

void AudioManager::PlaySound(const std::string& clip, float volumeScale) {
  if (!isSoundEnabled || clip.empty()) return;
  float v = volumeScale * effectVolume();
  // Raised even at volume 0, so during a pause listeners still hear of the clip although nothing
  // is played. A scale of 0.5 halfway through the resume ramp gives 0.5 * 0.5 = 0.25.
  OnPlay.Raise(clip, v);
  if (v > 0) Sound::PlayClip(clip, v);
}

// The flag and the stored value change before the event goes out, so a listener that reads
// isSoundEnabled finds the new state.
void AudioManager::ToggleSoundStatus() {
  isSoundEnabled = !isSoundEnabled;
  CommonUtil::SetPlayerPrefsBool(kSoundKey, isSoundEnabled);
  OnSoundStatusChangedEvent.Raise(isSoundEnabled);
}

void AudioManager::ToggleMusicStatus() {
  isMusicEnabled = !isMusicEnabled;
  CommonUtil::SetPlayerPrefsBool(kMusicKey, isMusicEnabled);
  OnMusicStatusChangedEvent.Raise(isMusicEnabled);
}

void AudioManager::PauseAllSound() {
  Log::Info("Pause All Sound");
  music_.PauseMusic();
  effectMuted_ = true;
  // A ramp left over from an earlier resume ends here; effectMuted_ alone already forces
  // effectVolume() to 0.
  if (auto t = volumeTween_.lock()) t->Kill();
}

void AudioManager::ResumeAllSound() {
  Log::Info("Resume All Sound");
  effectMuted_ = false;
  if (auto t = volumeTween_.lock()) t->Kill();
  // Set at once so that a clip requested before the tween's first step does not play at the old
  // volume. The ramp is linear over half a second: a clip requested 0.1 s in plays at about 0.2 of
  // its scale. Music returns at full volume without a ramp.
  effectVolume_ = 0.f;
  volumeTween_ = Tweens::Value(lifetime_, 0.f, 1.f, 0.5f, [this](float v) { effectVolume_ = v; })
                     .SetEase(Ease::Linear)
                     .shared_from_this();
  music_.ResumeMusic();
}

// ---- buttons ------------------------------------------------------------------------------------

std::unique_ptr<Behaviour> ButtonAudioListener::CloneBehaviour() const {
  auto c = std::make_unique<ButtonAudioListener>();
  c->isActive = isActive;
  // Copied as well because only a pointer down refreshes it; a clone of a silenced button is
  // silent from the start.
  c->_isActive = _isActive;
  return c;
}

namespace {

// A switch: its picture shows the on or off sprite, its plate turns green or grey, its label says so.
void ShowSwitch(Node* button, Node* image, const std::string& sprite, bool on) {
  // Image, plate and label are each optional; a missing one is skipped and the rest still update.
  if (image && image->picture) image->picture->sprite = sprite;
  if (!button) return;
  if (button->picture)
    button->picture->color = on ? Templates::StyleColor("good") : Templates::StyleColor("inkSoft");
  if (Node* state = button->Find("State"); state && state->text)
    state->text->value = Localization::Get(on ? "ON" : "OFF");
}

// The switch plays the click itself, before the change, so turning sound on stays silent.
void TakeOverClick(Node* n) {
  auto* l = n->GetBehaviour<ButtonAudioListener>();
  if (!l) l = n->AddBehaviour<ButtonAudioListener>();
  // Both flags are needed: pointer down copies isActive over _isActive, and the click handler in
  // AudioManager reads _isActive. Clearing just one would let the click sound twice or depend on a
  // pointer down coming first.
  l->isActive = l->_isActive = false;
}

}  // namespace

void MusicButton::Bind(Binder& b) { b.Optional("btnMusicImage", btnMusicImage); }

void MusicButton::Awake() {
  TakeOverClick(node());
  if (node()->button) node()->button->AddListener([this] { Press(); });
  Listen(AudioManager::OnMusicStatusChangedEvent, [this](bool on) { Show(on); });
  // The event reports only changes, so the current state is drawn once by hand.
  Show(AudioManager::instance().isMusicEnabled);
}

// Does not redraw the button itself: the toggle raises the event, and the listener from Awake
// calls Show. The click obeys the sound switch, not the music switch.
void MusicButton::Press() {
  AudioManager& a = AudioManager::instance();
  a.PlayButtonClickSound();
  a.ToggleMusicStatus();
}

void MusicButton::Show(bool on) {
  ShowSwitch(node(), btnMusicImage.get(), on ? musicOnSprite : musicOffSprite, on);
}

void SoundButton::Bind(Binder& b) { b.Optional("btnSoundImage", btnSoundImage); }

void SoundButton::Awake() {
  TakeOverClick(node());
  if (node()->button) node()->button->AddListener([this] { Press(); });
  Listen(AudioManager::OnSoundStatusChangedEvent, [this](bool on) { Show(on); });
  Show(AudioManager::instance().isSoundEnabled);
}

void SoundButton::Press() {
  AudioManager& a = AudioManager::instance();
  // Turning sound off is still heard, because the flag is true until the next line.
  a.PlayButtonClickSound();
  a.ToggleSoundStatus();
}

void SoundButton::Show(bool on) {
  ShowSwitch(node(), btnSoundImage.get(), on ? soundOnSprite : soundOffSprite, on);
}

}  // namespace tw
