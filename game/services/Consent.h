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
class UiBinder;

class GDPRScript : public SingletonBehaviour<GDPRScript> {
  TB_COMPONENT(GDPRScript)
 public:
  /// The consent service; built-in from the run's settings unless set before the first frame.
  std::shared_ptr<ConsentService> service;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OpenConsent();
  /// The last flow has ended: the form was answered, none was needed, or the service failed.
  bool flowEnded() const { return flowEnded_; }

 private:
  bool flowEnded_ = false;
};

class CDPR_CCPA : public Component {
  TB_COMPONENT(CDPR_CCPA)
 public:
  static inline CDPR_CCPA* Ins = nullptr;
  static constexpr size_t kAnswerMaxBytes = 16 * 1024;
  static constexpr float kLookupSeconds = 3;
  /// The chosen notice slides up from (0, -1000) to the middle in this time.
  static constexpr float kSlideSeconds = 0.45f;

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

  /// Fills the fields from a built privacy_notice layout and hooks up its buttons; each panel's
  /// agree button stays greyed out until its age box is ticked.
  void Bind(UiBinder& b);
  /// A notice is up and waiting for the player's answer.
  bool Showing() const;
  /// Set up and not answered yet: locating the device, or the notice is up.
  bool Asking() const { return setupStarted_ && !isComplete; }

  Toggle* toggleAge() const { return toggleAge_.get(); }
  bool detectCountryDone() const { return _isDetectCountryDone; }

 private:
  Routine ISetup();
  void DetectCountry();
  void HideContent();
  Node* Content() const;
  Ref<Toggle> toggleAge_;
  bool _isDetectCountryDone = false;
  bool setupStarted_ = false;
};

/// Builds the privacy notice from its layout under `parent` (a canvas layer); null without the layout.
CDPR_CCPA* BuildPrivacyNotice(Node* parent);

/// Shows the privacy notice once a run (when the settings ask for it), on the kept advertisement
/// layer, the first time Home is up with nothing else in front: the consent flow is over and no
/// popup is open. Runs that answer the consent form by themselves (--ads-auto, autoplay's
/// marketing mode) skip it and store nothing.
class PrivacyNoticeStart : public Component {
  TB_COMPONENT(PrivacyNoticeStart)
 public:
  void Update() override;
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

/// Opens an address in the system browser (only http and https; headless runs only trace it).
void OpenInBrowser(const std::string& url);

}  // namespace tb
