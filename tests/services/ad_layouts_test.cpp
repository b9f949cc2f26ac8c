// The advertisement screens and the consent form as the game draws them, from
// the shipped layouts: the close button waits, the countdown counts, the
// settings popup offers the privacy options once the player has answered.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiDraw.h"
#include "game/services/AdScreens.h"
#include "game/services/Consent.h"
#include "game/ui/PopupSettings.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiLayout.h"
#include "game/ui/UiScreen.h"
#include "game/ui/UiTheme.h"
#include "tests/services/ServicesFixture.h"

namespace tb {
namespace {

// Builds the real screens from the JSON layouts in the source tree and works their buttons by
// calling Click directly, without the input queue. The fixture adds the theme and four layouts to
// the service set-up, theme first, because each layout is parsed against the current one. One test
// opens an ad through AdScreens and steps through its countdown; the other launches the managers,
// answers the consent form and follows it into the settings popup.
class AdLayouts : public test::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // Only the layouts these tests use: other suites register screens of their own in this process.
    std::vector<std::string> errors;
    auto theme = UiTheme::Parse(Read("theme"), "theme.json", errors);
    ASSERT_TRUE(theme) << errors.front();
    UiTheme::SetCurrent(*theme);
    RegisterUiScreens();
    for (const char* name : {"ad_rewarded", "consent_form", "popup_settings", "home"}) {
      auto doc = UiLayouts::Parse(Read(name), std::string(name) + ".json", name, UiTheme::Current(), errors);
      ASSERT_TRUE(doc) << errors.front();
      UiLayouts::Add(*doc);
    }
  }
  static std::string Read(const std::string& name) {
    // A file that cannot be opened gives an empty string here, with no error of its own.
    std::ifstream in(std::string(TB_SOURCE_DIR "/assets/ui/") + name + ".json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void TearDown() override {
    // The layouts are registered for the whole process, so they are removed before another suite
    // runs.
    UiLayouts::Clear();
    ServicesTest::TearDown();
  }
  // Searches depth first and returns the first match, whether active or not; the test needs this
  // to get hold of the close button while it is still hidden.
  static Node* Find(Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->name == name) return root;
    for (size_t i = 0; i < root->childCount(); ++i)
      if (Node* n = Find(root->child(i), name)) return n;
    return nullptr;
  }
};

TEST_F(AdLayouts, RewardedScreenCountsDownAndMarksItselfAsAnAdvertisement) {
  auto* screens = CreateNode("AdScreens")->AddComponent<AdScreens>();
  int rewarded = 0, closed = 0;
  AdScreenRequest r{AdFormat::Rewarded, "endgame", "Pixel Meadow", "c", 5, 10};
  // Counters instead of flags, so a callback that fired twice would fail the checks for 1.
  screens->Open(r, {nullptr, nullptr, [&] { ++rewarded; }, [&] { ++closed; }});
  Node* root = screens->screens().back().root.get();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name, "AdRewarded") << "built from the shipped layout";
  ASSERT_TRUE(Find(root, "AdBadge"));
  Node* close = Find(root, "ButtonClose");
  ASSERT_TRUE(close);
  Frames(2);
  EXPECT_FALSE(close->activeSelf());
  // With the two frames before it, 3.03 of the 10 seconds are gone; the 6.97 left show as 7.
  Seconds(3);
  EXPECT_EQ(screens->screens().back().countdown->text, "7");
  EXPECT_TRUE(close->activeSelf()) << "an early close is allowed, without the reward";
  Node* ring = Find(root, "Countdown");
  ASSERT_TRUE(ring);
  EXPECT_TRUE(ring->activeSelf()) << "the countdown runs on beside the close button";
  // Nothing reads the recorded drawing; the pass is run for its layout, so that the rectangles
  // below have their final places.
  UiDrawRecorder laidOut;
  DrawUi(laidOut);
  const Rect ringRect = ring->GetComponent<RectTransform>()->CanvasRect();
  const Rect closeRect = close->GetComponent<RectTransform>()->CanvasRect();
  EXPECT_LE(ringRect.max.x, closeRect.min.x) << "side by side, the ring on the left";
  EXPECT_NEAR(ringRect.center().y, closeRect.center().y, 1);
  // Brings the total to about 10.13 seconds, just past the end of the countdown.
  Seconds(7.1f);
  EXPECT_EQ(rewarded, 1);
  EXPECT_EQ(screens->screens().back().rewardText->text, "Reward granted!");
  close->GetComponent<Button>()->Click();
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(screens->screens().empty());
}

TEST_F(AdLayouts, SettingsOfferThePrivacyOptionsOnceAnswered) {
  auto* screens = CreateNode("AdScreens")->AddComponent<AdScreens>();
  Launch();
  // Set after the launch but before the GDPR component gets its first frames, in which the form
  // has to open.
  ServicesRun::Get().settings.consentRequired = true;
  auto* gdpr = CreateNode("GDPR")->AddComponent<GDPRScript>();
  (void)gdpr;
  // The variable shares its name with the namespace; this works because a name before :: is looked
  // up only among namespaces and types.
  UIManager* ui = BuildScreen(ui::Scene::Home, false);
  Frames(3);
  ASSERT_TRUE(screens->consentFormOpen());
  Node* agree = Find(screens->layer(), "ButtonAgree");
  ASSERT_TRUE(agree);
  agree->GetComponent<Button>()->Click();
  EXPECT_FALSE(screens->consentFormOpen());

  PopupBase* popup = ui->ShowPopup(ui::PopupType::Settings);
  // The cast gives null both for no popup and for one of another type, so one assertion covers the
  // two.
  auto* settings = dynamic_cast<PopupSettings*>(popup);
  ASSERT_TRUE(settings);
  ASSERT_TRUE(settings->consentFormBtn);
  EXPECT_TRUE(settings->consentFormBtn->activeSelf());
  settings->consentFormBtn->GetComponent<Button>()->Click();
  EXPECT_TRUE(screens->consentFormOpen()) << "the privacy options reopen the form";
}

}  // namespace
}  // namespace tb
