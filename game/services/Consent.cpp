/*
 * Runs two separate privacy flows. The first asks the consent service for an update, lets it show
 * its form if needed, and starts the advertisements once that ends without an error. The second
 * shows the game's own notice when Home is free: a check in each frame builds the popup, Setup
 * looks up the region, and a coroutine picks one of two panels or accepts an answer stored
 * earlier. The second waits for the first through flowEnded.
 */
#include "game/services/Consent.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/net/Http.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiTweens.h"
#include "game/services/AdScreens.h"
#include "game/services/AdsManager.h"
#include "game/services/ServicesConfig.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiLayout.h"
#include "game/ui/UiScreen.h"

namespace tb {

void OpenInBrowser(const std::string& url) {
  if (!IsAcceptedUrl(url)) {
    spdlog::warn("not opening '{}': only http and https addresses are opened", url);
    return;
  }
  Trace::Event("open_url", {{"url", url}});
  if (Application::isHeadless()) return;
  if (SDL_OpenURL(url.c_str()) != 0) spdlog::warn("cannot open the browser: {}", SDL_GetError());
}

// GDPRScript

void GDPRScript::Awake() {
  SingletonBehaviour::Awake();
  if (!service)
    service =
        std::make_shared<BuiltInConsentService>(ServicesRun::Get().settings.consentRequired, SettingsStore::Current());
  ConsentService::SetCurrent(service.get());
}

void GDPRScript::OnDestroy() {
  if (ConsentService::Current() == service.get()) ConsentService::SetCurrent(nullptr);
  SingletonBehaviour::OnDestroy();
}

void GDPRScript::Start() {
  ConsentService::SetCurrent(service.get());  // a test may have swapped the service after Awake
  OpenConsent();
}

// Two steps, each answered through a callback: the information update, then the form. An error in
// either ends the flow without starting advertisements from here. Declining in the built-in form
// is not an error, so it starts them as well.
void GDPRScript::OpenConsent() {
  if (!service) {
    // With no service there is nothing to wait for; left false, this would hold back the privacy
    // notice for good.
    flowEnded_ = true;
    return;
  }
  flowEnded_ = false;
  // The callbacks can outlive this component, so they hold a Ref and test it before touching a
  // field.
  Ref<GDPRScript> self(this);
  // The request does not tag the player as under the age of consent.
  service->RequestInfoUpdate([self](const std::string& error) {
    if (!self || !self->service) return;
    if (!error.empty()) {
      self->flowEnded_ = true;
      spdlog::error("GDPRScript: the consent information update failed: {}", error);
      return;
    }
    self->service->LoadAndShowConsentFormIfRequired([self](const std::string& formError) {
      if (self) self->flowEnded_ = true;
      if (!formError.empty()) {
        spdlog::error("GDPRScript: the consent form failed: {}", formError);
        return;
      }
      AdsManager::StartShowAds();
    });
  });
}

// CDPR_CCPA

void CDPR_CCPA::Awake() {
  Ins = this;
  const ServicesRun& run = ServicesRun::Get();
  if (geoIpUrl.empty())
    geoIpUrl = ResolveServiceUrl(run.geoIpUrl, &SettingsStore::Current(), kGeoIpUrlKey, run.settings.geoIpUrl);
}

void CDPR_CCPA::OnDestroy() {
  if (Ins == this) Ins = nullptr;
}

void CDPR_CCPA::Setup() {
  setupStarted_ = true;
  StartRoutine(this, ISetup());
}

// Waits for the region lookup or for kLookupSeconds, whichever ends first, then shows a panel or
// finishes at once on a stored answer. The lookup runs in both cases, since IsCalifornia is
// written again each time.
Routine CDPR_CCPA::ISetup() {
  isComplete = false;
  _isDetectCountryDone = false;
  if (transContentGDPR) transContentGDPR->anchoredPosition = {0, -1000};
  if (transContentCCPA) transContentCCPA->anchoredPosition = {0, -1000};
  // Nothing shows (nor dims the screen) while the lookup runs: a stored answer must not flash a popup.
  if (GDPR) GDPR->SetActive(false);
  if (CCPA) CCPA->SetActive(false);
  if (Node* content = Content()) content->SetActive(false);
  DetectCountry();
  const double until = Time::unscaledTime() + kLookupSeconds;
  WaitUntil ended{[this, until] {
    // The flag is tested before the deadline, so an answer that arrives in the last frame is used
    // and no timeout is logged.
    if (_isDetectCountryDone) return true;
    if (Time::unscaledTime() < until) return false;
    spdlog::warn("Detech location lau qua");
    return true;
  }};
  co_await ended;
  SettingsStore& store = SettingsStore::Current();
  store.SetInt("IsCalifornia", isCalifornia ? 1 : 0);
  toggleAge_ = isCalifornia ? toggleAgeCCPA : toggleAgeGDPR;
  // The presence of the key counts as an answer: 1 sets isAgree, 0 clears it, and the notice stays
  // hidden either way.
  if (store.HasKey("CDPR/CCPA")) {
    isAgree = store.GetInt("CDPR/CCPA") == 1;
    if (GDPR) GDPR->SetActive(false);
    if (CCPA) CCPA->SetActive(false);
    isComplete = true;
  } else {
    // The common parent was switched off above; without this the chosen panel would stay
    // invisible.
    if (Node* content = Content()) content->SetActive(true);
    if (GDPR) GDPR->SetActive(!isCalifornia);
    if (CCPA) CCPA->SetActive(isCalifornia);
    if (RectTransform* area = (isCalifornia ? transContentCCPA : transContentGDPR).get())
      tween::AnchorPosTo(area, {0, 0}, kSlideSeconds).SetEase(tween::Ease::OutBack).SetUpdate(true).SetLink(this);
  }
  store.Save();
  Trace::Event("privacy_notice", {{"california", isCalifornia}, {"complete", isComplete}});
}

void CDPR_CCPA::DetectCountry() {
  Ref<CDPR_CCPA> self(this);
  // The shared exit for success and failure. A failed lookup counts as not California, which leads
  // to the GDPR panel.
  auto finish = [self](bool california) {
    if (!self) return;
    self->isCalifornia = california;  // a late answer still counts, the panel is already chosen
    self->_isDetectCountryDone = true;
  };
  // Finishes inside this call, so the wait in ISetup ends at its first check instead of running
  // the full 3 seconds.
  if (geoIpUrl.empty() || ServicesRun::Get().offline) {
    spdlog::error("CDPR_CCPA: {}", geoIpUrl.empty() ? "no location address is set" : "offline");
    finish(false);
    return;
  }
  HttpRequest request;
  request.method = "POST";
  request.url = geoIpUrl;
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  request.connectTimeoutSeconds = kLookupSeconds;
  request.timeoutSeconds = kLookupSeconds;
  request.maxResponseBytes = kAnswerMaxBytes;
  SendHttpRequestAsync(request, [finish](const HttpResponse& r) {
    if (!r.error.empty() || r.status < 200 || r.status >= 300) {
      spdlog::error("CDPR_CCPA: {}", r.error.empty() ? "HTTP status " + std::to_string(r.status) : r.error);
      finish(false);
      return;
    }
    std::string error;
    std::optional<Country> c = ParseCountry(r.body, error);
    if (!c) spdlog::error("CDPR_CCPA: {}", error);
    finish(c && c->regionName.find("California") != std::string::npos);
  });
}

// The first child is taken as the content, so the layout must keep it first; with no children the
// callers get null and skip it.
Node* CDPR_CCPA::Content() const {
  Node* n = node();
  return n && !n->children().empty() ? n->children().front().get() : nullptr;
}

void CDPR_CCPA::HideContent() {
  if (Node* content = Content()) content->SetActive(false);
}

// False during the lookup, when the content is inactive, although Asking is already true then.
bool CDPR_CCPA::Showing() const {
  const Node* content = Content();
  return !isComplete && content && content->activeInHierarchy();
}

void CDPR_CCPA::Btn_Agree() {
  isAgree = true;
  SettingsStore::Current().SetInt("CDPR/CCPA", 1);
  SettingsStore::Current().Save();
  isComplete = true;
  HideContent();
  Trace::Event("privacy_answer", {{"agreed", true}});
}

// A refusal is stored as 0 and not left out, because ISetup tests for the key: a missing one would
// bring the notice back in the next run.
void CDPR_CCPA::BtnNoThanks() {
  isAgree = false;
  SettingsStore::Current().SetInt("CDPR/CCPA", 0);
  SettingsStore::Current().Save();
  isComplete = true;
  HideContent();
  Trace::Event("privacy_answer", {{"agreed", false}});
}

void CDPR_CCPA::Bind(UiBinder& b) {
  struct PanelPaths {
    Ref<Node>& panel;
    Ref<RectTransform>& area;
    Ref<Toggle>& age;
    std::string root;
  };
  PanelPaths panels[] = {{GDPR, transContentGDPR, toggleAgeGDPR, "Content/GDPR"},
                         {CCPA, transContentCCPA, toggleAgeCCPA, "Content/CCPA"}};
  for (PanelPaths& p : panels) {
    // For "Content/GDPR" the kind is "GDPR", which gives the toggle path
    // Content/GDPR/transContentGDPR/Column/AgeRow/Row/toggleAgeGDPR.
    const std::string kind = p.root.substr(p.root.rfind('/') + 1);
    const std::string area = p.root + "/transContent" + kind;
    const std::string column = area + "/Column/";
    b.Bind(p.panel, p.root);
    b.Bind(p.area, area);
    b.Bind(p.age, column + "AgeRow/Row/toggleAge" + kind);
    Ref<Button> agree;
    b.Bind(agree, column + "ButtonPrivacyAgree");
    b.OnClick(column + "ButtonPrivacyAgree", this, [this] { Btn_Agree(); });
    b.OnClick(column + "ButtonPrivacyNoThanks", this, [this] { BtnNoThanks(); });
    b.OnClick(column + "ButtonPrivacyPolicy", this, [this] { Btn_Ruler2(); });
    if (Toggle* age = p.age.get(); age && agree) {
      // The listener only hears later changes, so the starting state is copied once here.
      agree->interactable = age->isOn;
      age->onValueChanged.AddListener([agree](bool on) {
        if (agree) agree->interactable = on;
      });
    }
  }
}

// Returns the popup bound but not started; the caller must run Setup. Binding errors are logged
// and the popup is returned all the same.
CDPR_CCPA* BuildPrivacyNotice(Node* parent) {
  const UiLayoutDoc* doc = UiLayouts::Get("privacy_notice");
  if (!doc || !parent) return nullptr;
  Node* root = UiLayouts::Build(*doc, parent);
  if (!root) return nullptr;
  auto* popup = root->AddComponent<CDPR_CCPA>();
  UiBinder b(root, doc->name, &doc->root);
  popup->Bind(b);
  for (const std::string& e : b.errors()) spdlog::error("CDPR_CCPA: {}", e);
  return popup;
}

// PrivacyNoticeStart

void PrivacyNoticeStart::Update() {
  if (started_) return;
  const ServicesRun& run = ServicesRun::Get();
  // Marks the job as done without showing anything, so these runs skip the later checks.
  if (!run.settings.privacyNotice || run.adsAuto || run.marketing) {
    started_ = true;
    return;
  }
  Scene* scene = SceneManager::active();
  // Returning without setting started_ means the same checks run again next frame. A pending scene
  // load counts as not yet being on Home.
  if (!scene || scene->name() != "Home" || !SceneManager::pendingLoad().empty()) return;
  // Not over the consent form, a full-screen advertisement or the control blocker.
  if (!AdScreens::Exists() || !AdScreens::instance->layer() || AdScreens::instance->Covering()) return;
  if (GDPRScript::Exists() && !GDPRScript::instance->flowEnded()) return;
  if (UIManager::Exists()) {
    // One popup at a time: the notice waits for whatever Home opened first.
    const UIManager* ui = UIManager::instance;
    for (const Canvas* layer : {ui->canvasPopup.get(), ui->canvasBlock.get()})
      if (layer && layer->node()->GetComponentInChildren<PopupBase>()) return;
  }
  // Set before building, so a missing layout is not tried again each frame.
  started_ = true;
  if (CDPR_CCPA* popup = BuildPrivacyNotice(AdScreens::instance->layer())) popup->Setup();
}

// Does not count as an answer: the notice stays up and still waits for one of the other two
// buttons.
void CDPR_CCPA::Btn_Ruler2() { OpenInBrowser(ServicesRun::Get().settings.privacyPolicyUrl); }

}  // namespace tb
