// The screen and popup manager: the popup cache, both input blocks, the
// banner swap on screen changes, popups with and without a panel.
#include <gtest/gtest.h>

#include "engine/core/Trace.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiTweens.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiLayout.h"
#include "game/ui/UiTheme.h"
#include "tests/ui/UiFixture.h"

namespace tb {
namespace {

// Drives a real UIManager frame by frame and checks what a player would meet: which popup lies in
// front, whether input is blocked, which ad events are traced. SetUp parses a theme, then two
// popup layouts against it, registers TestPopup under both names and builds the end-level screen.
// The tests then call the manager, let time pass with Seconds, and read either the node tree or
// the events Trace kept. TearDown undoes the shared registrations, since theme, layouts, popups
// and trace are static state.
class TestPopup : public PopupBase {
  TB_COMPONENT(TestPopup)
 public:
  void Bind(UiBinder& b) override {
    // Panel is optional: with the NoPanel layout panelTransform stays null, and that is what makes
    // Close take effect without a scale-out.
    if (b.Has("Panel")) b.Bind(panelTransform, "Panel");
    b.OnClick("Close", this, [this] { Close(); });
  }
};

constexpr const char* kTheme = R"({"palette": {"ink": "#1B2230"},
  "text": {"caption": {"size": 40}}, "box": {"panel": {"color": "#FFFFFF", "radius": 20}}})";

class UiManagerTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    Trace::KeepInMemory(true);
    Trace::ClearKept();
    std::vector<std::string> errors;
    auto theme = UiTheme::Parse(kTheme, "theme.json", errors);
    ASSERT_TRUE(theme) << errors.front();
    // Must come before the Add calls, because Add parses each layout against UiTheme::Current().
    UiTheme::SetCurrent(*theme);
    // Close is a sibling of Panel and clear of it: the panel reaches 300 below its centre, while
    // the button's top edge is at 500 - 60 = 440 below.
    Add("with_panel", R"({"name": "WithPanel", "type": "node", "anchor": "stretch", "children": [
        {"name": "Panel", "type": "panel", "style": "panel", "size": [600, 600]},
        {"name": "Close", "type": "button", "style": "panel", "size": [120, 120], "pos": [0, -500]}]})");
    Add("no_panel", R"({"name": "NoPanel", "type": "node", "anchor": "stretch", "children": [
        {"name": "Close", "type": "button", "style": "panel", "size": [120, 120]}]})");
    UiScreens::RegisterNamedPopup<TestPopup>("WithPanel", "with_panel");
    UiScreens::RegisterNamedPopup<TestPopup>("NoPanel", "no_panel");
    manager = BuildScreen(ui::Scene::EndLevel);
    Frame();
  }
  void TearDown() override {
    Trace::KeepInMemory(false);
    Trace::ClearKept();
    // The test popups have no shipped layouts: left registered, they would fail the next content load.
    UiScreens::UnregisterNamedPopup("WithPanel");
    UiScreens::UnregisterNamedPopup("NoPanel");
    UiLayouts::Clear();
    UiFixture::TearDown();
  }
  static void Add(const std::string& name, const std::string& text) {
    std::vector<std::string> errors;
    auto doc = UiLayouts::Parse(text, name + ".json", name, UiTheme::Current(), errors);
    // A fatal assertion leaves only Add, so SetUp carries on after a layout fails to parse, with
    // the failure recorded.
    ASSERT_TRUE(doc) << errors.front();
    UiLayouts::Add(*doc);
  }
  // Adding 0.5 rounds to the nearest whole frame. With a step of 1/60, for example, 0.25 s gives
  // 15 frames even if the division lands just under 15.
  static void Seconds(float s) { Frame(static_cast<int>(s / kDt + 0.5f)); }
  // Keeps the order in which the events were traced, so comparing the result with a list also
  // checks which ad call came first.
  std::vector<std::string> AdsKinds() const {
    std::vector<std::string> out;
    for (const auto& e : Trace::Kept())
      if (e["event"] == "ads") out.push_back(e["kind"].get<std::string>());
    return out;
  }
  bool Blocked() const { return manager->objBlockInput->activeSelf(); }
  UIManager* manager = nullptr;
};

TEST_F(UiManagerTest, APopupAskedForTwiceIsMadeOnceAndBroughtToTheFront) {
  PopupBase* first = manager->ShowPopup("WithPanel");
  ASSERT_NE(first, nullptr);
  PopupBase* other = manager->ShowPopup("NoPanel");
  ASSERT_NE(other, nullptr);
  Node* layer = manager->canvasPopup->node();
  EXPECT_EQ(layer->child(layer->childCount() - 1), other->node());
  Seconds(1);
  first->Close();
  Seconds(0.5f);
  EXPECT_FALSE(first->node()->activeSelf());

  PopupBase* again = manager->ShowPopup("WithPanel");
  EXPECT_EQ(again, first);
  EXPECT_EQ(layer->childCount(), 2u);  // no second copy
  EXPECT_EQ(layer->child(layer->childCount() - 1), first->node());
  EXPECT_TRUE(first->isShowing);
  EXPECT_TRUE(first->node()->activeSelf());
  // The copy's button answers the copy; the template stays hidden.
  Seconds(1);
  // Hits WithPanel's own Close button. NoPanel is still open, but its button has no such offset.
  Tap({0, -500});
  EXPECT_FALSE(first->isShowing);
  ASSERT_NE(manager->listPopupReference.size(), 0u);
  int shows = 0, closes = 0;
  for (const auto& e : Trace::Kept())
    if (e["event"] == "popup" && e["name"] == "WithPanel") (e["action"] == "show" ? shows : closes)++;
  // Two shows come from the two ShowPopup calls; the closes are one direct Close and one tap, so
  // both routes must trace.
  EXPECT_EQ(shows, 2);
  EXPECT_EQ(closes, 2);
}

TEST_F(UiManagerTest, APopupWithoutAPanelClosesAtOnceOneWithAPanelAfterItsScaleOut) {
  PopupBase* bare = manager->ShowPopup("NoPanel");
  PopupBase* panel = manager->ShowPopup("WithPanel");
  ASSERT_TRUE(bare && panel);
  EXPECT_FALSE(bare->panelTransform);
  Seconds(1);
  bare->Close();
  EXPECT_FALSE(bare->node()->activeSelf());
  EXPECT_FALSE(bare->isShowing);

  panel->Close();
  EXPECT_FALSE(panel->isShowing);  // at once
  EXPECT_TRUE(panel->node()->activeSelf());
  Seconds(0.25f);
  EXPECT_FALSE(panel->node()->activeSelf());
}

TEST_F(UiManagerTest, TimedBlocksOverlapAndAReleaseWaitsForTheTimer) {
  // Two calls together drain the time twice as fast: about 1 s, not 2.
  manager->BlockInput(2.0f);
  manager->BlockInput(2.0f);
  EXPECT_TRUE(Blocked());
  Seconds(0.9f);
  EXPECT_TRUE(Blocked());
  Seconds(0.2f);
  EXPECT_FALSE(Blocked());
  EXPECT_EQ(manager->timeBlockInput, 0);
  // Lets that leftover step pass, so it can't take time from the 1 s block below.
  Seconds(1);  // the first chain still runs one more step

  // A release during a timed block leaves the blocker up until the timer ends.
  manager->BlockInput(1.0f);
  manager->BlockInput(true);
  manager->BlockInput(false);
  EXPECT_TRUE(Blocked());
  Seconds(0.9f);
  EXPECT_TRUE(Blocked());
  Seconds(0.2f);
  EXPECT_FALSE(Blocked());

  // An explicit block outlives a timed one.
  manager->BlockInput(true);
  manager->BlockInput(0.5f);
  // Twice the timer's length, so only the explicit block can still be holding the blocker up.
  Seconds(1);
  EXPECT_TRUE(Blocked());
  manager->BlockInput(false);
  EXPECT_FALSE(Blocked());
}

TEST_F(UiManagerTest, EndScreensSwapTheBannerForTheMediumRectangle) {
  struct Case {
    ui::Scene to;
    std::vector<std::string> kinds;
  };
  const Case cases[] = {
      {ui::Scene::EndLevel, {"banner_hide", "mrec_show"}},
      {ui::Scene::EndLevelChallenge, {"banner_hide", "mrec_show"}},
      {ui::Scene::Home, {"banner_show", "mrec_hide"}},
      {ui::Scene::GameUI, {"banner_show", "mrec_hide"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::SceneName(c.to));
    // Every name builds the Home screen, so the expected ads follow from the scene passed to
    // ChangeScene, not from what gets built. Each change brings a new manager, hence
    // UIManager::instance here instead of the fixture's pointer.
    SceneManager::Register(ui::SceneName(c.to), [](Scene&) { BuildScreen(ui::Scene::Home); });
    ASSERT_TRUE(UIManager::Exists());
    Trace::ClearKept();
    UIManager::instance->ChangeScene(c.to);
    EXPECT_TRUE(AdsKinds().empty());  // nothing before the fade ends
    Seconds(UIManager::instance->timeFadeOut + 0.05f);
    EXPECT_EQ(AdsKinds(), c.kinds);
    Frame();
  }
}

TEST_F(UiManagerTest, HideUiTogglesTheThreeLayers) {
  manager->HideUI();
  EXPECT_TRUE(manager->isHideUI());
  for (CanvasGroup* g : {manager->cgForm.get(), manager->cgPopup.get(), manager->cgBlock.get()}) EXPECT_EQ(g->alpha, 0);
  manager->HideUI();
  EXPECT_FALSE(manager->isHideUI());
  for (CanvasGroup* g : {manager->cgForm.get(), manager->cgPopup.get(), manager->cgBlock.get()}) EXPECT_EQ(g->alpha, 1);
}

TEST_F(UiManagerTest, UiTweensReachTheirTargetsAndEndWithTheirComponent) {
  Node* n = CreateUiNode("Thing", manager->canvasForm->node());
  auto* group = n->AddComponent<CanvasGroup>();
  auto* img = n->AddComponent<Image>();
  // Starts empty so the fill tween has a distance to cover.
  img->fillAmount = 0;
  RectTransform* rt = GetRect(n);
  tween::FadeTo(group, 0.25f, 0.5f);
  tween::FillTo(img, 1, 0.5f);
  tween::AnchorPosTo(rt, {100, -40}, 0.5f);
  tween::ColorTo(img, Color(1, 0, 0, 1), 0.5f);
  Seconds(0.25f);
  EXPECT_GT(group->alpha, 0.25f);
  EXPECT_LT(group->alpha, 1.0f);
  // 0.55 s in total, just past the 0.5 s tweens, so exact end values are expected.
  Seconds(0.3f);
  EXPECT_FLOAT_EQ(group->alpha, 0.25f);
  EXPECT_FLOAT_EQ(img->fillAmount, 1);
  EXPECT_EQ(rt->anchoredPosition, Vec2(100, -40));
  EXPECT_EQ(img->color, Color(1, 0, 0, 1));
  // A tween of a destroyed component stops without touching it.
  tween::FillTo(img, 0, 1);
  // Destroyed with its 1 s fill tween still running; the frames that follow must simply get
  // through.
  Destroy(n);
  Seconds(1);
}

}  // namespace
}  // namespace tb
