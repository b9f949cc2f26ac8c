// Room for the advertisements the screens show: the bottom banner's strip is
// kept clear whenever a banner can show, before it has loaded too, the battle
// view is framed above it, and the medium rectangle of the level-end screen
// sits in that screen's slot and gives way to popups.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/input/Screen.h"
#include "engine/render/Renderer2D.h"
#include "game/battle/OrthoCamera.h"
#include "game/services/AdScreens.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiLayout.h"
#include "game/ui/UiPreview.h"
#include "game/ui/UiScreen.h"
#include "game/ui/UiTheme.h"
#include "tests/services/ServicesFixture.h"

namespace tb {
namespace {

constexpr float kStrip = 150;  // the shipped banner layout's height
// The canvas has its origin in the middle, so the lower edge of the 1920 units lies at minus half
// of them.
constexpr float kBottom = -960;

class BannerRoom : public test::ServicesTest {
 protected:
  // The fixed 1080 x 1920 screen makes canvas units equal pixels, on which the numbers of these
  // tests rest. The theme has to be current before the layouts are parsed against it, and the
  // advertisement screens exist before Launch.
  void SetUp() override {
    ServicesTest::SetUp();
    Screen::SetSize(1080, 1920);
    std::vector<std::string> errors;
    auto theme = UiTheme::Parse(Read("theme"), "theme.json", errors);
    ASSERT_TRUE(theme) << errors.front();
    UiTheme::SetCurrent(*theme);
    RegisterUiScreens();
    for (const char* name : {"ad_banner", "ad_mrec", "home", "end_level", "popup_settings", "gift_coin"}) {
      auto doc = UiLayouts::Parse(Read(name), std::string(name) + ".json", name, UiTheme::Current(), errors);
      ASSERT_TRUE(doc) << errors.front();
      UiLayouts::Add(*doc);
    }
    screens = CreateNode("AdScreens")->AddComponent<AdScreens>();
    Launch();
  }
  // The layouts, the no-ads flag and the screen size outlive a test, so they are put back here,
  // before the base fixture takes down the run.
  void TearDown() override {
    UiLayouts::Clear();
    AdsManager::isNoAds = false;
    Screen::Reset();
    ServicesTest::TearDown();
  }
  static std::string Read(const std::string& name) {
    std::ifstream in(std::string(TB_SOURCE_DIR "/assets/ui/") + name + ".json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Lays the interface out first, because a rectangle read straight after a change would still be
  // the old one.
  static Rect RectOf(Node* n) {
    LayOutUi();
    return n->GetComponent<RectTransform>()->CanvasRect();
  }
  // Opens the screen directly, past the network and the manager, so the tests decide when an
  // advertisement arrives. The newest screen is the last in the list, and its root is returned.
  Node* OpenAd(AdFormat f) {
    screens->Open(AdScreenRequest{f, "", "Pixel Meadow", "c", 5, 15}, {});
    Frames(2);
    return screens->screens().back().root.get();
  }
  AdScreens* screens = nullptr;
};

TEST_F(BannerRoom, HeldWheneverABannerCanShowAndOnlyThen) {
  struct Case {
    const char* what;
    bool marketing, noAds, host;
    float room;
  };
  const Case cases[] = {
      {"advertisements on", false, false, true, kStrip},
      {"marketing run", true, false, true, 0},
      {"advertisements bought off", false, true, true, 0},
      {"no advertisement host", false, false, false, 0},
  };
  for (const Case& c : cases) {
    // All three switches are set in each row, so nothing carries over from the row before. Any one
    // of them is enough to bring the room to 0.
    ads->isMkt = c.marketing;
    AdsManager::isNoAds = c.noAds;
    AdScreenHost::SetCurrent(c.host ? screens : nullptr);
    EXPECT_EQ(AdsManager::BannerRoom(), c.room) << c.what;
    EXPECT_EQ(UIManager::BannerRoomFor(ui::Scene::Home), c.room) << c.what;
    EXPECT_EQ(UIManager::BannerRoomFor(ui::Scene::EndLevel), 0) << c.what << ": the rectangle shows there instead";
  }
}

TEST_F(BannerRoom, HomeRowStaysPutWhenTheBannerArrivesLate) {
  UIManager* ui = BuildScreen(ui::Scene::Home);
  ASSERT_TRUE(ui->form);
  Node* start = ui->form->node()->Find("ButtonStart");
  ASSERT_TRUE(start);
  Frames(2);
  // Read while no banner is open: the lower edge has to be at -960 + 150 = -810 or higher.
  const float before = RectOf(start).min.y;
  EXPECT_GE(before, kBottom + kStrip) << "clear of the strip before any banner loaded";
  OpenAd(AdFormat::Banner);
  // Compared exactly and not within a tolerance, as the banner's arrival must not change the
  // layout at all.
  EXPECT_EQ(RectOf(start).min.y, before) << "nothing jumps when it arrives";
  AdsManager::isNoAds = true;
  Frames(1);
  EXPECT_NEAR(RectOf(start).min.y, before - kStrip, 1e-3) << "without advertisements the row sits at the edge";
}

TEST_F(BannerRoom, BattleViewFramesItsBottomEdgeAboveTheStrip) {
  BuildScreen(ui::Scene::GameUI, false);
  Frames(1);
  OrthoCamera* cam = OrthoCamera::CreateMain();
  cam->node()->SetPosition({0, 0, -10});
  // Half the height of the view: the world from -6 to 6 has to fit between the strip and the top
  // edge, 12 units on 1770 pixels, or 147.5 pixels a unit.
  cam->orthographicSize = 6;
  cam->SyncRenderCamera();
  const Camera2D& drawn = SceneManager::active()->Service<RenderWorld>().camera;
  // On a 1080 x 1920 screen canvas units are pixels: the framed bottom edge lies on the strip's top.
  EXPECT_NEAR(cam->WorldToScreenPoint({0, -6, 0}).y, kStrip, 1e-2);
  EXPECT_NEAR(cam->WorldToScreenPoint({0, 6, 0}).y, 1920, 1e-2) << "the top edge stays";
  EXPECT_NEAR(drawn.WorldToScreenPoint({2, -6, 0}).y, cam->WorldToScreenPoint({2, -6, 0}).y, 1e-3)
      << "taps are read against the view drawn";
  // There and back through both conversions: a strip taken into account in one direction only
  // would shift the point.
  const Vec3 back = cam->ScreenPointToWorld(cam->WorldToScreenPoint({1.5f, -2, 0}));
  EXPECT_NEAR(back.x, 1.5f, 1e-4);
  EXPECT_NEAR(back.y, -2, 1e-4);

  AdsManager::isNoAds = true;
  Frames(1);
  // The drawn camera is a copy, so it is synced again once the strip is gone. The 12 units then
  // fill 1920 pixels, 160 a unit.
  cam->SyncRenderCamera();
  EXPECT_NEAR(cam->WorldToScreenPoint({0, -6, 0}).y, 0, 1e-2) << "the whole screen without a banner";
}

TEST_F(BannerRoom, LevelEndRectangleSitsInItsSlotAndGivesWayToPopups) {
  UIManager* ui = BuildScreen(ui::Scene::EndLevel);
  ASSERT_TRUE(ui->form);
  Node* slot = AdScreens::MrecSlot();
  ASSERT_TRUE(slot);
  Node* mrec = OpenAd(AdFormat::Mrec);
  ASSERT_TRUE(mrec);
  Frames(1);
  const Rect inSlot = RectOf(slot), shown = RectOf(mrec);
  EXPECT_TRUE(mrec->activeSelf());
  EXPECT_GE(shown.min.y, inSlot.min.y - 1e-2);
  EXPECT_LE(shown.max.y, inSlot.max.y + 1e-2);
  EXPECT_GE(shown.min.x, inSlot.min.x - 1e-2);
  EXPECT_LE(shown.max.x, inSlot.max.x + 1e-2);
  // The rectangle is 900 x 750, a ratio of 1.2. Keeping it means that both sides were scaled by
  // the same factor to fit the slot.
  EXPECT_NEAR(shown.width() / shown.height(), 900.0f / 750.0f, 1e-3) << "scaled, not squeezed";

  PopupBase* popup = ui->ShowPopup(ui::PopupType::Settings);
  ASSERT_TRUE(popup);
  Frames(1);
  // The rectangle is switched off, not closed: the same node comes back when the popup goes.
  EXPECT_FALSE(mrec->activeSelf()) << "a popup over the screen would lie under it";
  popup->node()->SetActive(false);
  Frames(1);
  EXPECT_TRUE(mrec->activeSelf());

  // A screen without a slot: the rectangle's own place at the bottom centre, full size.
  Destroy(ui->node());
  Frames(1);
  BuildScreen(ui::Scene::Home, false);
  Frames(2);
  const Rect own = RectOf(mrec);
  // 200 above the lower edge is -960 + 200 = -760, and a width of 900 shows that the scale used
  // for the slot was undone.
  EXPECT_NEAR(own.min.y, kBottom + 200, 1e-2);
  EXPECT_NEAR(own.width(), 900, 1e-2);
}

}  // namespace
}  // namespace tb
