// The castle played end to end by the game binary: a save with 300 coins and
// five won levels, the tutorial by drags, back home, and ten minutes later the
// idle reward claimed and two more floors poured.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/app/RunGame.h"

namespace {

namespace fs = std::filesystem;

class CastleCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tb_castle_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string D() const { return " --data-dir " + dir.string(); }
  static std::string Script(const char* name) { return std::string(TB_SOURCE_DIR) + "/tests/castle/scripts/" + name; }
  nlohmann::json Record() { return nlohmann::json::parse(tb::test::RunGame("prefs get DataSaved" + D(), false).out); }
  // No advertisement fills, so none covers the castle while the script drags.
  int Play(const std::string& now, const std::string& script, int frames) {
    return tb::test::RunGame("--headless --seed 3 --now '" + now + "' --frames " + std::to_string(frames) +
                                 " --script " + script + " --ads-fill 0" + D(),
                             false)
        .status;
  }
  fs::path dir;
};

TEST_F(CastleCli, TutorialByDragsThenTheIdleRewardTenMinutesLater) {
  // A new player answers the consent form and the privacy notice first; the castle scripts then play on an
  // uncovered screen.
  ASSERT_EQ(tb::test::RunGame("--headless --now '2026-12-25 11:00:00' --script " + Script("answer_consent.json") + D(),
                              false)
                .status,
            0);
  nlohmann::json r = Record();
  r["coin"] = 300;
  r["level"] = 5;  // the castle button opens after five wins
  ASSERT_EQ(tb::test::RunGame("prefs set DataSaved '" + r.dump() + "' --text" + D(), false).status, 0);

  ASSERT_EQ(Play("2026-12-25 12:00:00", Script("castle_tutorial.json"), 720), 0);
  r = Record();
  EXPECT_FALSE(r["isShowCastleTutorial"].get<bool>());
  EXPECT_EQ(r["castleTutorialIndex"], 3);
  EXPECT_EQ(r["castleGirlDancingCount"], 1);
  const auto& floors = r["listCastleState"][0]["towerStates"][0]["floorStates"];
  EXPECT_TRUE(floors[1]["isUnlocked"].get<bool>());
  for (int k = 0; k < 5; ++k) EXPECT_EQ(floors[1]["placeStates"][k]["isFilled"].get<bool>(), k <= 2) << k;
  EXPECT_FALSE(floors[0]["placeStates"][2]["isFilled"].get<bool>());  // the builder moved up
  // 100 paid for the floor; the black earned with the girl until the player went home.
  const int produced = floors[1]["placeStates"][0]["spawnedCoinCount"].get<int>();
  EXPECT_GE(produced, 2);
  const int afterTutorial = r["coin"].get<int>();
  EXPECT_GE(afterTutorial, 200 + produced - 1);  // a coin still in the air when the screen changed is lost
  EXPECT_LE(afterTutorial, 200 + produced);
  EXPECT_EQ(r["lastScene"], 1);

  // Ten minutes later: 360 idle seconds with one castle, claimed; then 400 and 160 of 500 poured.
  ASSERT_EQ(Play("2026-12-25 12:10:00", Script("castle_claim.json"), 660), 0);
  r = Record();
  EXPECT_EQ(r["castleTotalIdleTime"], 0);
  const auto& after = r["listCastleState"][0]["towerStates"];
  EXPECT_TRUE(after[0]["floorStates"][2]["isUnlocked"].get<bool>());
  EXPECT_EQ(after[1]["floorStates"][0]["coinAdded"], 160);
  EXPECT_FALSE(after[1]["floorStates"][0]["isUnlocked"].get<bool>());
  const int earned = r["coin"].get<int>() - (afterTutorial + 360 - 400 - 160);
  EXPECT_GE(earned, 3);  // the black kept producing during the visit
  EXPECT_LE(earned, 8);
}

}  // namespace
