/*
 * Puts advertisements and the consent form on a canvas layer of its own and reports what happens
 * through the callbacks each was opened with. Open adds a record to screens_, and Update then
 * moves that record along: build it if it was held back, report it shown, count its time, pay the
 * reward, refresh its controls. A full-screen advertisement is held while a consent question is
 * open. Nodes come from the UI layouts when those exist and are otherwise drawn here from plain
 * boxes. Awake has to run first, as it makes the layer and registers this object as host for both
 * jobs.
 */
#include "game/services/AdScreens.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Selectable.h"
#include "game/services/AdsManager.h"
#include "game/services/Consent.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiLayout.h"
#include "game/ui/UiScreen.h"

namespace tb {

namespace {

constexpr int kAdLayerOrder = 500;         // above the screens, the popups and the block layer
constexpr float kDrawnBannerHeight = 180;  // the banner drawn here without the UI layouts
constexpr Vec2 kMrecSize{900, 750};        // the medium rectangle's own size, layout or drawn

// The game's palette: bright flat colours with clean dark outlines.
const Color kAdInk = Color::Hex(0x1F2A44);
const Color kAdSky = Color::Hex(0x8FD0FF);
const Color kAdSun = Color::Hex(0xFFC93C);
const Color kAdGrass = Color::Hex(0x5BD15B);
const Color kAdCoral = Color::Hex(0xFF6B6B);
const Color kAdWhite = Color::White();

// Equal anchors pin the box to one point and size is its real size. With anchors apart, size is
// added to the span between them, so the banner's width of 0 means the full width of its parent.
Node* AdBox(Node* parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pos, Vec2 size) {
  Node* n = CreateUiNode(name, parent);
  RectTransform* r = GetRect(n);
  r->SetAnchors(anchorMin, anchorMax);
  r->anchoredPosition = pos;
  r->sizeDelta = size;
  return n;
}

// A radius of half the side turns a square into a circle, as with the 60 by 60 dot and its radius
// of 30.
Image* AdFill(Node* n, Color c, float radius = 0, Color outline = Color::Clear(), float outlineWidth = 0) {
  Image* i = n->AddComponent<Image>();
  i->color = c;
  i->cornerRadius = radius;
  i->outlineColor = outline;
  i->outlineWidth = outlineWidth;
  return i;
}

Text* AdLabel(Node* parent, const char* name, const std::string& text, float size, Color c, Vec2 pos, Vec2 box,
              Vec2 anchor = {0.5f, 0.5f}) {
  Node* n = AdBox(parent, name, anchor, anchor, pos, box);
  Text* t = n->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->color = c;
  // Only headline sizes get the outline and shadow: a 72 point label has both, a 46 point one is
  // plain.
  t->outlineWidth = size >= 56 ? 4 : 0;
  t->outlineColor = kAdInk;
  t->shadowOffset = size >= 56 ? Vec2{0, -5} : Vec2{0, 0};
  return t;
}

// The yellow "AD" badge every advertisement carries.
void AdBadge(Node* parent, Vec2 anchor, Vec2 pos, float scale = 1) {
  // Box, corners, outline and font share the scale, so a badge at 0.9 is 99 by 57.6 units with the
  // same proportions.
  Node* b = AdBox(parent, "AdBadge", anchor, anchor, pos, {110 * scale, 64 * scale});
  AdFill(b, kAdSun, 14 * scale, kAdInk, 4 * scale);
  AdLabel(b, "AdText", "AD", 40 * scale, kAdInk, {0, 0}, {110 * scale, 64 * scale});
}

Node* RoundButton(Node* parent, const char* name, const std::string& text, Color c, Vec2 anchor, Vec2 pos, Vec2 size,
                  float fontSize, std::function<void()> onClick) {
  Node* b = AdBox(parent, name, anchor, anchor, pos, size);
  // Half the height as corner radius gives fully round ends, and a circle when the button is
  // square.
  AdFill(b, c, size.y * 0.5f, kAdInk, 6);
  b->AddComponent<Button>()->onClick.AddListener(std::move(onClick));
  // The outline is set again because AdLabel leaves it at 0 below 56 points, and button captions
  // go down to 42.
  AdLabel(b, "Label", text, fontSize, kAdWhite, {0, 0}, size)->outlineWidth = 4;
  return b;
}

bool FullScreen(AdFormat f) { return f != AdFormat::Banner && f != AdFormat::Mrec; }

void TraceShown(const AdScreenRequest& r, const char* state) {
  Trace::Event(
      "ad_screen",
      {{"format", AdFormatName(r.format)}, {"placement", r.placement}, {"network", r.networkName}, {"state", state}});
}

// Remembers where the layout put the root, because PlaceMrec overwrites anchors, pivot and
// position while a screen offers a slot and needs these values to go back.
void KeepPlacement(AdScreens::Screen& s) {
  const RectTransform* rt = s.root ? s.root->GetComponent<RectTransform>() : nullptr;
  if (!rt) return;
  s.anchorMin = rt->anchorMin;
  s.anchorMax = rt->anchorMax;
  s.pivot = rt->pivot;
  s.pos = rt->anchoredPosition;
}

const char* Headline(AdFormat f) {
  switch (f) {
    case AdFormat::Rewarded:
      return "Watch to earn your reward";
    case AdFormat::AppOpen:
      return "Welcome back!";
    default:
      return "Advertisement";
  }
}

}  // namespace

void AdScreens::Awake() {
  if (Exists() && instance != this) {
    // The flag tells OnDestroy that this copy never became a host. Returning here also keeps it
    // from building a second layer or replacing the registered host.
    duplicate_ = true;
    Destroy(this);
    return;
  }
  SingletonBehaviour::Awake();
  Canvas* canvas = CreateCanvas("AdLayer", kAdLayerOrder, node());
  layer_ = Ref<Node>(canvas->node());
  // Banners and rectangles sit below every full-screen advertisement and the consent form.
  Node* strips = CreateUiNode("Strips", layer_.get());
  GetRect(strips)->Stretch();
  strips_ = Ref<Node>(strips);
  AdScreenHost::SetCurrent(this);
  ConsentFormHost::SetCurrent(this);
  // In these runs nobody taps: Update closes finished advertisements and agrees to the consent
  // form by itself.
  autoWatch = ServicesRun::Get().adsAuto || ServicesRun::Get().marketing;

  // The control blocker and the smooth-interstitial overlay of the facade.
  Node* blocker = CreateUiNode("BlockControl", layer_.get());
  // Both panels start inactive and are switched on through the references handed to AdsManager
  // below.
  GetRect(blocker)->Stretch();
  blocker->AddComponent<InputBlocker>();
  blocker->SetActive(false);
  Node* smooth = CreateUiNode("SmoothInter", layer_.get());
  GetRect(smooth)->Stretch();
  AdFill(smooth, Color::Hex(0x1F2A44, 0.85f));
  smooth->AddComponent<CanvasGroup>();
  AdLabel(smooth, "Wait", "Advertisement coming up...", 60, kAdWhite, {0, 0}, {1000, 120});
  smooth->SetActive(false);
  // The panels are handed over once, here, so AdsManager has to exist before this Awake for the
  // references to arrive.
  if (AdsManager* ads = AdsManager::Ins()) {
    ads->panelBlockControl = Ref<Node>(blocker);
    ads->panelSmoothInter = Ref<Node>(smooth);
  }
}

AdScreens::~AdScreens() {
  // A scene torn down without its destroy callbacks must not leave the hosts pointing here.
  if (AdScreenHost::Current() == this) AdScreenHost::SetCurrent(nullptr);
  if (ConsentFormHost::Current() == this) ConsentFormHost::SetCurrent(nullptr);
}

void AdScreens::OnDestroy() {
  if (!duplicate_) {
    // The comparison matters: if another host has been registered since, its registration must
    // stay.
    if (AdScreenHost::Current() == this) AdScreenHost::SetCurrent(nullptr);
    if (ConsentFormHost::Current() == this) ConsentFormHost::SetCurrent(nullptr);
  }
  SingletonBehaviour::OnDestroy();
}

int AdScreens::Open(const AdScreenRequest& request, AdScreenEvents events) {
  // Without a layer there is nothing to draw on. The 0 tells the caller that no screen was opened
  // and that no callbacks will follow.
  if (!layer_) return 0;
  Screen s;
  // The id, not an address, identifies the screen from here on, since records move when the vector
  // grows or shrinks.
  s.id = nextId_++;
  s.request = request;
  s.events = std::move(events);
  // Drawn above the question, it would hide what the player must answer first.
  s.held = FullScreen(request.format) && AskingConsent();
  // A held screen is stored without nodes, and its clock stands still. Update builds it once the
  // question has been answered. Banners and rectangles are not held, as they lie below the form.
  if (!s.held) {
    Build(s);
    PlaceMrec(s);  // in its slot from its first frame
  }
  screens_.push_back(std::move(s));
  TraceShown(request, screens_.back().held ? "held" : "open");
  return screens_.back().id;
}

// The question can come from the form opened here or from the separate consent component, so both
// are checked.
bool AdScreens::AskingConsent() const { return consentRoot_ || (CDPR_CCPA::Ins && CDPR_CCPA::Ins->Asking()); }

void AdScreens::Close(int id) {
  auto it = std::find_if(screens_.begin(), screens_.end(), [id](const Screen& s) { return s.id == id; });
  // An unknown id is ignored, so closing a screen that has already finished does nothing.
  if (it == screens_.end()) return;
  // A held screen has no root yet and only its record is dropped.
  if (it->root) Destroy(it->root.get());
  Trace::Event("ad_screen", {{"format", AdFormatName(it->request.format)}, {"state", "removed"}});
  screens_.erase(it);
}

float AdScreens::StripHeight() {
  // The strip's own layout decides, as it is the one drawn.
  if (const UiLayoutDoc* doc = UiLayouts::Get(LayoutName(AdFormat::Banner))) {
    // The layout's size field is a pair of width and height. It is checked for shape and type
    // before the second number is taken, and a missing or odd field falls through to the drawn
    // height.
    const auto& f = doc->root.fields;
    if (f.contains("size") && f["size"].is_array() && f["size"].size() == 2 && f["size"][1].is_number())
      return f["size"][1].get<float>();
  }
  return kDrawnBannerHeight;
}

void AdScreens::Finish(int id) {
  auto it = std::find_if(screens_.begin(), screens_.end(), [id](const Screen& s) { return s.id == id; });
  if (it == screens_.end()) return;
  // The callbacks are moved out and the record erased before closed runs. That callback may open
  // the next advertisement, which changes screens_ and would invalidate the iterator and the
  // record.
  AdScreenEvents events = std::move(it->events);
  const bool rewarded = it->rewardSent;
  if (it->root) Destroy(it->root.get());
  Trace::Event("ad_screen",
               {{"format", AdFormatName(it->request.format)}, {"state", "closed"}, {"rewarded", rewarded}});
  screens_.erase(it);
  if (events.closed) events.closed();
}

// Searches from the newest record back, so the full-screen advertisement opened last wins. Strips
// and held screens are passed over. The pointer leads into screens_ and is stale once a record is
// added or erased.
AdScreens::Screen* AdScreens::Top() {
  for (auto it = screens_.rbegin(); it != screens_.rend(); ++it)
    if (FullScreen(it->request.format) && !it->held) return &*it;
  return nullptr;
}

bool AdScreens::Closeable(const Screen& s) const {
  switch (s.request.format) {
    case AdFormat::Rewarded:
      // A rewarded screen can be closed before its reward is due. The smaller value counts, so one
      // that is shorter than the skip time becomes closeable when its own duration is over.
      return s.elapsed >= std::min(kRewardedSkipAfter, s.request.duration);
    case AdFormat::Interstitial:
    case AdFormat::AppOpen:
      return s.elapsed >= s.request.closeAfter;
    default:
      // Strips have no closing time; they leave through Close.
      return false;
  }
}

float AdScreens::TopCloseIn() const {
  for (auto it = screens_.rbegin(); it != screens_.rend(); ++it) {
    if (!FullScreen(it->request.format) || it->held) continue;
    // Has to follow the same times as Closeable, otherwise the reported wait and the moment
    // CloseTop succeeds would drift apart.
    const float at = it->request.format == AdFormat::Rewarded ? std::min(kRewardedSkipAfter, it->request.duration)
                                                              : it->request.closeAfter;
    // With closeAfter 5 and 3.5 seconds elapsed this gives 1.5. Once closeable it stays at 0,
    // which keeps it apart from the -1 for no full-screen advertisement.
    return std::max(0.0f, at - it->elapsed);
  }
  return -1;
}

// Held screens count as covering too, unlike in Top and TopCloseIn. The blocker and the waiting
// overlay of AdsManager count as well, even before an advertisement is up.
bool AdScreens::Covering() const {
  if (consentRoot_ || (CDPR_CCPA::Ins && CDPR_CCPA::Ins->Showing())) return true;
  for (const Screen& s : screens_)
    if (s.request.format != AdFormat::Banner && s.request.format != AdFormat::Mrec) return true;
  const AdsManager* ads = AdsManager::Ins();
  return ads && (ads->controlBlocked() || (ads->panelSmoothInter && ads->panelSmoothInter->activeSelf()));
}

bool AdScreens::CloseTop() {
  Screen* s = Top();
  // The time check is repeated here, so a call that comes too early returns false and leaves the
  // screen up.
  if (!s || !Closeable(*s)) return false;
  Finish(s->id);
  return true;
}

// A click is only reported; the advertisement stays open and its clock goes on.
void AdScreens::ClickTop() {
  Screen* s = Top();
  if (s && s->events.clicked) s->events.clicked();
}

void AdScreens::Update() {
  // Unscaled time keeps the countdowns running while the game is paused with a time scale of 0.
  const float dt = Time::unscaledDeltaTime();
  std::vector<int> autoClose;
  for (size_t i = 0; i < screens_.size(); ++i) {
    Screen& s = screens_[i];
    if (s.held) {
      // Checked again each frame, so a held screen opens in the first Update after the question is
      // gone.
      if (AskingConsent()) continue;
      s.held = false;
      Build(s);
      TraceShown(s.request, "open");
    }
    // Reported from Update rather than from Open, so the caller already has the id when shown
    // arrives.
    if (!s.shownSent) {
      s.shownSent = true;
      if (s.events.shown) s.events.shown();
      continue;  // the first frame on screen counts from here
    }
    s.elapsed += dt;
    // The reward falls due when the full duration has passed, not when the close button appears.
    // The flag is set before the callback so that the reward goes out once per screen.
    if (s.request.format == AdFormat::Rewarded && !s.rewardSent && s.elapsed >= s.request.duration) {
      s.rewardSent = true;
      if (s.events.rewarded) s.events.rewarded();
    }
    Refresh(s);
    PlaceMrec(s);
    if (autoWatch) {
      // Waits for the whole countdown of a rewarded screen instead of the earlier skip time, so
      // the reward has been sent before the screen closes.
      const float end = s.request.format == AdFormat::Rewarded ? s.request.duration : s.request.closeAfter;
      const bool fullScreen = s.request.format != AdFormat::Banner && s.request.format != AdFormat::Mrec;
      if (fullScreen && s.elapsed >= end + kAutoLinger) autoClose.push_back(s.id);
    }
  }
  // Closing waits until the loop is over, because Finish erases from screens_ and would shift the
  // records still to be visited.
  for (int id : autoClose) Finish(id);
  if (autoWatch && consentRoot_) AnswerConsent(true);
}

const char* AdScreens::LayoutName(AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial:
      return "ad_interstitial";
    case AdFormat::Rewarded:
      return "ad_rewarded";
    case AdFormat::Banner:
      return "ad_banner";
    case AdFormat::Mrec:
      return "ad_mrec";
    case AdFormat::AppOpen:
      return "ad_app_open";
  }
  return "";
}

// Returns false when the layout is missing or cannot be built, and Build then draws the screen
// itself. Optional parts are looked up by path, so layouts may leave them out.
bool AdScreens::BuildFromLayout(Screen& s) {
  const AdFormat f = s.request.format;
  const UiLayoutDoc* doc = UiLayouts::Get(LayoutName(f));
  if (!doc) return false;
  const bool strip = f == AdFormat::Banner || f == AdFormat::Mrec;
  Node* root = UiLayouts::Build(*doc, strip ? strips_.get() : layer_.get());
  if (!root) return false;
  UiBinder b(root, doc->name, &doc->root);
  // The handler captures the id and searches for the record at click time. A reference to s would
  // dangle, since Open still moves the record into screens_ after building it.
  const int id = s.id;
  auto click = [this, id] {
    for (Screen& x : screens_)
      if (x.id == id && x.events.clicked) x.events.clicked();
  };
  // The full-screen formats keep their card in a column and their timer and close button in the top bar.
  auto first = [&b](std::initializer_list<const char*> paths) -> std::string {
    // Paths are tried in the order given and the first one present wins; an empty string means the
    // layout has no such part.
    for (const char* p : paths)
      if (b.Has(p)) return p;
    return {};
  };
  const std::string install = first({"Card/Column/ButtonInstall", "Card/ButtonInstall", "ButtonInstall"});
  if (!install.empty()) b.OnClick(install, this, click);
  // Unlike the lookups through first, this fills each of the paths that exists, so a layout may
  // name the network in more than one place.
  for (const char* path : {"Card/Column/Network", "Card/Network", "Network", "Sub"}) {
    if (!b.Has(path)) continue;
    Ref<Text> network;
    b.Bind(network, path);
    if (network) network->text = std::string(f == AdFormat::Banner ? "Sponsored by " : "by ") + s.request.networkName;
  }
  if (const std::string p = first({"TopBar/Controls/Countdown/Seconds", "Countdown/Seconds"}); !p.empty())
    b.Bind(s.countdown, p);
  if (const std::string p = first({"Card/RewardBar/Text", "RewardBar/Text"}); !p.empty()) b.Bind(s.rewardText, p);
  if (const std::string close = first({"TopBar/Controls/ButtonClose", "ButtonClose"}); !close.empty()) {
    b.Bind(s.closeButton, close);
    b.OnClick(close, this, [this] { CloseTop(); });
    // Hidden until Refresh finds the screen closeable. Refresh skips strips, so a close button in
    // a strip layout stays hidden.
    if (s.closeButton) s.closeButton->SetActive(false);
  }
  // Binding errors are logged and the screen is still used, with whatever parts were found.
  for (const std::string& e : b.errors()) spdlog::error("AdScreens: {}", e);
  s.root = Ref<Node>(root);
  KeepPlacement(s);
  Refresh(s);
  return true;
}

void AdScreens::Build(Screen& s) {
  if (BuildFromLayout(s)) return;
  // Without the UI layouts (tools and tests that load no UI content) the screens are drawn here.
  const AdFormat f = s.request.format;
  Node* root = nullptr;
  if (f == AdFormat::Banner) {
    // Half the height as offset puts the centre at 90, so with a centred pivot the strip covers 0
    // to 180 from the bottom edge.
    root = AdBox(strips_.get(), "Banner", {0, 0}, {1, 0}, {0, kDrawnBannerHeight / 2}, {0, kDrawnBannerHeight});
    AdFill(root, kAdWhite, 0, kAdInk, 5);
    AdBadge(root, {0, 0.5f}, {85, 0}, 0.9f);
    Node* icon = AdBox(root, "Icon", {0, 0.5f}, {0, 0.5f}, {230, 0}, {130, 130});
    AdFill(icon, kAdCoral, 28, kAdInk, 5);
    Node* dot = AdBox(icon, "Dot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {60, 60});
    AdFill(dot, kAdWhite, 30, kAdInk, 4);
    AdLabel(root, "Title", "Tap to play free!", 46, kAdInk, {40, 18}, {480, 70});
    AdLabel(root, "Sub", "Sponsored by " + s.request.networkName, 30, Color::Hex(0x5A6B8C), {40, -34}, {480, 50});
    Node* cta = RoundButton(root, "Install", "PLAY", kAdGrass, {1, 0.5f}, {-130, 0}, {200, 100}, 42, [this, id = s.id] {
      for (Screen& x : screens_)
        if (x.id == id && x.events.clicked) x.events.clicked();
    });
    (void)cta;
  } else if (f == AdFormat::Mrec) {
    // Centred at 560 with a height of 750, the rectangle spans 185 to 935 and so clears the 180
    // unit banner below it.
    root = AdBox(strips_.get(), "Mrec", {0.5f, 0}, {0.5f, 0}, {0, 560}, kMrecSize);
    AdFill(root, kAdWhite, 36, kAdInk, 6);
    Node* art = AdBox(root, "Art", {0.5f, 1}, {0.5f, 1}, {0, -250}, {820, 420});
    AdFill(art, kAdSky, 28, kAdInk, 5);
    AdLabel(art, "Promo", "Build your castle!", 72, kAdWhite, {0, 40}, {800, 110});
    AdLabel(art, "By", s.request.networkName, 40, kAdInk, {0, -60}, {800, 60});
    AdBadge(root, {0, 1}, {80, -50});
    RoundButton(root, "Install", "GET IT FREE", kAdGrass, {0.5f, 0}, {0, 110}, {560, 130}, 52, [this, id = s.id] {
      for (Screen& x : screens_)
        if (x.id == id && x.events.clicked) x.events.clicked();
    });
  } else {
    root = CreateUiNode(f == AdFormat::Rewarded  ? "RewardedAd"
                        : f == AdFormat::AppOpen ? "AppOpenAd"
                                                 : "Interstitial",
                        layer_.get());
    GetRect(root)->Stretch();
    AdFill(root, f == AdFormat::AppOpen ? Color::Hex(0x3FA9F5) : kAdInk);  // swallows taps behind it
    Node* card = AdBox(root, "Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {940, 1320});
    AdFill(card, kAdWhite, 48, kAdInk, 8);
    Node* art = AdBox(card, "Art", {0.5f, 1}, {0.5f, 1}, {0, -400}, {860, 720});
    AdFill(art, f == AdFormat::Rewarded ? kAdSun : kAdSky, 36, kAdInk, 6);
    Node* tower = AdBox(art, "Tower", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {300, 420});
    AdFill(tower, kAdCoral, 24, kAdInk, 6);
    // The windows sit at 130, 0 and -130, evenly spaced around the middle of the tower.
    for (int row = 0; row < 3; ++row) {
      Node* w = AdBox(tower, "Window", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 130.0f - row * 130.0f}, {120, 90});
      AdFill(w, kAdWhite, 16, kAdInk, 5);
    }
    // Only whether a creative was named decides the caption; its text is not shown.
    AdLabel(art, "Promo", s.request.creative.empty() ? "Play now!" : "Tower Smash Saga", 76, kAdWhite, {0, 300},
            {840, 110});
    AdLabel(card, "Headline", Headline(f), 56, kAdInk, {0, -30}, {880, 90}, {0.5f, 0.5f});
    AdLabel(card, "Network", "by " + s.request.networkName, 40, Color::Hex(0x5A6B8C), {0, -110}, {880, 60});
    RoundButton(card, "Install", "PLAY FREE", kAdGrass, {0.5f, 0}, {0, 150}, {600, 150}, 60, [this, id = s.id] {
      for (Screen& x : screens_)
        if (x.id == id && x.events.clicked) x.events.clicked();
    });
    AdBadge(root, {0, 1}, {100, -90});
    // Countdown (rewarded) or close-in seconds, in a ring at the top right; the close button replaces it.
    Node* ring = AdBox(root, "Countdown", {1, 1}, {1, 1}, {-100, -90}, {120, 120});
    AdFill(ring, Color::Hex(0xFFFFFF, 0.2f), 60, kAdWhite, 5);
    s.countdown = Ref<Text>(AdLabel(ring, "Seconds", "", 52, kAdWhite, {0, 0}, {120, 120}));
    if (f == AdFormat::Rewarded) {
      Node* bar = AdBox(root, "RewardBar", {0.5f, 1}, {0.5f, 1}, {0, -90}, {560, 100});
      AdFill(bar, Color::Hex(0x000000, 0.35f), 50);
      s.rewardText = Ref<Text>(AdLabel(bar, "RewardText", "Reward in ...", 44, kAdWhite, {0, 0}, {540, 100}));
    }
    // The button calls CloseTop, so it obeys the same time check as other callers and acts on the
    // topmost screen.
    Node* close = RoundButton(root, "Close", f == AdFormat::AppOpen ? "Continue  >" : "X", kAdCoral, {1, 1},
                              f == AdFormat::AppOpen ? Vec2{-220, -90} : Vec2{-100, -90},
                              f == AdFormat::AppOpen ? Vec2{380, 120} : Vec2{120, 120}, 56, [this] { CloseTop(); });
    close->SetActive(false);
    s.closeButton = Ref<Node>(close);
  }
  s.root = Ref<Node>(root);
  // Fills in the first countdown text now; otherwise the ring would be empty until the second
  // Update, as the first one only reports the screen as shown.
  Refresh(s);
}

// Null means the current screen offers no slot, and PlaceMrec then uses the rectangle's own
// placement.
Node* AdScreens::MrecSlot() {
  if (!UIManager::Exists() || !UIManager::instance->form) return nullptr;
  return UIManager::instance->form->node()->Find("MrecSlot");
}

Rect AdScreens::MrecRectIn(const Rect& slot) {
  // The tighter side decides and 1 is the ceiling, so the rectangle shrinks but never grows. A
  // slot of 450 by 600 gives min(1, 0.5, 0.8) = 0.5, hence 450 by 375 around the slot's centre. An
  // empty slot gives 0.
  const float scale = std::min({1.0f, slot.width() / kMrecSize.x, slot.height() / kMrecSize.y});
  return Rect::FromCenter(slot.center(), kMrecSize * std::max(scale, 0.0f));
}

// On a screen that keeps a slot for it, the medium rectangle sits in the slot, scaled down to fit, and
// gives way to the popups opened over the screen (they would be under it); elsewhere it stays where its
// own layout puts it.
void AdScreens::PlaceMrec(Screen& s) {
  if (s.request.format != AdFormat::Mrec || !s.root) return;
  RectTransform* rt = GetRect(s.root.get());
  Node* slot = MrecSlot();
  bool show = true;
  if (slot) {
    // Laid out from the canvas down first: the screen may not have been drawn yet (its first frame).
    std::vector<RectTransform*> chain;
    for (Node* n = slot; n; n = n->parent())
      if (RectTransform* t = n->GetComponent<RectTransform>()) chain.push_back(t);
    // The chain was collected from the slot upwards, so it is walked in reverse: a child's
    // rectangle depends on its parent's, which must be laid out first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->ApplyLayout();
    const Rect r = MrecRectIn(chain.empty() ? Rect{} : chain.front()->CanvasRect());
    rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt->pivot = {0.5f, 0.5f};
    rt->anchoredPosition = r.center();
    // The root keeps its full size and is scaled as a whole, so text and outlines shrink with it:
    // 450 of 900 units gives 0.5.
    const float scale = r.width() / kMrecSize.x;
    s.root->SetLocalScale({scale, scale, 1});
    // A scale of 0 from an empty slot hides the rectangle, as does a slot that is itself inactive.
    show = slot->activeInHierarchy() && !UIManager::instance->PopupShown() && scale > 0;
  } else {
    rt->SetAnchors(s.anchorMin, s.anchorMax);
    rt->pivot = s.pivot;
    rt->anchoredPosition = s.pos;
    // Undoes the scale left over from a slot on an earlier screen.
    s.root->SetLocalScale({1, 1, 1});
  }
  // Runs each frame, so the active state is touched only when it changes.
  if (s.root->activeSelf() != show) s.root->SetActive(show);
}

void AdScreens::Refresh(Screen& s) {
  const AdFormat f = s.request.format;
  if (f == AdFormat::Banner || f == AdFormat::Mrec || !s.root) return;
  const bool closeable = Closeable(s);
  if (s.closeButton) s.closeButton->SetActive(closeable && !(f == AdFormat::Rewarded && !s.rewardSent && false));
  if (s.countdown) {
    const float left = f == AdFormat::Rewarded ? s.request.duration - s.elapsed : s.request.closeAfter - s.elapsed;
    // Rounded up, so 10.8 seconds left reads 11 and 0 appears only when the time is really over.
    // The lower bound keeps late frames from showing negative numbers.
    const int secs = static_cast<int>(std::ceil(std::max(0.0f, left)));
    // The ring normally goes away when the close button appears. A rewarded screen keeps it until
    // the reward is sent, because closing is possible earlier.
    s.countdown->node()->parent()->SetActive(!closeable || (f == AdFormat::Rewarded && !s.rewardSent));
    s.countdown->text = std::to_string(secs);
    Node* ring = s.countdown->node()->parent();
    if (f == AdFormat::Rewarded && s.closeButton && !ring->parent()->GetComponent<LayoutGroup>()) {
      // While the countdown runs the ring sits beside the close button (a layout's row does this itself).
      GetRect(ring)->anchoredPosition = closeable ? Vec2{-250, -90} : Vec2{-100, -90};
    }
  }
  if (f == AdFormat::Rewarded && s.rewardText) {
    const int secs = static_cast<int>(std::ceil(std::max(0.0f, s.request.duration - s.elapsed)));
    // Follows the sent flag rather than the clock, so the text promises the reward only after the
    // callback has been made.
    s.rewardText->text = s.rewardSent ? "Reward granted!" : "Reward in " + std::to_string(secs) + " s";
  }
}

bool AdScreens::OpenConsentForm(std::function<void(bool)> answered) {
  // One form at a time: a second request is refused, its callback is dropped and the open form
  // keeps its own.
  if (!layer_ || consentRoot_) return false;
  consentAnswered_ = std::move(answered);
  if (const UiLayoutDoc* doc = UiLayouts::Get("consent_form")) {
    // If the layout exists but cannot be built, control falls through to the form drawn below.
    if (Node* built = UiLayouts::Build(*doc, layer_.get())) {
      UiBinder b(built, doc->name, &doc->root);
      b.OnClick("Panel/Column/ButtonAgree", this, [this] { AnswerConsent(true); });
      b.OnClick("Panel/Column/ButtonNoThanks", this, [this] { AnswerConsent(false); });
      for (const std::string& e : b.errors()) spdlog::error("AdScreens: {}", e);
      consentRoot_ = Ref<Node>(built);
      Trace::Event("consent_form", {{"state", "open"}});
      return true;
    }
  }
  Node* root = CreateUiNode("ConsentForm", layer_.get());
  GetRect(root)->Stretch();
  AdFill(root, Color::Hex(0x1F2A44, 0.75f));
  Node* card = AdBox(root, "Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {940, 1180});
  AdFill(card, kAdWhite, 48, kAdInk, 8);
  Node* head = AdBox(card, "Header", {0.5f, 1}, {0.5f, 1}, {0, -110}, {860, 160});
  AdFill(head, kAdSky, 36, kAdInk, 6);
  AdLabel(head, "Title", "Your privacy", 80, kAdWhite, {0, 0}, {840, 140});
  AdLabel(card, "Body1", "Tower Breaker and our advertising partners", 40, kAdInk, {0, 260}, {860, 60});
  AdLabel(card, "Body2", "use your device's identifier to show ads", 40, kAdInk, {0, 200}, {860, 60});
  AdLabel(card, "Body3", "that suit you and to measure them.", 40, kAdInk, {0, 140}, {860, 60});
  AdLabel(card, "Body4", "You can change your choice any time", 36, Color::Hex(0x5A6B8C), {0, 40}, {860, 60});
  AdLabel(card, "Body5", "in Settings > Privacy options.", 36, Color::Hex(0x5A6B8C), {0, -20}, {860, 60});
  RoundButton(card, "Agree", "AGREE", kAdGrass, {0.5f, 0}, {0, 330}, {640, 150}, 64, [this] { AnswerConsent(true); });
  RoundButton(card, "NoThanks", "No, thanks", Color::Hex(0x9AA7C0), {0.5f, 0}, {0, 140}, {520, 120}, 48,
              [this] { AnswerConsent(false); });
  consentRoot_ = Ref<Node>(root);
  Trace::Event("consent_form", {{"state", "open"}});
  return true;
}

void AdScreens::AnswerConsent(bool agreed) {
  // Without an open form there is nothing to answer, so a second tap has no effect.
  if (!consentRoot_) return;
  Destroy(consentRoot_.get());
  consentRoot_ = {};
  // The root is cleared and the callback taken out before it runs, so it may open a new form
  // without its callback being wiped afterwards. Held advertisements follow in a later Update.
  auto answered = std::move(consentAnswered_);
  consentAnswered_ = nullptr;
  if (answered) answered(agreed);
}

}  // namespace tb
