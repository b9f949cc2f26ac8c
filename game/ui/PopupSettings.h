// The settings popup's privacy-options button: shown only when the consent
// service says this player has privacy options; it opens them.
#pragma once

#include "engine/core/Node.h"
#include "game/ui/Screens.h"

namespace tb {

class PopupSettings : public PopupPlaceholder {
  TB_COMPONENT(PopupSettings)
 public:
  Ref<Node> consentFormBtn;
  void Bind(UiBinder& b) override;
  void OnEnable() override;
  void ButtonConsentForm();
  void RemapRefs(const CloneMap& m) override {
    PopupPlaceholder::RemapRefs(m);
    m.Remap(consentFormBtn);
  }
};

}  // namespace tb
