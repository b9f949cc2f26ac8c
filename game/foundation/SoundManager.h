// SoundManager: the background music and the interface sounds, and the two
// sound switches. The stored keys "SoundTheme" and "SoundEffect" (default 1,
// on when 1) are the truth; the record's isSoundTheme and isSoundEffect are
// written alongside for the save, never read. The music loops from start-up
// to the end of the run and the music switch only mutes it. Interface sounds
// share one source, so a new one cuts the one playing.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Singleton.h"

namespace tb {

class DataManager;
class SettingsStore;

class SoundManager : public SingletonBehaviour<SoundManager> {
  TB_COMPONENT(SoundManager)
 public:
  // Sources left empty by the scene are made on child nodes in Awake.
  Ref<AudioSource> themeSoundSrc;
  Ref<AudioSource> attackSoundEffectSrc;
  Ref<AudioSource> getHitSoundEffectSrc;
  Ref<AudioSource> otherSoundEffectSrc;

  // Clips left empty by the scene are taken from GameClips() in Awake.
  ClipRef themeSound;
  ClipRef btnClickSound;
  ClipRef popupSound;
  ClipRef spinSound;
  ClipRef rewardSound;
  ClipRef closeSound;
  ClipRef collectSound;

  /// Holds the record that mirrors the switches; set when the scene is built (may stay null).
  DataManager* dataManager = nullptr;
  /// The store of the two keys; null means SettingsStore::Current().
  SettingsStore* store = nullptr;

  void Awake() override;
  void Start() override;
  void RemapRefs(const CloneMap& map) override;

  void TurnOnThemeSound();
  void TurnOffThemeSound();
  void TurnOnEffectSound();
  void TurnOffEffectSound();
  /// Stored "SoundEffect" (default 1) equals 1.
  bool isSoundEffectOn() const;

  void ClickButton();
  void ClickPopup();
  void ClickClose();
  void RewardSound();
  void CollectSound();
  /// The spin sound 0.2 s later; the effects switch is read now.
  void ClickSpin();

  /// The music source in use (null before Start).
  AudioSource* currentThemeSource() const { return currentThemeSrc.get(); }

 private:
  SettingsStore& Store() const;
  void SetThemeMuted(bool muted);
  void PlayInterface(const ClipRef& clip);

  Ref<AudioSource> currentThemeSrc;
  bool musicReported_ = false;
};

/// Stored "SoundTheme" (default 1) equals 1.
bool IsThemeSoundOn(const SettingsStore& store);
/// Stored "SoundEffect" (default 1) equals 1: the check every effect makes before it plays.
bool IsEffectSoundOn(const SettingsStore& store);
bool IsEffectSoundOn();
/// Plays `clip` on `source` while sound effects are on; true when it started.
bool PlayEffect(AudioSource* source, const ClipRef& clip);

/// What every button does first: the vibration pulse, then an interface sound of the live
/// SoundManager (ClickButton unless another is given). Either part is skipped when its owner is absent.
void ButtonFeedback(void (SoundManager::*sound)() = &SoundManager::ClickButton);

}  // namespace tb
