// The settings popup: music, sound-effect and vibration switches, read from
// the settings store and the save record each time it opens, and the privacy
// options button when the consent service asks for one.
#pragma once

#include "game/ui/UiScreen.h"

namespace tb {

class PopupSettings : public PopupBase {
  TB_COMPONENT(PopupSettings)
 public:
  Ref<Node> objSoundOn, objSoundOff, objEffectOn, objEffectOff, objVibrateOn, objVibrateOff, consentFormBtn;

  void Bind(UiBinder& b) override;
  void Show() override;
  /// The privacy-options button shows only when the consent service asks for it.
  void OnEnable() override;
  void ButtonToggleSound();
  void ButtonToggleEffect();
  void ButtonToggleVibration();
  void ButtonConsentForm();
  void RemapRefs(const CloneMap& m) override;

  bool isSoundOn = true, isEffectOn = true, isVibrateOn = true;

 private:
  void Faces();
};

}  // namespace tb
