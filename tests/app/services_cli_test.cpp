// The services as a player or tester starts them from the command line: the
// analytics log of a won level, a run with advertisements watched by
// themselves, an offline run, a scripted answer to the Californian privacy
// notice, and the options that are refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/app/RunGame.h"
#include "tests/net/LoopbackHttpServer.h"

namespace {

namespace fs = std::filesystem;

// Runs the game with various service options and judges it by its exit status, its output and the
// files it leaves behind. Fresh provides an empty data folder per test, and Read loads a finished
// run's log or trace as one text, which the tests search for exact JSON fragments. Stored answers
// are read back with a second prefs command on the same folder, and a loopback server plays the
// region lookup where one is needed.
fs::path Fresh(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("tb_services_cli_" + std::to_string(::getpid()) + "_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A missing file gives an empty string, so a search for expected text then fails with a plain
// message instead of an exception.
std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(ServicesCli, AWinIntoLevelNineIsLoggedWithItsCheckPoint) {
  const fs::path dir = Fresh("win9");
  const auto r = tb::test::RunGame("--headless --seed 3 --level 9 --autoplay --data-dir " + dir.string());
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string log = Read(dir / "analytics.jsonl");
  // The fragment stops before the outer closing brace, so fields after params do not disturb the
  // match, but key order and spacing do. The level is padded to two digits here, while
  // level_complete below carries it as the text "9".
  EXPECT_NE(log.find(R"({"name":"check_point_end_09","params":{})"), std::string::npos) << log;
  EXPECT_NE(log.find(R"({"name":"level_complete","params":{"level":"9"})"), std::string::npos) << log;
  // The SDK key is a secret: never in the clear in the log.
  EXPECT_EQ(Read(dir / "towerbreaker.log").find("tbk-7f3c9a51e2d84b60a1c5f0e9d7b3a264"), std::string::npos);
  fs::remove_all(dir);
}

TEST(ServicesCli, AdvertisementsWatchedByThemselvesLetAScriptedBattleFinish) {
  const fs::path dir = Fresh("auto");
  const fs::path trace = dir / "trace.jsonl";
  const auto r = tb::test::RunGame("--headless --seed 3 --level 9 --autoplay --ads-auto --ads-fill 1 --trace " +
                                   trace.string() + " --data-dir " + dir.string());
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string t = Read(trace);
  EXPECT_NE(t.find(R"("event":"consent","agreed":true)"), std::string::npos);
  EXPECT_NE(t.find(R"("format":"appOpen","state":"closed")"), std::string::npos) << "the app-open advertisement";
  EXPECT_NE(t.find(R"("result":"win")"), std::string::npos);
  fs::remove_all(dir);
}

TEST(ServicesCli, OfflineRunStartsUpWithoutTheNetwork) {
  const fs::path dir = Fresh("offline");
  const fs::path trace = dir / "trace.jsonl";
  // At 60 frames a second, 240 frames are 4 s of game time, beyond the roughly 2.7 s at which
  // ui_cli_test.cpp sees Home.
  const auto r = tb::test::RunGame(
      "--headless --frames 240 --offline --remote-config http://127.0.0.1:9/c.json "
      "--ads-fill 1 --trace " +
      trace.string() + " --data-dir " + dir.string());
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string t = Read(trace);
  EXPECT_NE(t.find(R"("event":"ads_ready")"), std::string::npos) << "the start-up ends without its configuration";
  EXPECT_NE(t.find(R"("event":"scene","name":"Home")"), std::string::npos) << "the loading bar completes";
  // With the fill rate at 1, a lack of advertisements cannot be put down to chance. The two finds
  // above have already shown that the trace was written.
  EXPECT_EQ(t.find(R"("event":"ad_screen")"), std::string::npos) << "nothing loads offline";
  // The reason has to read "offline": a refused connection to the loopback address would also fail
  // the fetch, but would not show that the option took effect.
  EXPECT_NE(Read(dir / "towerbreaker.log").find("remote configuration fetch failed: offline"), std::string::npos);
  fs::remove_all(dir);
}

TEST(ServicesCli, ANewPlayerInCaliforniaAnswersTheCaliforniaNoticeByScript) {
  const fs::path dir = Fresh("ccpa");
  // A slow answer: a headless run's frames pass the lookup's three seconds long before it comes.
  tb::test::LoopbackHttpServer geo([](const tb::test::LoopbackHttpServer::Request&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return tb::test::LoopbackHttpServer::Reply{200, R"({"status":"success","regionName":"California"})"};
  });
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the game opens it. Waiting for Home puts the notice's taps after start-up.
  std::ofstream(dir / "s.json") << R"([{"tap": "ButtonAgree"}, {"wait_scene": "Home"}, {"tap": "toggleAgeCCPA"},
                                       {"tap": "ButtonPrivacyNoThanks"}, {"wait": 0.5}])";
  const std::string data = " --data-dir " + dir.string();
  const auto r = tb::test::RunGame("--headless --seed 3 --geoip-url " + geo.Url("/json") + " --script " +
                                   (dir / "s.json").string() + data);
  ASSERT_EQ(r.status, 0) << r.out;
  // Read by a new process, so the answer must have reached the store and not just the memory of
  // the run. Leaving stderr out allows an exact comparison.
  EXPECT_EQ(tb::test::RunGame("prefs get CDPR/CCPA" + data, false).out, "0\n");
  EXPECT_EQ(tb::test::RunGame("prefs get IsCalifornia" + data, false).out, "1\n");
  fs::remove_all(dir);
}

TEST(ServicesCli, BadServiceOptionsAreRefused) {
  const fs::path dir = Fresh("bad");
  const fs::path bad = dir / "ads.json";
  // A fill of 3 is well-formed JSON but out of range, so the refusal must come from checking the
  // value, not from parsing.
  std::ofstream(bad) << R"({"formats":{"rewarded":{"fill":3}}})";
  struct Case {
    std::string args, says;
  };
  const Case cases[] = {
      {"--ads-fill 1.5", "--ads-fill"},
      {"--remote-config ftp://example.test/c", "not an http or https address"},
      {"--geoip-url file:///etc/hosts", "not an http or https address"},
      {"--analytics-url notaurl", "not an http or https address"},
      {"--ads-config " + bad.string(), "fill and displayFailureRate lie between 0 and 1"},
  };
  // Status 2 alone would not tell which option was refused, so each case also looks for its own
  // message.
  for (const Case& c : cases) {
    const auto r = tb::test::RunGame("--headless --frames 2 --data-dir " + dir.string() + " " + c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
  fs::remove_all(dir);
}

}  // namespace
