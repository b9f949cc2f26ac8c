// The built-in network's advertisements and the consent form on screen.
// One component kept for the whole run; it owns a canvas above every screen
// with the control blocker, the smooth-interstitial overlay, the open
// advertisements and the consent form. Timing is game-independent (real
// time): an interstitial or app-open screen offers its close button after
// `closeAfter` s; a rewarded screen counts down `duration` s, grants the
// reward at zero and may be closed early without it; banners and rectangles
// stay until taken down. With --ads-auto every advertisement is watched to its
// end and closes by itself. Every screen is marked "AD" as an advertisement.
// A full-screen advertisement asked for while the player is answering the
// consent form or the privacy notice is held, and goes up once they answer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/CanvasMath.h"
#include "engine/core/Node.h"
#include "engine/core/Singleton.h"
#include "game/services/AdScreenHost.h"
#include "game/services/ConsentService.h"

namespace tb {

class Text;
class Image;

class AdScreens : public SingletonBehaviour<AdScreens>, public AdScreenHost, public ConsentFormHost {
  TB_COMPONENT(AdScreens)
 public:
  /// Seconds an automatically watched screen stays after it could be closed.
  static constexpr float kAutoLinger = 0.5f;
  /// A rewarded screen's close button shows after this many seconds (closing then gives no reward).
  static constexpr float kRewardedSkipAfter = 2;

  bool autoWatch = false;  ///< --ads-auto

  ~AdScreens() override;
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  int Open(const AdScreenRequest& request, AdScreenEvents events) override;
  void Close(int id) override;
  float BannerHeight() const override { return StripHeight(); }
  /// The banner's height from its layout (or the one drawn without layouts).
  static float StripHeight();
  bool OpenConsentForm(std::function<void(bool agreed)> answered) override;

  /// The player taps the close button of the topmost full-screen advertisement; false when it shows none yet.
  bool CloseTop();
  /// The player taps the advertisement itself.
  void ClickTop();
  /// The player answers the consent form.
  void AnswerConsent(bool agreed);

  /// Where the medium rectangle goes inside a screen's slot for it (canvas units): its own size scaled
  /// down to fit, centred.
  static Rect MrecRectIn(const Rect& slot);
  /// The current screen's slot for the medium rectangle (a node named "MrecSlot" in its layout), or null.
  static Node* MrecSlot();

  struct Screen {
    int id = 0;
    AdScreenRequest request;
    AdScreenEvents events;
    float elapsed = 0;
    bool shownSent = false, rewardSent = false, closing = false;
    bool held = false;  ///< full-screen, waiting for the player to answer a consent question
    Ref<Node> root;
    Ref<Text> countdown, rewardText;
    Ref<Node> closeButton;
    // The medium rectangle's own placement, for screens without a slot.
    Vec2 anchorMin, anchorMax, pivot, pos;
  };
  const std::vector<Screen>& screens() const { return screens_; }
  bool consentFormOpen() const { return static_cast<bool>(consentRoot_); }
  /// Something of ours covers the game: a full-screen advertisement (shown or waiting), the consent form,
  /// the privacy notice, the blocker or the smooth-interstitial overlay. Scripted players wait while it does.
  bool Covering() const;
  /// The player is being asked for consent (the consent form, or the privacy notice locating or up). A
  /// full-screen advertisement opened meanwhile waits for the answer: the question stays on top.
  bool AskingConsent() const;
  /// Seconds until the top screen may be closed (0 when it may); -1 without a full-screen advertisement.
  float TopCloseIn() const;

  Node* layer() const { return layer_.get(); }

 private:
  Screen* Top();
  bool Closeable(const Screen& s) const;
  void Build(Screen& s);
  bool BuildFromLayout(Screen& s);
  static const char* LayoutName(AdFormat f);
  void Refresh(Screen& s);
  void PlaceMrec(Screen& s);
  void Finish(int id);

  std::vector<Screen> screens_;
  int nextId_ = 1;
  Ref<Node> layer_;
  Ref<Node> strips_;
  Ref<Node> consentRoot_;
  std::function<void(bool)> consentAnswered_;
  bool duplicate_ = false;
};

}  // namespace tb
