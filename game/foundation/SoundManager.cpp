/*
 * Runs the looping music and the interface sounds under two stored switches. Awake fills missing
 * clips and sources, and Start applies the music switch and sets the loop going. The music switch
 * changes the source's mute flag, while the effects switch is read each time a sound is asked for.
 * Switch changes are saved to the store first and then copied to the save record if there is one.
 */
#include "game/foundation/SoundManager.h"

#include <spdlog/spdlog.h>

#include "engine/core/Trace.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tween/Tween.h"
#include "game/foundation/Data.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/GameClips.h"
#include "game/foundation/Vibration.h"

namespace tb {
namespace {

constexpr float kSpinDelay = 0.2f;

void EnsureSource(Ref<AudioSource>& src, Node* owner, const char* name) {
  if (!src) src.Reset(CreateNode(name, owner)->AddComponent<AudioSource>());
}

void EnsureClip(ClipRef& clip, const ClipBank& bank, const char* name) {
  if (!clip) clip = bank.Get(name);
}

// Null when either the manager or its saved record is absent; callers then skip the mirror copy.
Data* RecordOf(DataManager* dm) { return dm && dm->dataSaved ? &*dm->dataSaved : nullptr; }

}  // namespace

// Only 1 counts as on; any other stored number reads as off.
bool IsThemeSoundOn(const SettingsStore& store) { return store.GetInt(GameConst::SOUND_THEME, 1) == 1; }
bool IsEffectSoundOn(const SettingsStore& store) { return store.GetInt(GameConst::SOUND_EFFECT, 1) == 1; }
bool IsEffectSoundOn() { return IsEffectSoundOn(SettingsStore::Current()); }

// Reads the switch from the current store, while SoundManager's own sounds use Store(), which may
// be a different one.
bool PlayEffect(AudioSource* source, const ClipRef& clip) {
  if (!source || !clip || !IsEffectSoundOn()) return false;
  source->Play(clip);
  return true;
}

void SoundManager::Awake() {
  SingletonBehaviour::Awake();
  const ClipBank& bank = GameClips();
  EnsureClip(themeSound, bank, kThemeClip);
  EnsureClip(btnClickSound, bank, "click");
  EnsureClip(popupSound, bank, "popup");
  EnsureClip(spinSound, bank, "spin");
  EnsureClip(rewardSound, bank, "reward");
  EnsureClip(closeSound, bank, "close");
  EnsureClip(collectSound, bank, "collect");

  // Must be noted before EnsureSource fills the reference. Only a source made here gets the clip
  // and loop flag; one from the scene keeps its own settings.
  const bool madeTheme = !themeSoundSrc;
  EnsureSource(themeSoundSrc, node(), "ThemeSound");
  EnsureSource(attackSoundEffectSrc, node(), "AttackSoundEffect");
  EnsureSource(getHitSoundEffectSrc, node(), "GetHitSoundEffect");
  EnsureSource(otherSoundEffectSrc, node(), "OtherSoundEffect");
  if (madeTheme) {
    themeSoundSrc->clip = themeSound;
    themeSoundSrc->loop = true;
  }
}

void SoundManager::Start() {
  // The mute is set before Play below, so a run with music switched off starts the loop silently.
  currentThemeSrc = themeSoundSrc;
  if (IsThemeSoundOn(Store())) {
    spdlog::debug("Co nhac");
    SetThemeMuted(false);
  } else {
    spdlog::debug("Khong co nhac");
    SetThemeMuted(true);
  }
  // The music runs for the whole run, muted or not, so switching it back on resumes the loop.
  if (AudioSource* music = currentThemeSrc.get(); music && !music->isPlaying()) music->Play();
}

// Each Ref member of the class is listed, the private one included; a new source field needs its
// own line here.
void SoundManager::RemapRefs(const CloneMap& map) {
  map.Remap(themeSoundSrc);
  map.Remap(attackSoundEffectSrc);
  map.Remap(getHitSoundEffectSrc);
  map.Remap(otherSoundEffectSrc);
  map.Remap(currentThemeSrc);
}

SettingsStore& SoundManager::Store() const { return store ? *store : SettingsStore::Current(); }

void SoundManager::SetThemeMuted(bool muted) {
  // Before Start the music source in use is still the scene's one.
  AudioSource* music = currentThemeSrc ? currentThemeSrc.get() : themeSoundSrc.get();
  if (!music) return;
  // Traced when the music goes on or off, and once when the switch is first applied.
  const bool report = !musicReported_ || music->mute != muted;
  music->mute = muted;
  music->Apply();
  if (report) Trace::Event("music", {{"on", !muted}});
  musicReported_ = true;
}

void SoundManager::TurnOnThemeSound() {
  Store().SetInt(GameConst::SOUND_THEME, 1);
  Store().Save();
  if (Data* d = RecordOf(dataManager)) d->isSoundTheme = true;
  SetThemeMuted(false);
}

void SoundManager::TurnOffThemeSound() {
  Store().SetInt(GameConst::SOUND_THEME, 0);
  Store().Save();
  if (Data* d = RecordOf(dataManager)) d->isSoundTheme = false;
  SetThemeMuted(true);
}

void SoundManager::TurnOnEffectSound() {
  Store().SetInt(GameConst::SOUND_EFFECT, 1);
  Store().Save();
  if (Data* d = RecordOf(dataManager)) d->isSoundEffect = true;
}

// Only the stored switch and its mirror change; a sound already playing is not stopped here.
void SoundManager::TurnOffEffectSound() {
  Store().SetInt(GameConst::SOUND_EFFECT, 0);
  Store().Save();
  if (Data* d = RecordOf(dataManager)) d->isSoundEffect = false;
}

bool SoundManager::isSoundEffectOn() const { return IsEffectSoundOn(Store()); }

void SoundManager::PlayInterface(const ClipRef& clip) {
  if (!isSoundEffectOn() || !clip || !otherSoundEffectSrc) return;
  otherSoundEffectSrc->Play(clip);
}

void SoundManager::ClickButton() { PlayInterface(btnClickSound); }
void SoundManager::ClickPopup() { PlayInterface(popupSound); }
void SoundManager::ClickClose() { PlayInterface(closeSound); }
void SoundManager::RewardSound() { PlayInterface(rewardSound); }
void SoundManager::CollectSound() { PlayInterface(collectSound); }

void SoundManager::ClickSpin() {
  if (!isSoundEffectOn()) return;
  // Switching effects off during the delay does not cancel the spin already asked for.
  tween::DelayedCall(kSpinDelay, [this] {
    // The clip and source are looked up when the delay ends, so a change made meanwhile takes
    // effect. The lambda holds a bare this, which is why the call is linked to the component.
    if (spinSound && otherSoundEffectSrc) otherSoundEffectSrc->Play(spinSound);
  }).SetLink(this);
}

// Passing a null member pointer gives the vibration without a sound. The effects switch is checked
// inside the chosen method, so it does not hold back the vibration call.
void ButtonFeedback(void (SoundManager::*sound)()) {
  vibration::Vibrate();
  if (sound && SoundManager::Exists()) (SoundManager::instance->*sound)();
}

}  // namespace tb
