#include "game/ui/PopupSettings.h"

#include "game/services/MediationManager.h"

namespace tb {

void PopupSettings::Bind(UiBinder& b) {
  PopupPlaceholder::Bind(b);
  b.Bind(consentFormBtn, "Panel/ButtonConsentForm");
  b.OnClick("Panel/ButtonConsentForm", this, [this] { ButtonConsentForm(); });
  OnEnable();
}

void PopupSettings::OnEnable() {
  PopupPlaceholder::OnEnable();
  const bool required = MediationManager::Exists() && MediationManager::instance->IsConsent();
  if (consentFormBtn) consentFormBtn->SetActive(required);
}

void PopupSettings::ButtonConsentForm() {
  if (MediationManager::Exists()) MediationManager::instance->LoadAndShowCmpFlow();
}

}  // namespace tb
