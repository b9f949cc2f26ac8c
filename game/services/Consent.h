// Privacy consent. GDPRScript runs the consent service's flow at start-up
// and then lets the advertising facade start its advertisements. CDPR_CCPA is
// the game's own privacy popup: it locates the device with a geo-IP lookup
// (POST to a configurable https address, 3 s, answer capped in size), shows a
// European-style or a Californian-style notice and stores the answer
// ("CDPR/CCPA", "IsCalifornia"); the answer is only stored.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/Singleton.h"
#include "engine/routine/Routine.h"
#include "game/services/ConsentService.h"

namespace tb {

class Toggle;
class RectTransform;

class GDPRScript : public SingletonBehaviour<GDPRScript> {
  TB_COMPONENT(GDPRScript)
 public:
  /// The consent service; built-in from the run's settings unless set before the first frame.
  std::shared_ptr<ConsentService> service;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OpenConsent();
};

class CDPR_CCPA : public Component {
  TB_COMPONENT(CDPR_CCPA)
 public:
  static inline CDPR_CCPA* Ins = nullptr;
  static constexpr size_t kAnswerMaxBytes = 16 * 1024;
  static constexpr float kLookupSeconds = 3;

  Ref<Node> GDPR, CCPA;
  Ref<Toggle> toggleAgeGDPR, toggleAgeCCPA;
  Ref<RectTransform> transContentGDPR, transContentCCPA;
  /// The geo-IP address; set from the run's settings at Awake ("" = the lookup fails).
  std::string geoIpUrl;
  bool isComplete = false;
  bool isAgree = false;
  bool isCalifornia = false;

  void Awake() override;
  void OnDestroy() override;
  void Setup();
  void Btn_Agree();
  void BtnNoThanks();
  void Btn_Ruler2();

  Toggle* toggleAge() const { return toggleAge_.get(); }
  bool detectCountryDone() const { return _isDetectCountryDone; }

 private:
  Routine ISetup();
  void DetectCountry();
  void HideContent();
  Ref<Toggle> toggleAge_;
  bool _isDetectCountryDone = false;
};

/// Opens an address in the system browser (only http and https; headless runs only trace it).
void OpenInBrowser(const std::string& url);

}  // namespace tb
