// The built-in network on its real screens (fill, countdown, early close, the
// automatic watch), the consent flow with its form, and the privacy popup's
// geo-IP lookup against a loopback server, on bare nodes and on its shipped
// layout in the kept advertisement layer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/input/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvents.h"
#include "game/services/AdScreens.h"
#include "game/services/BuiltInAdNetwork.h"
#include "game/services/Consent.h"
#include "game/ui/UiLayout.h"
#include "game/ui/UiPreview.h"
#include "game/ui/UiTheme.h"
#include "tests/net/LoopbackHttpServer.h"
#include "tests/services/ServicesFixture.h"

namespace tb {
namespace {

using test::LoopbackHttpServer;
using test::ServicesTest;

// Frames (with short real pauses: the built-in network answers from its own thread) until `done`.
template <class F>
bool Until(F done, int frames = 60 * 40, int sleepMicros = 200) {
  // Stops at the first frame on which the condition holds. Game time runs at 60 frames a second
  // without waiting for real time, so the sleep, taken when no answer is queued, gives other
  // threads the chance to deliver one. The default of 2400 frames is 40 s of game time.
  for (int i = 0; i < frames; ++i) {
    if (done()) return true;
    Engine::Frame(1.0f / 60.0f);
    if (MainThreadQueue::Get().Pending() == 0) usleep(static_cast<useconds_t>(sleepMicros));
  }
  // A last look, as the final frame may have fulfilled the condition.
  return done();
}

class BuiltInNetwork : public ServicesTest {
 protected:
  // Launches the game with the built-in networks. The settings are changed first, because the
  // networks are made from them during the launch; equal latency bounds and no display failures
  // leave nothing to chance. Returns once the advertisements are set up.
  void Start(float fill, bool autoWatch) {
    ServicesSettings& s = ServicesRun::Get().settings;
    for (AdFormatSettings& f : s.formats) {
      f.fill = fill;
      f.latencyMin = f.latencyMax = 0.5f;
      f.displayFailureRate = 0;
      f.duration = 6;
      f.closeAfter = 3;
    }
    // Set before the advertisement screens are created, since they read it from the run when they
    // awake.
    ServicesRun::Get().adsAuto = autoWatch;
    net = nullptr;  // the managers make the built-in networks
    appOpenNet = nullptr;
    // With false the launch leaves the backend's check and fetch open. They are answered below, in
    // that order, once the screens exist.
    Launch(false);
    screens = CreateNode("AdScreens")->AddComponent<AdScreens>();
    Frames(2);
    backend->AnswerCheck(true);
    Frames(3);
    backend->AnswerFetch(false);
    ASSERT_TRUE(Until([&] { return ads->_isAdsSetupDone; }));
  }
  AdScreens* screens = nullptr;
};

TEST_F(BuiltInNetwork, FillZeroFailsAtOnceAndRetries) {
  Start(0, false);
  ASSERT_TRUE(Until([&] { return mediation->rewardedAttempts() >= 1; })) << "the first load fails";
  int failed = 0, finished = 0;
  // With nothing loaded the failure action runs inside this call, which is why it is checked
  // without a frame in between.
  AdsManager::ShowRewardedAd(
      "endgame", [&] { ++finished; }, [&] { ++failed; });
  EXPECT_EQ(failed, 1);
  // The player's failed request must not end the retries: the count of failed loads has to go on
  // rising.
  ASSERT_TRUE(Until([&] { return mediation->rewardedAttempts() >= 2; })) << "loads go on";
  EXPECT_EQ(finished, 0);
  EXPECT_TRUE(screens->screens().empty());
}

TEST_F(BuiltInNetwork, RewardArrivesAfterTheCountdownAndAnEarlyCloseGivesNone) {
  Start(1, false);
  ASSERT_TRUE(Until([&] { return mediation->isRewardedVideoAvailable(); }));
  int failed = 0, finished = 0;
  AdsManager::ShowRewardedAd(
      "endgame", [&] { ++finished; }, [&] { ++failed; });
  ASSERT_TRUE(Until([&] { return !screens->screens().empty(); }));
  EXPECT_EQ(screens->screens().back().request.format, AdFormat::Rewarded);
  EXPECT_FALSE(screens->CloseTop()) << "no close button in the first seconds";
  // 5 of the 6 s: no reward yet. Another 1.5 s take it past the end, and the screen may then be
  // closed with the reward earned.
  Seconds(5);
  EXPECT_EQ(finished, 0);
  Seconds(1.5f);
  ASSERT_TRUE(screens->CloseTop()) << "the countdown is over";
  // The answer comes through the network after the close, so it is awaited; the second that
  // follows would reveal a further one.
  ASSERT_TRUE(Until([&] { return finished + failed > 0; }));
  Seconds(1);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(failed, 0);

  // The next one is closed after 3 s of its 6.
  ASSERT_TRUE(Until([&] { return mediation->isRewardedVideoAvailable(); }));
  AdsManager::ShowRewardedAd(
      "endgame", [&] { ++finished; }, [&] { ++failed; });
  ASSERT_TRUE(Until([&] { return !screens->screens().empty(); }));
  // 3 s are enough for the close button but not for the 6 s of the video, so this close ends in
  // the failure action.
  Seconds(3);
  ASSERT_TRUE(screens->CloseTop());
  ASSERT_TRUE(Until([&] { return failed > 0; }));
  Seconds(1);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(failed, 1);
  // The impression closed early is paid as well: revenue belongs to the display, not to the
  // reward.
  EXPECT_EQ(Count("ad_revenue"), 2) << "each impression paid once";
}

TEST_F(BuiltInNetwork, AutoWatchClosesInterstitialsAndBannerStaysUp) {
  Start(1, true);
  ASSERT_TRUE(Until([&] { return mediation->IsLoadInterstitial(); }));
  int done = 0;
  AdsManager::ShowInterstitial("endgame", [&] { ++done; });
  // Nobody closes the screen here, so the action can run only if the automatic watch does. 600
  // frames give it 10 s.
  ASSERT_TRUE(Until([&] { return done == 1; }, 60 * 10));
  EXPECT_GE(Time::unscaledTime(), 3.0) << "the close button waits its 3 s";
  bool banner = false;
  for (const auto& s : screens->screens()) banner |= s.request.format == AdFormat::Banner;
  EXPECT_TRUE(banner) << "the bottom banner of the second network";
  AdsManager::HideBanner();
  // Checked with no frame in between, so hiding has to remove the banner's screen at once.
  for (const auto& s : screens->screens()) EXPECT_NE(s.request.format, AdFormat::Banner);
}

class Consent : public ServicesTest {};

TEST_F(Consent, FormAnswerIsStoredAndStartsTheAdvertisements) {
  auto* screens = CreateNode("AdScreens")->AddComponent<AdScreens>();
  Launch();
  // Has to be set before the consent script is created, as that is what asks for the form.
  ServicesRun::Get().settings.consentRequired = true;
  auto* gdpr = CreateNode("GDPR")->AddComponent<GDPRScript>();
  ASSERT_TRUE(gdpr->service);
  Frames(3);
  ASSERT_TRUE(screens->consentFormOpen());
  EXPECT_FALSE(mediation->IsConsent()) << "no privacy options before an answer";
  screens->AnswerConsent(false);
  Frames(2);
  EXPECT_EQ(SettingsStore::Current().GetInt(BuiltInConsentService::kAnswerKey, -1), 0);
  // True although the player said no: it tells that there is an answer to change, not that consent
  // was given.
  EXPECT_TRUE(mediation->IsConsent());
  // The privacy options reopen the form from the settings popup.
  mediation->LoadAndShowCmpFlow();
  // The form opens even though an answer is stored, and the new answer replaces the old one, 0
  // becoming 1.
  EXPECT_TRUE(screens->consentFormOpen());
  screens->AnswerConsent(true);
  EXPECT_EQ(SettingsStore::Current().GetInt(BuiltInConsentService::kAnswerKey, -1), 1);
}

class PrivacyPopup : public ServicesTest {
 protected:
  // Builds the popup from bare nodes. Both panels start inactive, so one found active was chosen
  // by the popup, and the address is set before Setup starts the lookup.
  CDPR_CCPA* Popup(const std::string& url) {
    Node* root = CreateUiNode("Privacy");
    Node* content = CreateUiNode("Content", root);
    auto* popup = root->AddComponent<CDPR_CCPA>();
    popup->geoIpUrl = url;
    popup->GDPR = Ref<Node>(CreateUiNode("GDPR", content));
    popup->CCPA = Ref<Node>(CreateUiNode("CCPA", content));
    popup->GDPR->SetActive(false);
    popup->CCPA->SetActive(false);
    return popup;
  }
};

TEST_F(PrivacyPopup, LookupPicksTheNotice) {
  struct Case {
    const char* name;
    std::string answer;
    int delayMs;
    bool storedAnswer;
    bool gdpr, ccpa, california;
  };
  // Only a readable answer that names California in time brings the CCPA panel; anything else
  // falls back to the GDPR one. With a stored answer neither shows, but the region is still looked
  // up.
  const Case cases[] = {
      {"California", R"({"status":"success","regionName":"California","lat":37.7})", 0, false, false, true, true},
      {"elsewhere", R"({"status":"success","regionName":"Bavaria"})", 0, false, true, false, false},
      {"garbage answer", "<<<", 0, false, true, false, false},
      {"answer too large", std::string(CDPR_CCPA::kAnswerMaxBytes + 10, ' '), 0, false, true, false, false},
      {"stored answer", R"({"regionName":"California"})", 0, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    LoopbackHttpServer server([&](const LoopbackHttpServer::Request& r) {
      EXPECT_EQ(r.method, "POST");
      return LoopbackHttpServer::Reply{200, c.answer};
    });
    // Stored before Setup, which decides by this key whether the player still has to be asked.
    if (c.storedAnswer) SettingsStore::Current().SetInt("CDPR/CCPA", 1);
    CDPR_CCPA* popup = Popup(server.Url("/json"));
    popup->Setup();
    // The 3 s wait counts frames; 3 ms a frame gives the loopback answer half a second of real time.
    ASSERT_TRUE(Until([&] { return Count("privacy_notice") == 1; }, 60 * 3 + 5, 3000));
    EXPECT_EQ(popup->GDPR->activeSelf(), c.gdpr);
    EXPECT_EQ(popup->CCPA->activeSelf(), c.ccpa);
    EXPECT_EQ(popup->isCalifornia, c.california);
    // The default of -1 makes sure that a 0 was really written and is not just a missing key.
    EXPECT_EQ(SettingsStore::Current().GetInt("IsCalifornia", -1), c.california ? 1 : 0);
    // Showing a panel does not complete the popup; only an answer does, here one from an earlier
    // run.
    EXPECT_EQ(popup->isComplete, c.storedAnswer);
    if (c.storedAnswer) {
      EXPECT_TRUE(popup->isAgree);
    }
    TearDown();
  }
}

TEST_F(PrivacyPopup, SlowOrMissingLookupShowsTheEuropeanNoticeAndAnswersAreStored) {
  // These three are declared before the server, so they are destroyed after it and its handler can
  // still use them if an assert leaves the test early.
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) {
    std::unique_lock<std::mutex> lock(m);
    // The wait ends after 5 s of real time in any case, so a failed check cannot leave the server
    // stuck.
    cv.wait_for(lock, std::chrono::seconds(5), [&] { return release; });
    return LoopbackHttpServer::Reply{200, R"({"regionName":"California"})"};
  });
  CDPR_CCPA* popup = Popup(server.Url("/json"));
  popup->Setup();
  Seconds(3.2f);  // 3 s of frames pass while the server holds its answer
  ASSERT_EQ(Count("privacy_notice"), 1);
  EXPECT_TRUE(popup->GDPR->activeSelf());
  EXPECT_FALSE(popup->CCPA->activeSelf());
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  popup->Btn_Agree();
  EXPECT_EQ(SettingsStore::Current().GetInt("CDPR/CCPA", -1), 1);
  // The first child holds the panels; hiding it takes them off while the popup's own node lives on
  // to receive the late answer.
  EXPECT_FALSE(popup->node()->children().front()->activeSelf());
  // Only the flag changes; the player has already answered the other notice and is not asked
  // again.
  ASSERT_TRUE(Until([&] { return popup->isCalifornia; }, 600)) << "a late answer still counts";

  // No address at all: a failure, so the European notice.
  CDPR_CCPA* none = Popup("");
  // The agreement stored above would otherwise count as the answer, and no panel would show.
  SettingsStore::Current().DeleteKey("CDPR/CCPA");
  none->Setup();
  Frames(2);
  EXPECT_TRUE(none->GDPR->activeSelf());
  none->BtnNoThanks();
  EXPECT_EQ(SettingsStore::Current().GetInt("CDPR/CCPA", -1), 0);
  ServicesRun::Get().settings.privacyPolicyUrl = "https://towerbreaker.example/privacy";
  none->Btn_Ruler2();
  EXPECT_EQ(Count("open_url"), 1);
}

// The shipped notice on the kept advertisement layer, as the run shows it.
class PrivacyNotice : public ServicesTest {
 protected:
  // No launch here: the notice needs just the theme, its layout and the layer of the advertisement
  // screens. The layout is parsed against the theme, so the theme comes first.
  void SetUp() override {
    ServicesTest::SetUp();
    std::vector<std::string> errors;
    auto theme = UiTheme::Parse(Read("theme"), "theme.json", errors);
    ASSERT_TRUE(theme) << errors.front();
    UiTheme::SetCurrent(*theme);
    auto doc = UiLayouts::Parse(Read("privacy_notice"), "privacy_notice.json", "privacy_notice", *theme, errors);
    ASSERT_TRUE(doc) << errors.front();
    UiLayouts::Add(*doc);
    screens = CreateNode("AdScreens")->AddComponent<AdScreens>();
  }
  void TearDown() override {
    UiLayouts::Clear();
    ServicesTest::TearDown();
  }
  static std::string Read(const std::string& name) {
    std::ifstream in(std::string(TB_SOURCE_DIR "/assets/ui/") + name + ".json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Returns null if the notice cannot be built. The address is replaced before anyone calls Setup,
  // so no lookup goes to the one it was built with.
  CDPR_CCPA* Build(const std::string& url) {
    CDPR_CCPA* popup = BuildPrivacyNotice(screens->layer());
    if (popup) popup->geoIpUrl = url;
    return popup;
  }
  // Searches depth first and returns the first button of that name. A node with the name but no
  // button ends its own branch, and the search goes on with its siblings.
  static Button* ButtonOf(Node* at, const std::string& name) {
    if (at->name == name) return at->GetComponent<Button>();
    for (size_t i = 0; i < at->childCount(); ++i)
      if (Button* b = ButtonOf(at->child(i), name)) return b;
    return nullptr;
  }
  AdScreens* screens = nullptr;
};

TEST_F(PrivacyNotice, LookupPicksThePanelAndItsAgeBox) {
  struct Case {
    const char* name;
    const char* answer;
    bool hold;  // the server answers only after the 3 s are over
    bool stored;
    bool gdpr, ccpa, california;
  };
  const Case cases[] = {
      {"California", R"({"status":"success","regionName":"California"})", false, false, false, true, true},
      {"slower than 3 s", R"({"regionName":"California"})", true, false, true, false, true},
      {"stored answer", R"({"regionName":"Bavaria"})", false, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::mutex m;
    std::condition_variable cv;
    // Where nothing is held the server answers at once; otherwise it waits until the panel has
    // been checked.
    bool release = !c.hold;
    LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) {
      std::unique_lock<std::mutex> lock(m);
      cv.wait_for(lock, std::chrono::seconds(5), [&] { return release; });
      return LoopbackHttpServer::Reply{200, c.answer};
    });
    // Starts with the opposite of what is expected, so the right value at the end can only have
    // been written by the lookup.
    SettingsStore::Current().SetInt("IsCalifornia", c.california ? 0 : 1);  // refreshed by the lookup
    // 0 is a stored refusal: it completes the popup just as an agreement does, but isAgree stays
    // false.
    if (c.stored) SettingsStore::Current().SetInt("CDPR/CCPA", 0);
    CDPR_CCPA* popup = Build(server.Url("/json"));
    ASSERT_TRUE(popup);
    popup->Setup();
    EXPECT_FALSE(screens->Covering()) << "nothing shows while the lookup runs";
    ASSERT_TRUE(Until([&] { return Count("privacy_notice") == 1; }, 60 * 3 + 5, 3000));
    EXPECT_EQ(popup->GDPR->activeSelf(), c.gdpr);
    EXPECT_EQ(popup->CCPA->activeSelf(), c.ccpa);
    // The age box belongs to the panel that was picked, not to the region: in the slow case the
    // region turns out to be California later, yet the GDPR box remains the one that counts.
    EXPECT_EQ(popup->toggleAge(), (c.california && !c.hold ? popup->toggleAgeCCPA : popup->toggleAgeGDPR).get());
    EXPECT_EQ(popup->isComplete, c.stored);
    EXPECT_EQ(screens->Covering(), !c.stored) << "a shown notice blocks what lies below";
    if (c.stored) {
      EXPECT_FALSE(popup->isAgree);
      EXPECT_EQ(SettingsStore::Current().GetInt("IsCalifornia", -1), 0);
    } else {
      const Ref<RectTransform>& area = c.ccpa ? popup->transContentCCPA : popup->transContentGDPR;
      // The slide has hardly begun, so the panel is still far below its place at 0, which it
      // reaches after kSlideSeconds.
      EXPECT_LT(area->anchoredPosition.y, -500) << "the panel comes from below";
      Seconds(CDPR_CCPA::kSlideSeconds + 0.1f);
      EXPECT_NEAR(area->anchoredPosition.y, 0, 0.5f);
    }
    {
      // Done in every row; where the server was not holding its answer it changes nothing.
      std::lock_guard<std::mutex> lock(m);
      release = true;
    }
    cv.notify_all();
    if (c.hold) {
      ASSERT_TRUE(Until([&] { return popup->isCalifornia; }, 600));
      EXPECT_TRUE(popup->GDPR->activeSelf()) << "a late answer does not change the panel";
    }
    TearDown();
  }
}

TEST_F(PrivacyNotice, AgreeWaitsForTheAgeBoxAndEitherAnswerIsStored) {
  struct Case {
    bool agree;
    int stored;
  };
  for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
    SCOPED_TRACE(c.agree ? "agree" : "no thanks");
    SetUp();
    ServicesRun::Get().settings.privacyPolicyUrl = "https://towerbreaker.example/privacy";
    CDPR_CCPA* popup = Build("");  // no address: the lookup fails, so the European notice
    ASSERT_TRUE(popup);
    popup->Setup();
    // Time for the lookup to fail and for the panel to slide in before its buttons are used.
    Seconds(1);
    ASSERT_TRUE(popup->Showing());
    Button* agree = ButtonOf(popup->transContentGDPR->node(), "ButtonPrivacyAgree");
    Button* decline = ButtonOf(popup->transContentGDPR->node(), "ButtonPrivacyNoThanks");
    Button* policy = ButtonOf(popup->transContentGDPR->node(), "ButtonPrivacyPolicy");
    ASSERT_TRUE(agree && decline && policy);
    policy->Click();
    EXPECT_EQ(Count("open_url"), 1);
    // Clicked with the box still unticked: it must neither store an answer nor hide the notice.
    agree->Click();
    EXPECT_FALSE(SettingsStore::Current().HasKey("CDPR/CCPA")) << "agree is off until the age box is ticked";
    EXPECT_TRUE(popup->Showing());
    if (c.agree) {
      popup->toggleAgeGDPR->SetIsOn(true);
      agree->Click();
    } else {
      // Declining does not need the age box, which is left unticked in this row.
      decline->Click();
    }
    EXPECT_EQ(SettingsStore::Current().GetInt("CDPR/CCPA", -1), c.stored);
    EXPECT_EQ(popup->isAgree, c.agree);
    EXPECT_TRUE(popup->isComplete);
    EXPECT_FALSE(popup->Showing());
    EXPECT_FALSE(popup->node()->children().front()->activeSelf()) << "the content with its dim is hidden";
    EXPECT_FALSE(screens->Covering());
    TearDown();
  }
}

TEST_F(PrivacyNotice, BothPanelsHoldOnAPhoneATallPhoneAndATablet) {
  struct Shape {
    int w, h;
  };
  for (const Shape& shape : {Shape{1080, 1920}, Shape{1080, 2340}, Shape{1440, 1920}}) {
    for (bool california : {false, true}) {
      const std::string label =
          std::to_string(shape.w) + "x" + std::to_string(shape.h) + (california ? " CCPA" : " GDPR");
      SCOPED_TRACE(label);
      // Set before the notice is built, so that it is laid out for this shape from the start.
      Screen::SetSize(shape.w, shape.h);
      CDPR_CCPA* popup = Build("");
      ASSERT_TRUE(popup);
      // The panels are switched by hand, without Setup, so no lookup runs and no slide moves them
      // while they are measured.
      popup->GDPR->SetActive(!california);
      popup->CCPA->SetActive(california);
      // Each problem becomes a failure of its own, so one run reports all that is wrong with a
      // shape.
      for (const std::string& p : CheckUiGeometry(popup->node(), label)) ADD_FAILURE() << p;
      Destroy(popup->node());
      Frames(1);
    }
  }
  Screen::Reset();
}

// A full-screen advertisement asked for while the player is being asked for consent (the app-open
// decision, a return to the app) waits for the answer: the question stays on top and answerable.
TEST_F(PrivacyNotice, FullScreenAdvertisementsWaitForTheConsentQuestions) {
  struct Case {
    const char* name;
    bool notice;  // the privacy notice, else the consent form
    AdFormat format;
  };
  const Case cases[] = {
      {"app-open over the consent form", false, AdFormat::AppOpen},
      {"interstitial over the consent form", false, AdFormat::Interstitial},
      {"app-open over the privacy notice", true, AdFormat::AppOpen},
      {"interstitial over the privacy notice", true, AdFormat::Interstitial},
  };
  // Walks up from the hit graphic to see whether it lies under root. A ray that hit nothing gives
  // a null graphic and so false.
  auto within = [](const Graphic* g, const Node* root) {
    for (const Node* n = g ? g->node() : nullptr; n; n = n->parent())
      if (n == root) return true;
    return false;
  };
  const Vec2 centre{Screen::width() * 0.5f, Screen::height() * 0.5f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    CDPR_CCPA* popup = nullptr;
    int answers = 0;
    if (c.notice) {
      popup = Build("");
      ASSERT_TRUE(popup);
      popup->Setup();
      Seconds(1);
      ASSERT_TRUE(popup->Showing());
    } else {
      ASSERT_TRUE(screens->OpenConsentForm([&](bool) { ++answers; }));
      Frames(1);
    }
    const Node* question = c.notice ? popup->node() : screens->layer()->Find("ConsentForm");
    ASSERT_TRUE(question);
    int shown = 0, closed = 0;
    AdScreenEvents events;
    events.shown = [&] { ++shown; };
    events.closed = [&] { ++closed; };
    // The id is valid although nothing shows yet: the request is taken and kept, not refused.
    const int id = screens->Open({c.format, "app_open", "Sunny Ads", "c", 3, 0}, events);
    ASSERT_NE(id, 0) << "taken, to show later";
    // The close wait is 3 s. Were it counted from the request, the advertisement could be closed
    // the moment it appears; the check after the answer rules that out.
    Seconds(4);  // longer than the advertisement's close wait
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(within(UiEvents::Raycast(centre), question)) << "the question is the topmost thing";
    // CloseTop must neither reach the waiting advertisement nor close the question in its place.
    EXPECT_FALSE(screens->CloseTop()) << "nothing to close yet";
    EXPECT_TRUE(screens->Covering());

    if (c.notice)
      popup->BtnNoThanks();
    else
      screens->AnswerConsent(true);
    Frames(2);
    EXPECT_EQ(shown, 1) << "up once the player has answered";
    ASSERT_EQ(screens->screens().size(), 1u);
    EXPECT_TRUE(within(UiEvents::Raycast(centre), screens->screens().front().root.get()));
    EXPECT_FALSE(screens->CloseTop()) << "its close wait starts when it shows";
    Seconds(3.1f);
    EXPECT_TRUE(screens->CloseTop());
    EXPECT_EQ(closed, 1);
    // The form's answer arrives exactly once, so neither the waiting advertisement nor the calls
    // to CloseTop answered for the player.
    EXPECT_EQ(answers, c.notice ? 0 : 1);
    TearDown();
  }
}

TEST_F(PrivacyNotice, ShowsOnceOnHomeAfterTheConsentFormUnlessTheRunAnswersByItself) {
  struct Case {
    const char* name;
    bool marketing, setting, shows;
  };
  const Case cases[] = {
      {"a player's run", false, true, true},
      {"marketing mode", true, true, false},
      {"settings without the notice", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ServicesRun::Get().marketing = c.marketing;
    screens->autoWatch = c.marketing;  // as Awake reads it from the run
    ServicesRun::Get().settings.consentRequired = true;
    ServicesRun::Get().settings.privacyNotice = c.setting;
    // An empty scene is enough, as only its name and the moment of loading matter to the notice.
    SceneManager::Register("Home", [](Scene&) {});
    Node* kept = CreateNode("Kept");
    // The scene is loaded twice, and what sits under this node has to survive that, above all the
    // component that remembers the notice was shown. It therefore also carries the advertisement
    // screens.
    SceneManager::DontDestroyOnLoad(kept);
    screens->node()->SetParent(kept);
    kept->AddComponent<GDPRScript>();
    kept->AddComponent<PrivacyNoticeStart>();
    SceneManager::LoadSceneNow("Home");  // before the consent service has answered
    Frames(3);
    EXPECT_EQ(screens->consentFormOpen(), !c.marketing) << "marketing runs answer the form at once";
    Seconds(1);
    EXPECT_EQ(Count("privacy_notice"), 0) << "never stacked on the consent form";
    if (!c.marketing) {
      // An app-open advertisement comes up as the form goes: the notice waits for it too.
      const int ad = screens->Open({AdFormat::AppOpen, "app_open", "Sunny Ads", "c", 3, 0}, {});
      screens->AnswerConsent(true);
      Seconds(1);
      EXPECT_EQ(Count("privacy_notice"), 0);
      screens->Close(ad);
    }
    Seconds(1);
    EXPECT_EQ(Count("privacy_notice"), c.shows ? 1 : 0);
    // In the rows without a notice there may be no instance at all, so the pointer is tested
    // first.
    EXPECT_EQ(CDPR_CCPA::Ins && CDPR_CCPA::Ins->Showing(), c.shows);
    if (c.shows) CDPR_CCPA::Ins->BtnNoThanks();
    // Going back to Home must not ask again in the same run; the count stays where it was.
    SceneManager::LoadSceneNow("Home");
    Seconds(1);
    EXPECT_EQ(Count("privacy_notice"), c.shows ? 1 : 0) << "once a run";
    // The key exists only where BtnNoThanks was pressed. A run that skips the notice must not
    // leave an answer that the player never gave, or a later run would not ask.
    EXPECT_EQ(SettingsStore::Current().HasKey("CDPR/CCPA"), c.shows) << "nothing stored for the player";
    TearDown();
  }
}

}  // namespace
}  // namespace tb
