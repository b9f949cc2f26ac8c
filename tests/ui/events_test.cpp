/*
 * Drives presses, moves and releases through the UI and checks which control answers and whether
 * the world still sees the pointer. The fixture puts two overlapping buttons on different layers,
 * each counting its own clicks, so a test can tell from the counters which one won. Further tests
 * cover scripted input, input blockers, group flags, press feedback and toggle groups. Positions
 * are canvas units with the origin in the centre and y up.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/input/ScriptedInput.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiDraw.h"
#include "tests/ui/UiFixture.h"

namespace tb {
namespace {

class UiEventsTest : public UiFixture {
protected:
  // The click counter is captured by pointer, so it has to outlive the button; the callers pass
  // fixture members or locals of the running test.
  Button *MakeButton(Node *parent, const char *name, Vec2 pos, Vec2 size,
                     int *clicks) {
    Node *n = CreateUiNode(name, parent);
    GetRect(n)->anchoredPosition = pos;
    GetRect(n)->sizeDelta = size;
    n->AddComponent<Image>();
    auto *b = n->AddComponent<Button>();
    b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }
  void SetUp() override {
    UiFixture::SetUp();
    layers = CreateUiLayers();
    // Centred on the origin, this spans x -200 to 200, while the popup button below spans -100 to
    // 300. So x = 0 lies on both, and x = -150 only on this one.
    screenButton = MakeButton(layers.screens->node(), "play", {0, 0},
                              {400, 200}, &screenClicks);
    popupButton = MakeButton(layers.popups->node(), "claim", {100, 0},
                             {400, 200}, &popupClicks);
  }
  UiLayers layers;
  Button *screenButton = nullptr;
  Button *popupButton = nullptr;
  int screenClicks = 0, popupClicks = 0;
};

TEST_F(UiEventsTest, TopmostGraphicTakesTheTapAndTheWorldDoesNot) {
  Tap({0, 0}); // both buttons cover it; the popup layer is on top
  EXPECT_EQ(popupClicks, 1);
  EXPECT_EQ(screenClicks, 0);
  Tap({-150, 0}); // only the screen button
  EXPECT_EQ(screenClicks, 1);

  // Within one canvas the later sibling is on top; moving to the front changes
  // the winner.
  int aClicks = 0, bClicks = 0;
  // Both siblings share one rect around y = -500, clear of the two fixture buttons, so only their
  // order decides.
  Button *a =
      MakeButton(layers.screens->node(), "a", {0, -500}, {200, 200}, &aClicks);
  MakeButton(layers.screens->node(), "b", {0, -500}, {200, 200}, &bClicks);
  Tap({0, -500});
  EXPECT_EQ(bClicks, 1);
  a->node()->SetAsLastSibling();
  Tap({0, -500});
  EXPECT_EQ(aClicks, 1);

  // Off the UI the world gets the press.
  Press({0, 800});
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(UiEvents::PointerConsumed());
  EXPECT_FALSE(UiEvents::IsPointerOverUi());
  Release({0, 800});
  // Here the press lands on a button, so the UI keeps it from the world.
  Press({0, 0});
  EXPECT_TRUE(UiEvents::PointerConsumed());
  EXPECT_TRUE(UiEvents::IsPointerOverUi());
  Release({0, 0});
  EXPECT_TRUE(
      UiEvents::PointerConsumed()); // the release frame still belongs to the UI
  // One more frame after the release gives the pointer back to the world.
  Frame();
  EXPECT_FALSE(UiEvents::PointerConsumed());
}

TEST_F(UiEventsTest, ScriptedTapClicksLikeAFinger) {
  std::string error;
  auto script = ScriptedInput::FromJson(
      nlohmann::json::parse(R"([{"wait": 0.05, "tap": [-150, 0]}])"), "t.json",
      error);
  ASSERT_TRUE(script) << error;
  Input::AddSource(script);
  // Ten frames have to cover the wait as well as the press and the release of the tap.
  Frame(10);
  EXPECT_EQ(screenClicks, 1);
  EXPECT_TRUE(script->finished());
}

TEST_F(UiEventsTest, BlockerAndOpacityGroupsStopClicks) {
  struct Case {
    const char *name;
    bool blocker;
    bool popupBlocksRaycasts;
    bool popupInteractable;
    int popupClicks, screenClicks;
    bool consumed;
  };
  // Turning off blocksRaycasts lets the tap fall through to the screen button. Turning off
  // interactable does not: the popup button still takes the press, so nobody is clicked yet the
  // press is consumed.
  const Case cases[] = {
      {"nothing in the way", false, true, true, 1, 0, true},
      {"blocker up", true, true, true, 0, 0, true},
      {"popup lets taps through", false, false, true, 0, 1, true},
      {"popup not interactable", false, true, false, 0, 0, true},
  };
  Node *blockerNode = CreateUiNode("blocker", layers.block->node());
  blockerNode->AddComponent<InputBlocker>();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    blockerNode->SetActive(c.blocker);
    layers.popupsGroup->blocksRaycasts = c.popupBlocksRaycasts;
    layers.popupsGroup->interactable = c.popupInteractable;
    // The counters add up over the test, so each case starts them from zero.
    popupClicks = screenClicks = 0;
    Press({0, 0});
    // Read between press and release, so it tells about the press itself.
    const bool consumed = UiEvents::PointerConsumed();
    Release({0, 0});
    EXPECT_EQ(popupClicks, c.popupClicks);
    EXPECT_EQ(screenClicks, c.screenClicks);
    EXPECT_EQ(consumed, c.consumed);
  }
  // The blocker covers the whole canvas, whatever its own rect says.
  blockerNode->SetActive(true);
  // This point is 10 units inside the top-right corner of the 1080 x 1920 canvas, where neither
  // button reaches.
  Press({530, 950});
  EXPECT_TRUE(UiEvents::PointerConsumed());
  Release({530, 950});
}

TEST_F(UiEventsTest, PressShrinksTheButtonAndReleaseOutsideDoesNotClick) {
  // With the popup layer off, the screen button is on top and its image is the first item drawn.
  layers.popups->node()->SetActive(false);
  Press({0, 0});
  EXPECT_TRUE(screenButton->isPressed());
  UiDrawRecorder rec;
  DrawUi(rec);
  ASSERT_FALSE(rec.items.empty());
  EXPECT_NEAR(rec.items[0].bounds.width(), 400 * 0.95f, 1e-3);
  // The button's top edge is at y = 100, so the pointer has left it before the release.
  MoveTo({0, 600});
  Release({0, 600});
  EXPECT_FALSE(screenButton->isPressed());
  EXPECT_EQ(screenClicks, 0);
  // Cleared so that items[0] below belongs to the second draw.
  rec.Clear();
  DrawUi(rec);
  EXPECT_NEAR(rec.items[0].bounds.width(), 400, 1e-3);

  // A handler whose owner is gone is skipped.
  {
    Node *owner = CreateNode("owner");
    int ownerClicks = 0;
    // The button keeps its first listener from MakeButton, so the tap must raise screenClicks from
    // 0 to 1 while this one stays silent.
    screenButton->onClick.AddListener(owner, [&ownerClicks] { ++ownerClicks; });
    Destroy(owner);
    Frame();
    Tap({0, 0});
    EXPECT_EQ(ownerClicks, 0);
    EXPECT_EQ(screenClicks, 1);
  }
}

TEST_F(UiEventsTest, TogglesFlipAndGroupsKeepOneOn) {
  Node *groupNode = CreateUiNode("dots", layers.screens->node());
  auto *group = groupNode->AddComponent<ToggleGroup>();
  std::vector<Toggle *> dots;
  std::vector<bool> changes;
  for (int i = 0; i < 3; ++i) {
    Node *n = CreateUiNode("dot", groupNode);
    // The dots sit at x = -200, 0 and 200, so the taps at x = 200 hit dots[2].
    GetRect(n)->anchoredPosition = {-200.0f + 200 * i, -800};
    n->AddComponent<Image>();
    auto *t = n->AddComponent<Toggle>();
    Node *lit = CreateUiNode("lit", n);
    t->graphic = lit->AddComponent<Image>();
    t->SetGroup(group);
    t->onValueChanged.AddListener(
        [&changes](bool on) { changes.push_back(on); });
    dots.push_back(t);
  }
  dots[0]->SetIsOn(true);
  // Drops the changes reported while setting up, leaving only what the tap causes.
  changes.clear();
  Tap({200, -800});
  EXPECT_TRUE(dots[2]->isOn);
  EXPECT_FALSE(dots[0]->isOn);
  EXPECT_FALSE(dots[0]->graphic->enabled());
  EXPECT_TRUE(dots[2]->graphic->enabled());
  // Order matters: the old dot reports off before the tapped one reports on.
  EXPECT_EQ(changes, (std::vector<bool>{false, true}));
  Tap({200, -800}); // the lit one stays lit
  EXPECT_TRUE(dots[2]->isOn);
}

} // namespace
} // namespace tb
