// The challenge mode end to end: home, the chooser swiped to card 3 by two real
// drags, play through the rewarded ad, the battle played by autoplay, the end
// screen's diamonds granted once and its coins collected, and back home.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/app/RunGame.h"

namespace {

namespace fs = std::filesystem;
using tb::test::RunGame;
using tb::test::RunResult;

class ChallengeCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tb_challenge_cli_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Runs `script` on a fresh save in `name`; returns the saved record afterwards.
  nlohmann::json Play(const std::string& name, const std::string& script, std::vector<std::string>* scenes) {
    const fs::path data = dir / name;
    const RunResult r = RunGame("--headless --autoplay --seed 7 --data-dir " + data.string() + " --trace " +
                                (dir / (name + ".jsonl")).string() + " --script " + script);
    EXPECT_EQ(r.status, 0) << r.out;
    std::ifstream f(dir / (name + ".jsonl"));
    std::string line;
    while (std::getline(f, line)) {
      auto e = nlohmann::json::parse(line, nullptr, false);
      if (scenes && !e.is_discarded() && e["event"] == "scene") scenes->push_back(e["name"]);
    }
    const RunResult rec = RunGame("--data-dir " + data.string() + " prefs get DataSaved", false);
    return nlohmann::json::parse(rec.out, nullptr, false);
  }
  fs::path dir;
};

TEST_F(ChallengeCli, CardThreeIsPlayedAndPaysItsTableRowOnce) {
  const std::string full = std::string(TB_SOURCE_DIR) + "/scripts/demo/challenge_card3.json";
  std::ifstream in(full);
  std::stringstream text;
  text << in.rdbuf();
  auto steps = nlohmann::json::parse(text.str());
  // The same run stopped on the end screen before collecting: the coins the battle paid itself.
  auto uncollected = steps;
  while (!uncollected.empty() && uncollected.back().value("wait_scene", "") != "EndLevelChallenge")
    uncollected.erase(uncollected.size() - 1);
  uncollected.push_back({{"wait", 3.0}});
  std::ofstream(dir / "uncollected.json") << uncollected.dump();

  std::vector<std::string> scenes;
  const nlohmann::json done = Play("full", full, &scenes);
  const nlohmann::json before = Play("before", (dir / "uncollected.json").string(), nullptr);
  ASSERT_TRUE(done.is_object());
  ASSERT_TRUE(before.is_object());
  EXPECT_EQ(scenes, (std::vector<std::string>{"Loading", "Home", "Challenge", "EndLevelChallenge", "Home"}));

  std::ifstream rewardsFile(std::string(TB_SOURCE_DIR) + "/assets/levels/challenge/rewards.json");
  const auto rewards = nlohmann::json::parse(rewardsFile)["allCHallengeRewards"];
  const auto& row = rewards[2];
  EXPECT_EQ(done["challengeLevel"], 2);
  EXPECT_EQ(done["rewardAdsButtonName"], "play_challenge");
  EXPECT_EQ(done["diamond"], row["diamondQuantity"]);  // granted once, at the start of the end screen
  EXPECT_EQ(before["diamond"], row["diamondQuantity"]);
  EXPECT_EQ(done["coin"].get<int>() - before["coin"].get<int>(), row["coinQuantity"].get<int>());
}

}  // namespace
