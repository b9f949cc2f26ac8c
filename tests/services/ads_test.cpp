// The advertising rules over the scriptable network: rewarded success and failure,
// the interstitial capping, the silence after a reward, back-off, late answers,
// revenue reports and the launch bookkeeping.
#include <gtest/gtest.h>

#include "engine/storage/SettingsStore.h"
#include "game/foundation/GameHelper.h"
#include "tests/services/ServicesFixture.h"

namespace tb {
namespace {

using test::ServicesTest;

struct Outcome {
  int finished = 0, failed = 0;
};

// The returned action holds a reference to n, so the counter must outlive any answer that can
// still arrive, including one delivered while the fixture is torn down.
AdsManager::Callback Counter(int& n) {
  return [&n] { ++n; };
}

TEST_F(ServicesTest, RewardedRequestsEndInExactlyOneAction) {
  // One row is one course of a rewarded request. In each row finished and failed add up to 1,
  // which is the rule under test: a request neither ends twice nor goes unanswered.
  struct Case {
    const char* name;
    bool loaded;
    bool rewardBeforeClose;
    bool displayFails;
    int finished, failed;
  };
  const Case cases[] = {
      {"nothing loaded: failure at once", false, false, false, 0, 1},
      {"watched to the end", true, true, false, 1, 0},
      {"closed before the reward", true, false, false, 0, 1},
      {"display failure", true, false, true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once before the body and runs TearDown once more after
    // it, so the fixture's pair has to bear being called again. The manual calls give each row a
    // fresh run.
    SetUp();
    Launch();
    net->SetReady(AdFormat::Rewarded, c.loaded);
    // Counted after Launch, so the loads that the launch itself asked for do not enter the
    // comparison below.
    const int loadsBefore = net->LoadCount(AdFormat::Rewarded);
    Outcome o;
    AdsManager::ShowRewardedAd("endgame", Counter(o.finished), Counter(o.failed));
    if (!c.loaded) {
      // Failure runs inside the request, and a load starts.
      EXPECT_EQ(o.failed, 1);
      EXPECT_EQ(net->LoadCount(AdFormat::Rewarded), loadsBefore + 1);
    } else {
      // Other checks index or count this list from zero, which works because SetUp and Launch
      // leave it without shows.
      ASSERT_EQ(net->shows.size(), 1u);
      EXPECT_TRUE(ads->controlBlocked());
      if (c.displayFails) {
        net->FailDisplay(AdFormat::Rewarded, "Video could not be played");
      } else {
        net->Displayed(AdFormat::Rewarded);
        Seconds(1);
        // Without this reward the close that follows must turn into the failure action; the
        // network's Hidden call itself carries no result.
        if (c.rewardBeforeClose) net->Reward(AdFormat::Rewarded);
        Frames(2);
        net->Hidden(AdFormat::Rewarded);
      }
      // The answers are given a few frames to reach the game before the block on the controls is
      // expected to be gone.
      Frames(3);
      EXPECT_FALSE(ads->controlBlocked());
    }
    Seconds(2);  // nothing else arrives later
    // Checked after the extra wait, so a duplicate answer would show up as 2 and an answer of the
    // wrong kind as a 1 in the other counter.
    EXPECT_EQ(o.finished, c.finished);
    EXPECT_EQ(o.failed, c.failed);
    TearDown();
  }
}

TEST_F(ServicesTest, InterstitialCappingCountsFromTheLastClose) {
  Launch();
  // Asks for one interstitial, plays it to its close if the network was asked to show it, and
  // returns whether it was. A capped request leaves the show list unchanged.
  auto showAndClose = [&] {
    int done = 0;
    net->SetReady(AdFormat::Interstitial, true);
    const size_t shows = net->shows.size();
    AdsManager::ShowInterstitial("endgame", Counter(done));
    const bool shown = net->shows.size() == shows + 1;
    if (shown) {
      EXPECT_EQ(done, 0);  // the finish action waits for the close
      net->Displayed(AdFormat::Interstitial);
      Frames(2);
      net->Hidden(AdFormat::Interstitial);
      Frames(2);
    }
    // Holds on both paths: after a show the close runs the action, and when capped the request
    // runs it at once, so the game's flow goes on either way.
    EXPECT_EQ(done, 1);
    return shown;
  };
  EXPECT_TRUE(showAndClose()) << "right after launch the counters allow one";
  Seconds(10);
  EXPECT_FALSE(showAndClose()) << "10 s after the close";
  // 10 + 10.2 s is just past the 20 s limit counted from the first close. If the refused request
  // in between restarted the count, only 10.2 s would have passed and this one would be refused
  // too.
  Seconds(10.2f);
  EXPECT_TRUE(showAndClose()) << "20 s after the close";
  // Two of the three requests were shown; the capped one must not be counted as completed.
  EXPECT_EQ(data->dataSaved->numAdsInterComp, 2);

  // The "Succeed" variant runs nothing when capped.
  int done = 0;
  // Comes a couple of frames after the second close, so it is certain to be capped.
  AdsManager::ShowInterstitialSucceed("home", Counter(done));
  Frames(2);
  EXPECT_EQ(done, 0);
}

TEST_F(ServicesTest, RewardSilencesInterstitialsAcrossARestart) {
  // Set before Launch, because the launch fetches these values; the assert after it makes sure
  // that the 60 s really arrived before timing is built on them.
  remote.Capping_After_Reward = 60;
  remote.AOA_SessionStart = true;
  fetchOk = true;
  Launch();
  ASSERT_EQ(ads->Capping_After_Reward, 60);
  net->SetReady(AdFormat::Rewarded, true);
  int finished = 0;
  AdsManager::ShowRewardedAd("endgame", Counter(finished), nullptr);
  net->Displayed(AdFormat::Rewarded);
  net->Reward(AdFormat::Rewarded);
  net->Hidden(AdFormat::Rewarded);
  Frames(3);
  ASSERT_EQ(finished, 1);
  // At 25 s the ordinary 20 s counters would let an interstitial through, so a refusal here can
  // come only from the 60 s silence after the reward.
  Seconds(25);  // past the 20 s counters
  // Returns whether the request reached the network. A granted one is left open without a close,
  // so the lambda can be true only as the last step of the test.
  auto allowed = [&] {
    net->SetReady(AdFormat::Interstitial, true);
    const size_t shows = net->shows.size();
    AdsManager::ShowInterstitial("endgame", nullptr);
    return net->shows.size() > shows;
  };
  EXPECT_FALSE(allowed());
  Engine::Pause(true);  // the record is written on pause

  Restart();
  Launch();
  EXPECT_FALSE(allowed()) << "still silent after the restart";
  // 25 s before the restart and 36 s after it make 61 s, just past the silence. A silence begun
  // anew at the restart would still refuse here.
  Seconds(36);
  EXPECT_TRUE(allowed()) << "60 s after the reward";
}

TEST_F(ServicesTest, NoAdsKeepsInterstitialsAndBannersOffButNotRewarded) {
  // Stored before Launch, since the flag is taken from the settings during the launch.
  SettingsStore::Current().SetInt("NoAds", 1);
  Launch();
  ASSERT_TRUE(AdsManager::isNoAds);
  int done = 0;
  net->SetReady(AdFormat::Interstitial, true);
  AdsManager::ShowInterstitial("endgame", Counter(done));
  // The finish action runs although nothing is shown; without it a player who bought the
  // advertisements off would be stuck at the end of a level.
  EXPECT_EQ(done, 1);
  AdsManager::ShowMREC();
  AdsManager::ShowBanner();
  net->SetReady(AdFormat::Rewarded, true);
  AdsManager::ShowRewardedAd("shop", nullptr, nullptr);
  // The interstitial was ready and two banner kinds were asked for, yet the one recorded show is
  // the rewarded one, which the player asks for on purpose.
  ASSERT_EQ(net->shows.size(), 1u);
  EXPECT_EQ(net->shows[0].format, AdFormat::Rewarded);
  EXPECT_TRUE(appOpenNet->shows.empty());
}

TEST_F(ServicesTest, LoadFailuresBackOffTwoFourEightSixteen) {
  Launch();
  std::vector<double> gaps;
  for (int failure = 0; failure < 5; ++failure) {
    const auto& loads = net->loads;
    // All formats share one list of loads, so the newest interstitial request is searched from the
    // back. Its time is what the gap is measured to.
    auto last = [&] {
      for (auto it = loads.rbegin(); it != loads.rend(); ++it)
        if (it->format == AdFormat::Interstitial) return *it;
      return ScriptedAdNetwork::LoadRequest{};
    };
    const int before = net->LoadCount(AdFormat::Interstitial);
    // AnswerLoad needs a request to answer: the one from the launch in the first round, the retry
    // of the previous round afterwards.
    ASSERT_GE(before, 1);
    net->AnswerLoad(AdFormat::Interstitial, false, "No fill");
    Frames(1);
    const double failedAt = Time::time();
    // Stops at the frame in which the retry is asked for. The bound of 1200 frames is 20 s, above
    // the longest expected wait of 16 s, so a retry that never comes ends in the assert and not in
    // an endless loop.
    for (int i = 0; i < 60 * 20 && net->LoadCount(AdFormat::Interstitial) == before; ++i) Frames(1);
    ASSERT_EQ(net->LoadCount(AdFormat::Interstitial), before + 1);
    gaps.push_back(last().time - failedAt);
  }
  ASSERT_EQ(gaps.size(), 5u);
  // The wait doubles with each failure in a row, 2 to the power of n seconds, and stops growing at
  // 16: the fifth would be 32 but stays 16.
  const double expected[] = {2, 4, 8, 16, 16};
  // The tolerance of 0.05 s is three frames, since a retry can start only on a frame.
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(gaps[i], expected[i], 0.05) << "after failure " << i + 1;
  // A success resets the wait.
  net->AnswerLoad(AdFormat::Interstitial, true);
  Frames(2);
  EXPECT_EQ(mediation->interstitialAttempts(), 0);
  EXPECT_FALSE(Trace::Kept().empty());
}

TEST_F(ServicesTest, LateRewardAfterTheScreenIsGoneTouchesNoDestroyedObject) {
  Launch();
  // Starts from zero so that the final 300 proves the reward was paid exactly once.
  data->dataSaved->coin = 0;
  net->SetReady(AdFormat::Rewarded, true);
  // A screen object asks for the reward; the player leaves before the answer comes.
  Node* screen = CreateNode("EndLevelScreen");
  // A Ref turns false once its node is destroyed, which a plain pointer cannot do. The action
  // takes a copy of it, so it can be tested long after the screen has gone.
  Ref<Node> screenRef(screen);
  int touchedScreen = 0;
  AdsManager::ShowRewardedAd(
      "endgame",
      [screenRef, &touchedScreen] {
        if (screenRef) ++touchedScreen;
        // Stands outside the test of the screen on purpose: the coins belong to the player and are
        // paid whether or not there is a screen left to show them.
        DataManager::instance->ChangeCurrency(Currency::Coin, 300);
      },
      nullptr);
  // The destruction is given two frames to take effect before the network says anything, so all
  // three answers arrive without the screen.
  Destroy(screen);
  Frames(2);
  ASSERT_FALSE(screenRef);
  net->Displayed(AdFormat::Rewarded);
  net->Reward(AdFormat::Rewarded);
  net->Hidden(AdFormat::Rewarded);
  Frames(3);
  EXPECT_EQ(touchedScreen, 0);
  EXPECT_EQ(data->dataSaved->coin, 300);
  // The coins must already be in the stored save. The test neither pauses nor quits, so the change
  // of currency has to lead to the write.
  EXPECT_NE(SettingsStore::Current().GetString("DataSaved").find("\"coin\":300"), std::string::npos);
}

TEST_F(ServicesTest, OnePaidImpressionGivesTwoEventsAndOneRevenueReport) {
  Launch();
  // Drops what the launch sent, so that the indexes and the count below speak of this impression
  // alone.
  backend->events.clear();
  net->PayRevenue(AdFormat::Interstitial, {"Sunny Ads", "tb-inter", "endgame", 0.0125});
  Frames(2);
  ASSERT_EQ(backend->events.size(), 2u);
  EXPECT_EQ(backend->events[0].name, "ad_impression");
  EXPECT_EQ(backend->events[1].name, "ad_impression_vorle");
  // Both events carry the same parameters, so checking the first against the expected list covers
  // the second as well.
  EXPECT_EQ(backend->events[0].params, backend->events[1].params);
  const AnalyticsParams expected = {{"ad_platform", ServicesRun::Get().settings.mediationPlatform},
                                    {"ad_source", "Sunny Ads"},
                                    {"ad_unit_name", "tb-inter"},
                                    {"currency", "USD"},
                                    {"value", "0.0125"},
                                    {"placement", "endgame"},
                                    {"country_code", "VN"},
                                    {"ad_format", "interstitial"}};
  EXPECT_EQ(backend->events[0].params, expected);
  // The amount goes out as revenue once although there are two events; a report for each event
  // would double the income.
  ASSERT_EQ(backend->revenues.size(), 1u);
  EXPECT_EQ(backend->revenues[0].network, "Sunny Ads");
  EXPECT_DOUBLE_EQ(backend->revenues[0].revenue, 0.0125);
  EXPECT_EQ(backend->revenues[0].currency, "USD");
}

TEST_F(ServicesTest, DevelopmentBuildsSendAttributionOnly) {
  // Set before Launch so that the launch's own events and properties are held back too.
  AnalyticsManager::developmentBuild = true;
  Launch();
  backend->events.clear();
  backend->attributions.clear();
  net->SetReady(AdFormat::Rewarded, true);
  data->dataSaved->rewardAdsButtonName = "endgame_colect_multi";
  AdsManager::ShowRewardedAd("endgame", nullptr, nullptr);
  net->Displayed(AdFormat::Rewarded);
  net->Reward(AdFormat::Rewarded);
  net->Hidden(AdFormat::Rewarded);
  Frames(3);
  EXPECT_TRUE(backend->events.empty());
  // This list is not cleared after the launch, so it also shows that no user property went out
  // during it.
  EXPECT_TRUE(backend->properties.empty());
  EXPECT_EQ(data->dataSaved->numAdsRewardComp, 0);
  std::vector<std::string> names;
  for (const auto& a : backend->attributions) names.push_back(a.name);
  // The order matters: eligible at the request, displayed when the video is up, completed with the
  // reward.
  EXPECT_EQ(names,
            (std::vector<std::string>{"af_rewarded_ad_eligible", "af_rewarded_displayed", "af_rewarded_ad_completed"}));

  // A release build reports the button that asked.
  AnalyticsManager::developmentBuild = false;
  // The flag is switched in the middle of the run and takes effect at once, so it is looked at
  // when an event is sent and not remembered from the launch.
  net->SetReady(AdFormat::Rewarded, true);
  AdsManager::ShowRewardedAd("endgame", nullptr, nullptr);
  ASSERT_FALSE(backend->events.empty());
  // The event list was just found empty, so the first entry belongs to this request; its button
  // name is the one put in the save above.
  EXPECT_EQ(backend->events[0].name, "ads_reward_click");
  EXPECT_EQ(backend->events[0].params,
            (AnalyticsParams{{"placement", "endgame"}, {"button_name", "endgame_colect_multi"}}));
}

TEST_F(ServicesTest, LaunchBookkeepingCountsLaterDaysOnly) {
  // This reference is used across both restarts, so the settings store has to stay the same object
  // while the rest of the run is built anew.
  SettingsStore& store = SettingsStore::Current();
  Launch();
  const int today = GameHelper::GetDayNow();
  EXPECT_EQ(store.GetInt("daysPlayed"), 0);
  EXPECT_EQ(store.GetInt("dayLastOpen"), today);
  // The default of -1 tells a missing key from a stored value.
  EXPECT_EQ(store.GetInt("FirstGame", -1), 1);
  EXPECT_EQ(data->dataSaved->sessionsPlayed, 1);
  const int64_t installed = store.GetInt("timeInstall");

  Restart();  // same day
  Launch();
  EXPECT_EQ(store.GetInt("daysPlayed"), 0);

  Restart();
  // The clock is moved while the game is between runs, so the next launch is the first to see the
  // new day.
  Clock::Set(Clock::NowSeconds() + 86400 * 2);
  Launch();
  // Counts days on which the game was opened, not days gone by: two days later it rises by 1 while
  // dayLastOpen moves by 2.
  EXPECT_EQ(store.GetInt("daysPlayed"), 1);
  EXPECT_EQ(store.GetInt("dayLastOpen"), today + 2);
  EXPECT_EQ(store.GetInt("timeInstall"), installed);
  // The user properties went out once the services were ready.
  std::map<std::string, std::string> props(backend->properties.begin(), backend->properties.end());
  // Two days lie between the first launch and this one, hence 2 here against 1 for the days
  // played. A property that was not sent reads as an empty text and fails the check.
  EXPECT_EQ(props["retent_type"], "2");
  EXPECT_EQ(props["days_played"], "1");
  EXPECT_EQ(props["level"], "1");
}

TEST_F(ServicesTest, ReturningToTheAppOffersTheSwitchInterstitial) {
  struct Case {
    const char* name;
    float away;
    int level;
    bool requested;
  };
  const Case cases[] = {{"40 s away at level 3", 40, 3, true}, {"20 s away", 20, 3, false}, {"level 1", 40, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    remote.AOA_SwitchApps = true;
    remote.AOA_SwitchApps_Seconds = 30;
    fetchOk = true;
    Launch();
    // Set after Launch, so that loading the save during the launch cannot replace it.
    data->dataSaved->level = c.level;
    Seconds(21);
    // Only what the return to the game traces may count, not the requests of the launch.
    Trace::ClearKept();
    Engine::Pause(true);
    // No frames run while the game is paused, so the absence is made by moving the clock: 40 s is
    // over the limit of 30, 20 s is under it.
    Clock::Set(Clock::NowSeconds() + c.away);
    Engine::Pause(false);
    // Looks for the request in the trace and not for a show, since no interstitial has been made
    // ready here.
    bool switchAsked = false;
    for (const auto& e : Trace::Kept())
      if (e.value("event", "") == "ads" && e.value("placement", "") == "switch") switchAsked = true;
    EXPECT_EQ(switchAsked, c.requested);
    TearDown();
  }
}

}  // namespace
}  // namespace tb

namespace tb {
namespace {

TEST_F(ServicesTest, AppOpenShowsOnlyWhenLoadedInTimeAndPastTheFirstLevel) {
  struct Case {
    const char* name;
    int level;
    float loadAfter;  // seconds after the request; < 0: never
    bool shown;
  };
  const Case cases[] = {
      {"loaded after 2 s", 3, 2, true}, {"not loaded within 5 s", 3, 6, false}, {"level 0", 0, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Launch();
    Seconds(1);  // the facade's counters are past 15 s from launch
    data->dataSaved->level = c.level;
    // Compared with the count before the request, so an app-open show from the launch would not be
    // mistaken for this one.
    const size_t before = appOpenNet->shows.size();
    appOpen->ShowAOA();
    // 7 s go past both the 5 s limit and the latest load at 6 s, so a late advertisement that
    // showed after all would be caught.
    for (float t = 0; t < 7; t += 1.0f / 60.0f) {
      // t is a sum of float steps and may never equal the load time exactly; a window of half a
      // frame to either side picks the nearest frame, for 2 s about the 120th.
      if (c.loadAfter >= 0 && std::abs(t - c.loadAfter) < 0.5f / 60.0f) appOpenNet->AnswerLoad(AdFormat::AppOpen, true);
      Frames(1);
    }
    EXPECT_EQ(appOpenNet->shows.size() > before, c.shown);
    // Level 0 is left out, as it is refused for its level and says nothing about the wait.
    if (c.level > 0 && !c.shown) {
      EXPECT_TRUE(appOpen->IsAdAvailable()) << "held for the next request";
    }
    TearDown();
  }
}

}  // namespace
}  // namespace tb

namespace tb {
namespace {

TEST_F(ServicesTest, RewardedButtonFaceFollowsTheNetworkEveryFiveSeconds) {
  SetNetworkAvailableOverride(false);
  Node* button = CreateNode("ButtonAds");
  // Kept inactive while it is put together, so the component does not start before its two faces
  // are set.
  button->SetActive(false);
  Node* normal = CreateNode("Normal", button);
  Node* spinner = CreateNode("Loading", button);
  auto* face = button->AddComponent<ButtonAds>();
  face->normalAds = Ref<Node>(normal);
  face->loadingAds = Ref<Node>(spinner);
  button->SetActive(true);
  Frames(1);
  EXPECT_FALSE(normal->activeSelf());
  EXPECT_TRUE(spinner->activeSelf());
  Seconds(0.75f);
  // Checks the direction as well: the angle goes below zero, which is clockwise.
  EXPECT_LT(spinner->localEulerAngles().z, -1.0f) << "the spinner turns";
  SetNetworkAvailableOverride(true);
  // 0.75 + 3 s is still inside the first 5 s, so the old face stays; the further 2.5 s make 6.25 s
  // and bring the next check.
  Seconds(3);
  EXPECT_FALSE(normal->activeSelf()) << "checked every 5 s only";
  Seconds(2.5f);
  EXPECT_TRUE(normal->activeSelf());
  EXPECT_FALSE(spinner->activeSelf());
}

}  // namespace
}  // namespace tb
