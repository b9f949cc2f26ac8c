/*
 * Keeps one registered host for the program, paired with its owner's life token, and falls back to
 * a built-in host when there is none. Each lookup checks the token first, so a screen that goes
 * away needs no unregister call. The built-in host sends all three outcomes to one banner, which
 * in a window also reloads the scene.
 */
#include "game/battle/BattleHost.h"

#include <memory>

#include "engine/core/Application.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/foundation/DataManager.h"
#include "game/ui/UiTheme.h"

namespace tb {

namespace {

constexpr float kReloadDelay = 2;  // window runs replay after the banner

// Holds the host without owning it; the weak token lets the owner's end be noticed without
// prolonging its life.
struct Registration {
  BattleHost* host = nullptr;
  std::weak_ptr<bool> alive;
};
Registration& Current() {
  static Registration r;
  return r;
}

// The plain hand-over: a banner over the battle, then (in a window) the battle again.
class DefaultBattleHost : public BattleHost {
 public:
  void ButtonWin() override { ShowResult(true); }
  void ButtonLose() override { ShowResult(false); }
  void ChangeToEndLevelChallenge() override {
    const ChallengeCoreGameManager* c =
        ChallengeCoreGameManager::Exists() ? ChallengeCoreGameManager::instance : nullptr;
    const Data* d =
        DataManager::Exists() && DataManager::instance->dataSaved ? &*DataManager::instance->dataSaved : nullptr;
    // The saved record decides when there is one; otherwise the controller's outcome does, and
    // with neither it counts as a loss.
    ShowResult(d ? d->isWin : c && c->outcome() == "win");
  }

  static void ShowResult(bool win) {
    Canvas* canvas = CreateCanvas("ResultBanner", UiLayers::kPopups);
    Node* band = CreateUiNode("Band", canvas->node());
    RectTransform* rt = GetRect(band);
    rt->anchoredPosition = {0, 120};
    rt->sizeDelta = {1080, 300};
    const UiTheme& theme = UiTheme::Current();
    auto* img = band->AddComponent<Image>();
    img->color = (win ? theme.Palette("green") : theme.Palette("red")).WithAlpha(0.85f);
    img->raycastTarget = false;
    Node* label = CreateUiNode("Label", band);
    GetRect(label)->sizeDelta = {1080, 300};
    auto* text = label->AddComponent<Text>();
    if (const UiTextStyle* title = theme.Text("title")) theme.ApplyText(*title, *text);
    text->text = win ? "LEVEL COMPLETE!" : "TRY AGAIN";
    text->fontSize = 120;
    // Headless runs keep the banner but never schedule the reload.
    if (Application::isHeadless()) return;
    // Linked to the banner's canvas, so the reload is dropped if the banner goes first.
    tween::DelayedCall(
        kReloadDelay,
        [] {
          if (Scene* s = SceneManager::active()) SceneManager::LoadScene(s->name());
        },
        true)
        .SetLink(canvas->node());
  }
};

}  // namespace

BattleHost* RegisteredBattleHost() {
  Registration& r = Current();
  if (!r.host) return nullptr;
  auto alive = r.alive.lock();
  // Covers both a token that is already freed and one still held but marked dead; either way the
  // stale entry is cleared.
  if (!alive || !*alive) {
    r = {};
    return nullptr;
  }
  return r.host;
}

void SetBattleHost(BattleHost* host, const Object* owner) {
  // Replaces any earlier registration. A host given without an owner is not registered, since
  // nothing could tell when it ends.
  Current() = host && owner ? Registration{host, owner->AliveToken()} : Registration{};
}

BattleHost& BattleHostOrDefault() {
  // Built on first use and kept until the program ends, so the fallback reference stays valid; a
  // registered host lasts only as long as its owner, so ask again rather than store the result.
  static DefaultBattleHost fallback;
  BattleHost* h = RegisteredBattleHost();
  return h ? *h : fallback;
}

}  // namespace tb
