/*
 * Runs three on/off switches and a consent button. Show reloads the three flags from where they
 * are kept, and each toggle flips its flag, passes the change on, gives vibration and click
 * feedback, and ends in Faces, which redraws all three switches from the flags. Only the vibration
 * flag is written to the save record here; music and effects are handed to SoundManager.
 */
#include "game/ui/PopupSettings.h"

#include <spdlog/spdlog.h>

#include "engine/core/Node.h"
#include "engine/storage/SettingsStore.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/Vibration.h"
#include "game/services/MediationManager.h"

namespace tb {

namespace {

// Null when there is no manager or no record; Show then falls back to vibration on.
Data* SettingsRecord() {
  return DataManager::Exists() && DataManager::instance->dataSaved ? &*DataManager::instance->dataSaved : nullptr;
}

// Exactly one of the two faces is active after this, given that both are bound.
void Face(const Ref<Node>& on, const Ref<Node>& off, bool state) {
  if (on) on->SetActive(state);
  if (off) off->SetActive(!state);
}

}  // namespace

void PopupSettings::Bind(UiBinder& b) {
  b.Bind(panelTransform, "Panel");
  b.Bind(objSoundOn, "Panel/Music/ButtonToggleSound/On");
  b.Bind(objSoundOff, "Panel/Music/ButtonToggleSound/Off");
  b.Bind(objEffectOn, "Panel/Sound/ButtonToggleEffect/On");
  b.Bind(objEffectOff, "Panel/Sound/ButtonToggleEffect/Off");
  b.Bind(objVibrateOn, "Panel/Vibration/ButtonToggleVibration/On");
  b.Bind(objVibrateOff, "Panel/Vibration/ButtonToggleVibration/Off");
  b.Bind(consentFormBtn, "Panel/ButtonConsentForm");
  b.OnClick("Panel/Music/ButtonToggleSound", this, [this] { ButtonToggleSound(); });
  b.OnClick("Panel/Sound/ButtonToggleEffect", this, [this] { ButtonToggleEffect(); });
  b.OnClick("Panel/Vibration/ButtonToggleVibration", this, [this] { ButtonToggleVibration(); });
  b.OnClick("Panel/ButtonConsentForm", this, [this] { ButtonConsentForm(); });
  b.OnClick("Panel/ButtonClose", this, [this] { Close(); });
}

void PopupSettings::RemapRefs(const CloneMap& m) {
  PopupBase::RemapRefs(m);
  for (Ref<Node>* r :
       {&objSoundOn, &objSoundOff, &objEffectOn, &objEffectOff, &objVibrateOn, &objVibrateOff, &consentFormBtn})
    m.Remap(*r);
}

// Flags are read before Faces draws them, so a change made elsewhere since the last opening shows
// correctly.
void PopupSettings::Show() {
  PopupBase::Show();
  OnEnable();
  const Data* d = SettingsRecord();
  isVibrateOn = d ? d->isVibra : true;
  isSoundOn = IsThemeSoundOn(SettingsStore::Current());
  isEffectOn = IsEffectSoundOn();
  Faces();
}

void PopupSettings::OnEnable() {
  const bool required = MediationManager::Exists() && MediationManager::instance->IsConsent();
  if (consentFormBtn) consentFormBtn->SetActive(required);
}

void PopupSettings::Faces() {
  Face(objSoundOn, objSoundOff, isSoundOn);
  Face(objEffectOn, objEffectOff, isEffectOn);
  Face(objVibrateOn, objVibrateOff, isVibrateOn);
}

// The click depends on the effects setting, not on the music one, so turning the music off is
// still heard.
void PopupSettings::ButtonToggleSound() {
  const bool was = isSoundOn;
  isSoundOn = !isSoundOn;
  if (SoundManager::Exists()) {
    if (was)
      SoundManager::instance->TurnOffThemeSound();
    else
      SoundManager::instance->TurnOnThemeSound();
  }
  if (isVibrateOn) vibration::Vibrate();
  if (IsEffectSoundOn() && SoundManager::Exists()) SoundManager::instance->ClickButton();
  Faces();
}

// Without a SoundManager only the local flag and face change, and the next Show reads the stored
// setting again.
void PopupSettings::ButtonToggleEffect() {
  const bool was = isEffectOn;
  isEffectOn = !isEffectOn;
  if (SoundManager::Exists()) {
    if (was)
      SoundManager::instance->TurnOffEffectSound();
    else
      SoundManager::instance->TurnOnEffectSound();
  }
  if (isVibrateOn) vibration::Vibrate();
  // Only a press that leaves the effects on clicks.
  if (isEffectOn && SoundManager::Exists()) SoundManager::instance->ClickButton();
  Faces();
}

// The flag flips before the feedback, so switching on gives a sample vibration and switching off
// gives none.
void PopupSettings::ButtonToggleVibration() {
  isVibrateOn = !isVibrateOn;
  if (Data* d = SettingsRecord()) d->isVibra = isVibrateOn;
  if (isVibrateOn) vibration::Vibrate();
  if (IsEffectSoundOn() && SoundManager::Exists()) SoundManager::instance->ClickButton();
  Faces();
}

void PopupSettings::ButtonConsentForm() {
  if (MediationManager::Exists()) MediationManager::instance->LoadAndShowCmpFlow();
}

}  // namespace tb
