// Battles played from the command line, headless, to their end.
#include <gtest/gtest.h>

#include "tests/app/RunGame.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

using tb::test::RunResult;
// Keeps standard error in the output, because the tests below search r.out for messages as well as
// printing it on failure.
RunResult RunTb(const std::string& args) { return tb::test::RunGame(args); }

// Gives each test a directory of its own for save data, trace and level files. A test runs the
// game as a separate process and judges it by exit status, output and traced events.
class BattleCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // files.
    dir = fs::temp_directory_path() / ("tb_battle_cli_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // The fixed seed makes battles repeatable, and the data directory starts empty, so no earlier
  // progress affects a run.
  std::string Args(const std::string& battle) const {
    return "--headless --seed 7 --data-dir " + dir.string() + " --trace " + (dir / "trace.jsonl").string() + " " +
           battle;
  }
  // Reads the file afresh on each call, so it reflects the latest run. A trace that was not
  // written gives an empty list.
  std::vector<nlohmann::json> Events(const std::string& name) const {
    std::vector<nlohmann::json> out;
    std::ifstream f(dir / "trace.jsonl");
    std::string line;
    while (std::getline(f, line)) {
      // With exceptions off, a line that does not parse comes back as discarded and is skipped.
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (!j.is_discarded() && j["event"] == name) out.push_back(j);
    }
    return out;
  }
  fs::path dir;
};

TEST_F(BattleCli, AutoplayWinsTheFirstLevelAndTheRunEndsByItself) {
  const RunResult r = RunTb(Args("--level 1 --autoplay"));
  ASSERT_EQ(r.status, 0) << r.out;
  const auto outcome = Events("outcome");
  ASSERT_EQ(outcome.size(), 1u);
  EXPECT_EQ(outcome[0]["result"], "win");
  EXPECT_EQ(outcome[0]["mode"], "main");
  EXPECT_EQ(outcome[0]["level"], 1);
  EXPECT_FALSE(Events("tap").empty());
  // Ends 3 s of game time (180 frames) after the outcome.
  const size_t at = r.out.find("ended after ");
  ASSERT_NE(at, std::string::npos) << r.out;
  // "ended after " is 12 characters long, so the number begins at at + 12; stol stops at the first
  // character that is not a digit.
  const long frames = std::stol(r.out.substr(at + 12));
  EXPECT_NEAR(frames - outcome[0]["frame"].get<long>(), 180, 2);
}

TEST_F(BattleCli, AutoplayGetsThroughARoofIntroAndAChallenge) {
  // Level 3 opens on the roof: the boss strikes the hero down into his start cell first.
  RunResult r = RunTb(Args("--level 3 --autoplay"));
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(Events("outcome").size(), 1u);
  EXPECT_EQ(Events("outcome")[0]["result"], "win");

  // Uses the same trace path again. Finding one outcome below means that this run replaced the
  // first run's trace and did not add to it.
  r = RunTb(Args("--challenge 2 --autoplay"));
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(Events("outcome").size(), 1u);
  EXPECT_EQ(Events("outcome")[0]["mode"], "challenge");
  EXPECT_EQ(Events("outcome")[0]["level"], 2);
}

TEST_F(BattleCli, ScriptedTapsAreTracedAndALevelFileIsPlayed) {
  // Sticks of 3 (right), 6 (above) and 10 (above right): wall 3, then wall 4, then wall 6.
  std::ofstream(dir / "mine.json") << R"({"challengeType": 0, "isCapping": false, "xNumFloor": 2, "yNumFloor": 2,
    "xPlayerStart": 0, "yPlayerStart": 0, "playerStrength": 4,
    "allEnemies": [{"oppositeType": 8, "enemyId": 0, "strength": 0}, {"oppositeType": 0, "enemyId": 1, "strength": 3},
                   {"oppositeType": 0, "enemyId": 0, "strength": 6}, {"oppositeType": 0, "enemyId": 2, "strength": 10}],
    "blockedFloor": [], "bossData": {"bossId": 0, "bossStrength": 0}, "fallPower": 1.0})";
  // The hero's 4 beats the 3 but not the 6 or the 10, so the win depends on the order of the taps
  // and on his growing stronger along the way.
  const RunResult r = RunTb(Args("--level-file " + (dir / "mine.json").string() + " --taps 3,4,6"));
  ASSERT_EQ(r.status, 0) << r.out;
  const auto taps = Events("tap");
  ASSERT_EQ(taps.size(), 3u);
  EXPECT_EQ(taps[0]["wall"], 3);
  EXPECT_EQ(taps[1]["wall"], 4);
  EXPECT_EQ(Events("outcome").at(0)["result"], "win");
}

TEST_F(BattleCli, ABattleThatNeverEndsIsStoppedAfterTenMinutes) {
  // Wall 0 is the bottom floor, an edge: the tap is ignored and nothing happens.
  const RunResult r = RunTb(Args("--level 1 --taps 0"));
  // Status 1 stands for a battle that did not finish, apart from the 2 used for bad options.
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("did not end by itself within 600 s"), std::string::npos) << r.out;
  // A tap that is ignored leaves no trace event either.
  EXPECT_TRUE(Events("tap").empty());
}

TEST_F(BattleCli, BadBattleOptionsExitWithStatusTwo) {
  // Covers numbers out of range, text that is not a number, options that exclude each other and a
  // file that does not exist.
  for (const char* bad : {"--level 0", "--challenge 99", "--taps 1,x", "--taps -2", "--level 2 --challenge 1",
                          "--autoplay --taps 3", "--level-file /nonexistent.json"}) {
    SCOPED_TRACE(bad);
    const RunResult r = RunTb(Args(bad));
    EXPECT_EQ(r.status, 2) << r.out;
  }
  // Valid JSON, but without the other level fields. The temporary stream closes at the end of the
  // statement, so the file is complete before the game opens it.
  std::ofstream(dir / "broken.json") << "{\"xNumFloor\": 2}";
  const RunResult r = RunTb(Args("--level-file " + (dir / "broken.json").string()));
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("--level-file"), std::string::npos) << r.out;

  // Ids the shipped content does not have are refused as they are in shipped levels.
  const struct {
    // Goes in as the oppositeType of the second entry, index 1, which is why the expected pointer
    // is /allEnemies/1/enemyId. The enemyId stays 999 for each kind.
    int kind;
    const char* pointer;
  } unknown[] = {{0, "/allEnemies/1/enemyId"}, {3, "/allEnemies/1/enemyId"}, {12, "/allEnemies/1/enemyId"}};
  for (const auto& u : unknown) {
    SCOPED_TRACE(u.kind);
    std::ofstream(dir / "ids.json") << R"({"challengeType": 0, "isCapping": false, "xNumFloor": 2, "yNumFloor": 1,
      "xPlayerStart": 0, "yPlayerStart": 0, "playerStrength": 4,
      "allEnemies": [{"oppositeType": 8, "enemyId": 0, "strength": 0}, {"oppositeType": )"
                                    << u.kind << R"(, "enemyId": 999, "strength": 1}],
      "blockedFloor": [], "bossData": {"bossId": 0, "bossStrength": 0}, "fallPower": 1.0})";
    const RunResult bad = RunTb(Args("--level-file " + (dir / "ids.json").string()));
    EXPECT_EQ(bad.status, 2) << bad.out;
    // The message has to read file, pointer, reason; the colon after the pointer rules out a
    // longer path that merely begins the same way.
    EXPECT_NE(bad.out.find((dir / "ids.json").string() + ": " + u.pointer + ": "), std::string::npos) << bad.out;
  }
}

}  // namespace

namespace {

TEST_F(BattleCli, ALostDuelEndsTheRunWithATryAgain) {
  // A stick of 9 against the hero's 4: tapping into it loses the level.
  std::ofstream(dir / "lose.json") << R"({"challengeType": 0, "isCapping": false, "xNumFloor": 2, "yNumFloor": 1,
    "xPlayerStart": 0, "yPlayerStart": 0, "playerStrength": 4,
    "allEnemies": [{"oppositeType": 8, "enemyId": 0, "strength": 0}, {"oppositeType": 0, "enemyId": 0, "strength": 9}],
    "blockedFloor": [], "bossData": {"bossId": 0, "bossStrength": 0}, "fallPower": 1.0})";
  // --level may accompany --level-file: the file supplies the battle, and the outcome is reported
  // under level 3.
  const RunResult r = RunTb(Args("--level 3 --level-file " + (dir / "lose.json").string() + " --taps 3"));
  // Losing is a normal end, so the status is 0 and only the traced result tells it from a win.
  ASSERT_EQ(r.status, 0) << r.out;
  const auto outcome = Events("outcome");
  ASSERT_EQ(outcome.size(), 1u);
  EXPECT_EQ(outcome[0]["result"], "lose");
  EXPECT_EQ(outcome[0]["level"], 3);
}

}  // namespace
