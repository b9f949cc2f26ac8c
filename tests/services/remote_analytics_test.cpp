// The built-in analytics service against a loopback HTTP server: the remote
// configuration reaching the advertising facade, the JSON-lines log and its
// roll-over, the collector's batches and the outbox kept while it is away, and
// the answers' parsers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "game/services/BuiltInAnalytics.h"
#include "tests/net/LoopbackHttpServer.h"
#include "tests/services/ServicesFixture.h"

namespace tb {
namespace {

namespace fs = std::filesystem;
using test::LoopbackHttpServer;
using test::ServicesTest;

// The process id keeps test programs that run side by side apart, and `name` does the same for the
// tests within one program. Leftovers under the same path are deleted first, so a test starts with
// an empty directory. The caller removes it when done.
fs::path TempDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("tb_services_" + std::to_string(::getpid()) + "_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Parsing runs with exceptions off, so a malformed line becomes a discarded JSON value that still
// counts in the size. A file that can't be opened gives an empty vector.
std::vector<nlohmann::json> ReadJsonLines(const fs::path& path) {
  std::vector<nlohmann::json> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line, nullptr, false));
  return out;
}

// Frames until `done` or about 10 s of real time (the answers come from real sockets).
template <class F>
bool FramesUntil(ServicesTest* /*unused*/, F done) {
  // 2000 passes with a 5 ms sleep give the 10 s. `done` is tested before each frame and once more
  // after the last, so a condition met by the final frame still counts.
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    Engine::Frame(1.0f / 60.0f);
    usleep(5000);
  }
  return done();
}

class RemoteConfig : public ServicesTest {};

TEST_F(RemoteConfig, FetchedValuesReachTheFacadeAndTheStore) {
  struct Case {
    const char* name;
    std::string body;
    int status;
    bool applied;
    int64_t cappingAfterReward;
    // The check reads the store with a default of 1, so 1 also covers a key that was never
    // written.
    int64_t requireInternet;  // stored afterwards
  };
  // The bodies mix native values with quoted ones ("45", "true"), and both must be applied. A
  // valid answer that leaves out Capping_After_Reward sets it to 0, whereas a failed fetch leaves
  // the 30 in place.
  const Case cases[] = {
      {"every key", R"({"AOA_FirstOpen":true,"AOA_SessionStart":false,"AOA_SwitchApps":true,
        "AOA_SwitchApps_Seconds":"45","Require_Internet":false,"Time_Capping_Ingame":90,"Capping_After_Reward":60})",
       200, true, 60, 0},
      {"no Capping_After_Reward", R"({"Require_Internet":"true"})", 200, true, 0, 1},
      {"server error", "oops", 500, false, 30, 1},
      {"not JSON", "<html>", 200, false, 30, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // gtest has already called SetUp before the body and calls TearDown again after it, so the
    // fixture must stand both calls being repeated. The explicit pair gives each case its own
    // managers.
    SetUp();
    std::atomic<int> requests{0};
    // The handler holds references to `requests` and `c`. The server is declared after the counter
    // and is therefore destroyed before it.
    LoopbackHttpServer server([&](const LoopbackHttpServer::Request& r) {
      ++requests;
      EXPECT_EQ(r.method, "GET");
      return LoopbackHttpServer::Reply{c.status, c.body};
    });
    // The address is in place before AnalyticsManager is added, so it is there whenever the
    // component starts its fetch.
    ServicesRun::Get().remoteConfigUrl = server.Url("/config.json");
    backend = nullptr;
    Node* m = CreateNode("Managers");
    data = m->AddComponent<DataManager>();
    for (ListSkinData* list : {&data->headData, &data->bodyData, &data->setData, &data->weaponData})
      list->skinDatas.resize(1);
    ads = m->AddComponent<AdsManager>();
    analytics = m->AddComponent<AnalyticsManager>();
    ASSERT_TRUE(FramesUntil(this, [&] { return analytics->is_remote_config_done; }));
    // This holds for the 500 and the non-JSON answers too: a failed fetch is reported as done
    // without a second request.
    EXPECT_EQ(requests.load(), 1);
    EXPECT_EQ(analytics->is_remote_config_success, c.applied);
    EXPECT_EQ(ads->Capping_After_Reward, c.cappingAfterReward);
    EXPECT_EQ(SettingsStore::Current().GetInt("RequireInternet", 1), c.requireInternet);
    // Only the first body names all of these keys, so only there do the facade's fields have known
    // fetched values.
    if (std::string(c.name) == "every key") {
      EXPECT_TRUE(ads->AOA_FirstOpen);
      EXPECT_FALSE(ads->AOA_SessionStart);
      EXPECT_EQ(ads->AOA_SwitchApps_Seconds, 45);
      EXPECT_EQ(ads->Time_Capping_Ingame, 90);
      EXPECT_FALSE(ads->Require_Internet);
    }
    TearDown();
  }
}

// A fetch that can't start must still raise is_remote_config_done, or code waiting for that flag
// would wait for good. Success stays false and nothing is written to the store.
TEST_F(RemoteConfig, NoAddressIsAFailedFetchAndKeepsTheLaunchValues) {
  Node* m = CreateNode("Managers");
  ads = m->AddComponent<AdsManager>();
  analytics = m->AddComponent<AnalyticsManager>();
  ASSERT_TRUE(FramesUntil(this, [&] { return analytics->is_remote_config_done; }));
  EXPECT_FALSE(analytics->is_remote_config_success);
  // These two values are the opposite of what the "every key" body above sends, so a launch value
  // can't be mistaken for a fetched one.
  EXPECT_FALSE(ads->AOA_FirstOpen);
  EXPECT_TRUE(ads->AOA_SessionStart);
  EXPECT_FALSE(SettingsStore::Current().HasKey("RequireInternet"));
}

TEST(AnalyticsLog, LinesCarryNameParamsTimeAndSessionAndRollOverAtTheLimit) {
  const fs::path dir = TempDir("log");
  {
    // The inner scope destroys the service before the file is read, so the lines are complete by
    // then.
    BuiltInAnalytics a({.dataDir = dir.string(), .session = "s1"});
    a.LogEvent("level_complete", {{"level", "9"}});
    a.LogAttribution("af_inters_displayed", {});
    a.LogAdRevenue("Sunny Ads", "TowerMax", 0.5, "USD", {{"placement", "endgame"}});
  }
  const auto lines = ReadJsonLines(dir / "analytics.jsonl");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["name"], "level_complete");
  EXPECT_EQ(lines[0]["params"], (nlohmann::json{{"level", "9"}}));
  EXPECT_EQ(lines[0]["session"], "s1");
  EXPECT_EQ(lines[0]["t"].get<std::string>().size(), 19u);  // YYYY-MM-DDTHH:MM:SS
  // A plain event carries no "kind" at all. LogAttribution and LogAdRevenue both mark their lines
  // as "attribution".
  EXPECT_FALSE(lines[0].contains("kind"));
  EXPECT_EQ(lines[1]["kind"], "attribution");
  EXPECT_EQ(lines[2]["kind"], "attribution");
  // Parameters are strings, so the revenue passed as the number 0.5 is stored as "0.5".
  EXPECT_EQ(lines[2]["params"]["revenue"], "0.5");

  RollingLog log((dir / "small.jsonl").string(), 100);
  // Lines a to c make 93 bytes and d would make 124, so d opens a new file. Lines d to f fill that
  // one, and g rolls over again: the current file holds only g, the old one d to f, and a to c are
  // gone.
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(log.Append(std::string(30, static_cast<char>('a' + i))));
  // 31 bytes a line: three fit in 100, the fourth starts a new file; one old file is kept.
  EXPECT_EQ(fs::file_size(dir / "small.jsonl"), 31u);
  EXPECT_EQ(fs::file_size(dir / "small.jsonl.1"), 93u);
  EXPECT_FALSE(fs::exists(dir / "small.jsonl.2"));
  fs::remove_all(dir);
}

class Collector : public ServicesTest {};

TEST_F(Collector, BatchesArePostedAndKeptOnDiskWhileTheCollectorIsAway) {
  const fs::path dir = TempDir("collector");
  // The mutex guards `received`, which the server's handler fills while the test reads it. Both
  // are declared before the server, so they outlive it.
  std::mutex mutex;
  std::vector<nlohmann::json> received;
  std::atomic<int> status{503};
  LoopbackHttpServer server([&](const LoopbackHttpServer::Request& r) {
    std::lock_guard<std::mutex> lock(mutex);
    // Refused batches are not recorded, so `received` holds only events the collector accepted.
    if (status == 200) {
      auto body = nlohmann::json::parse(r.body, nullptr, false);
      for (auto& e : body["events"]) received.push_back(e);
    }
    return LoopbackHttpServer::Reply{status.load(), "{}"};
  });
  // Both runs share these options. The common dataDir is what lets the second instance find the
  // events the first one left behind.
  BuiltInAnalyticsOptions o{.dataDir = dir.string(),
                            .collectorUrl = server.Url("/collect"),
                            .batchSize = 3,
                            .flushSeconds = 1,
                            .session = "s"};
  {
    BuiltInAnalytics a(o);
    for (int i = 0; i < 3; ++i) a.LogEvent("e" + std::to_string(i), {});
    a.Tick();  // a full batch goes at once, and the collector refuses it
    ASSERT_TRUE(FramesUntil(this, [&] { return Time::unscaledTime() > 0.2; }));
    // A refused batch still counts as pending. Leaving the scope then ends the first run with
    // three undelivered events.
    EXPECT_EQ(a.PendingUploads(), 3u);
  }
  // The next run finds the outbox and delivers it, in batches of three.
  status = 200;
  {
    BuiltInAnalytics a(o);
    a.LogEvent("e3", {});
    // Four events can't all travel in full batches of three, so at least one smaller batch has to
    // go out. Tick is therefore called on each pass, and the lock is released before the frame and
    // the sleep so that the handler can record.
    ASSERT_TRUE(FramesUntil(this, [&] {
      a.Tick();
      std::lock_guard<std::mutex> lock(mutex);
      return received.size() == 4u;
    }));
    // The handler records events before its reply gets back to the client, so the outbox may empty
    // a little later than `received` fills. That needs a wait of its own.
    ASSERT_TRUE(FramesUntil(this, [&] { return a.PendingUploads() == 0; }));
  }
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<std::string> names;
  for (auto& e : received) names.push_back(e["name"]);
  // An exact match rules out duplicates and losses, and shows that the events kept from the first
  // run go ahead of the new one.
  EXPECT_EQ(names, (std::vector<std::string>{"e0", "e1", "e2", "e3"}));
  fs::remove_all(dir);
}

TEST(ServiceAnswers, RemoteConfigurationParser) {
  struct Case {
    const char* body;
    bool ok;
    bool requireInternet;
    int64_t seconds;
  };
  // Booleans may come as true, "false" or 1, and integers may be quoted. Missing keys become false
  // or 0, so {} is valid. One bad value rejects the whole answer: a fraction, an unknown word, or
  // a number beyond the 64-bit range.
  const Case cases[] = {
      {R"({"Require_Internet":true,"AOA_SwitchApps_Seconds":30})", true, true, 30},
      {R"({"Require_Internet":"false","AOA_SwitchApps_Seconds":"-5"})", true, false, -5},
      {R"({"Require_Internet":1})", true, true, 0},
      {R"({})", true, false, 0},
      {R"({"AOA_SwitchApps_Seconds":"99999999999999999999"})", false, false, 0},
      {R"({"AOA_SwitchApps_Seconds":1.5})", false, false, 0},
      {R"({"Require_Internet":"maybe"})", false, false, 0},
      {R"([1,2])", false, false, 0},
      {"", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::string error;
    auto v = ParseRemoteConfig(c.body, error);
    ASSERT_EQ(v.has_value(), c.ok) << error;
    // A rejected body has no value to read, so the field checks apply to accepted ones only.
    if (!v) continue;
    EXPECT_EQ(v->Require_Internet, c.requireInternet);
    EXPECT_EQ(v->AOA_SwitchApps_Seconds, c.seconds);
    EXPECT_EQ(v->Capping_After_Reward, 0);
  }
}

TEST(ServiceAnswers, AddressesSecretsAndBackOff) {
  struct Url {
    const char* url;
    bool accepted;
  };
  for (const Url& u :
       {Url{"https://example.test/c.json", true}, Url{"HTTP://127.0.0.1:8080/x", true},
        Url{"ftp://example.test/", false}, Url{"file:///etc/passwd", false}, Url{"https://", false},
        Url{"http:///path", false}, Url{"javascript:alert(1)", false}, Url{"https://a b/", false}, Url{"", false}})
    EXPECT_EQ(IsAcceptedUrl(u.url), u.accepted) << u.url;

  // The first argument wins over the stored value, and the stored value wins over the last
  // argument.
  auto store = SettingsStore::InMemory();
  EXPECT_EQ(ResolveServiceUrl("", store.get(), kGeoIpUrlKey, "https://file.test"), "https://file.test");
  store->SetString(kGeoIpUrlKey, "https://store.test");
  EXPECT_EQ(ResolveServiceUrl("", store.get(), kGeoIpUrlKey, "https://file.test"), "https://store.test");
  EXPECT_EQ(ResolveServiceUrl("https://cli.test", store.get(), kGeoIpUrlKey, ""), "https://cli.test");
  // An unacceptable stored address gives an empty result. It does not fall back to the last
  // argument, even though that one is valid.
  store->SetString(kGeoIpUrlKey, "file:///tmp/x");
  EXPECT_EQ(ResolveServiceUrl("", store.get(), kGeoIpUrlKey, "https://file.test"), "");

  // The mask keeps the length: 20 characters become 16 stars and the last four. A five-character
  // secret is hidden completely.
  EXPECT_EQ(MaskSecret("tbk-7f3c9a51e2d84b60"), "****************4b60");
  EXPECT_EQ(MaskSecret("short"), "*****");

  // The delay doubles from 1 and stays at 16 from k = 4 on.
  const float expected[] = {1, 2, 4, 8, 16, 16, 16};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(BackOffSeconds(k), expected[k]) << k;
}

TEST(ServiceAnswers, SettingsFileIsCheckedAndTheShippedOneLoads) {
  struct Case {
    const char* text;
    bool ok;
  };
  // The rejected texts each break one rule: a fill above 1, a minimum latency above the maximum, a
  // string for networkNames, a batch size of 0, and a root that isn't an object.
  for (const Case& c : {Case{R"({"formats":{"rewarded":{"fill":0.5,"duration":3}}})", true},
                        Case{R"({"formats":{"rewarded":{"fill":1.5}}})", false},
                        Case{R"({"formats":{"banner":{"latencyMin":2,"latencyMax":1}}})", false},
                        Case{R"({"mediation":{"networkNames":"one"}})", false},
                        Case{R"({"analytics":{"batchSize":0}})", false}, Case{"[]", false}}) {
    ServicesSettings s;
    std::string error;
    EXPECT_EQ(ServicesSettings::Parse(c.text, s, error), c.ok) << c.text << ": " << error;
  }
  // ServicesRun is shared by the whole process, so it is reset before the test and again after it,
  // to keep the fill override from reaching other tests.
  ServicesRun::Reset();
  // The override is set before loading, and the loaded formats must all show it in place of their
  // own fill.
  ServicesRun::Get().adsFill = 0;
  std::string error;
  ASSERT_TRUE(LoadServicesSettings(TB_SOURCE_DIR "/assets", "", error)) << error;
  for (const AdFormatSettings& f : ServicesRun::Get().settings.formats) EXPECT_EQ(f.fill, 0);
  EXPECT_FALSE(ServicesRun::Get().settings.mediationSdkKey.empty());
  EXPECT_TRUE(ServicesRun::Get().settings.remoteConfigUrl.empty());
  ServicesRun::Reset();
}

}  // namespace
}  // namespace tb
