// The save record as a player's launches leave it in the settings store.
#include <gtest/gtest.h>

#include "tests/app/RunGame.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/core/Clock.h"

namespace {

namespace fs = std::filesystem;

// Launches the game several times on one temporary data folder and reads back the save record
// those launches stored. Launch runs a few headless frames at a chosen clock time, and Record
// fetches the record with a separate prefs command, so state passes between steps through the
// folder alone. The order of launches matters, because later expectations build on the record that
// earlier launches left.
std::string Exec(const std::string& args, int* status = nullptr) {
  const tb::test::RunResult r = tb::test::RunGame(args, /*withStderr=*/false);
  if (status) *status = r.status;
  return r.out;
}

class SaveRecordCli : public ::testing::Test {
 protected:
  // The process id and test name keep parallel runs apart, and clearing the folder first makes the
  // first launch a true first launch.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tb_save_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string D() const { return " --data-dir " + dir.string(); }
  int Launch(const std::string& now) {
    int st = -1;
    Exec("--headless --frames 5 --now '" + now + "'" + D(), &st);
    return st;
  }
  // The ordered JSON type keeps keys as written, which the check on the first key relies on.
  // Output that is not JSON makes parse throw and fails the test.
  nlohmann::ordered_json Record() { return nlohmann::ordered_json::parse(Exec("prefs get DataSaved" + D())); }
  fs::path dir;
};

TEST_F(SaveRecordCli, FirstLaunchThenSameDayThenNextDay) {
  const std::string now = "2026-03-10 09:30:00";
  ASSERT_EQ(Launch(now), 0);
  auto r = Record();
  const int64_t today = *tb::Clock::Parse(now) / 86400;
  // Counted before any lookup by name, because operator[] on a non-const object inserts a null for
  // a missing key and would change the size.
  EXPECT_EQ(r.size(), 61u);
  EXPECT_EQ(r.begin().key(), "isNew");
  EXPECT_FALSE(r["isNew"].get<bool>());
  EXPECT_EQ(r["daysPlayed"], 1);
  EXPECT_EQ(r["totalSession"], 0);
  EXPECT_EQ(r["timeInstall"], today);
  EXPECT_EQ(r["timeLastOpen"], today);
  EXPECT_EQ(r["lastScene"], 1);
  for (const char* list : {"listHeadUnlocked", "listBodyUnlocked", "listSetUnlocked", "listWeaponUnlocked"}) {
    // A missing list reads as null with size 0 and stops here, before the indexing below.
    ASSERT_GE(r[list].size(), 4u) << list;
    EXPECT_TRUE(r[list][0].get<bool>()) << list;
    for (size_t i = 1; i < r[list].size(); ++i) EXPECT_FALSE(r[list][i].get<bool>()) << list << i;
  }
  // Seconds from 2022-12-20 00:00 at the launch (headless game time moves the clock only a little).
  const int64_t launch = *tb::Clock::Parse(now) - *tb::Clock::Parse("2022-12-20 00:00:00");
  // For this launch the difference is 1176 days and 9.5 hours, 101640600 seconds.
  EXPECT_EQ(r["giftCoinTimestamp"], launch);

  ASSERT_EQ(Launch("2026-03-10 18:00:00"), 0);
  r = Record();
  EXPECT_EQ(r["totalSession"], 1);
  EXPECT_EQ(r["daysPlayed"], 1);

  ASSERT_EQ(Launch("2026-03-11 08:00:00"), 0);
  r = Record();
  EXPECT_EQ(r["totalSession"], 2);
  EXPECT_EQ(r["daysPlayed"], 2);
  EXPECT_EQ(r["totalDays"], 1);
}

TEST_F(SaveRecordCli, UnparsableRecordIsLoggedAndLeftAsItWas) {
  // Holds double quotes but no single quote, so it survives the single quoting on the command line
  // below.
  const std::string broken = "{\"coin\": 12, oops";
  ASSERT_EQ(Exec("prefs set DataSaved '" + broken + "' --text" + D()), "");
  ASSERT_EQ(Launch("2026-03-10 09:30:00"), 0);
  EXPECT_EQ(Exec("prefs get DataSaved" + D()), broken + "\n");
  std::ifstream log(dir / "towerbreaker.log");
  std::stringstream ss;
  ss << log.rdbuf();
  EXPECT_NE(ss.str().find("Load Data Error:"), std::string::npos);
}

TEST_F(SaveRecordCli, MalformedContentStopsStartUpWithItsPointer) {
  // The test works on a copy because it overwrites a content file.
  fs::copy(fs::path(TB_SOURCE_DIR) / "assets", dir / "assets", fs::copy_options::recursive);
  const fs::path body = dir / "assets" / "skins" / "body.json";
  std::ifstream in(body);
  std::stringstream ss;
  ss << in.rdbuf();
  auto j = nlohmann::ordered_json::parse(ss.str());
  ASSERT_TRUE(j.contains("skins") || j.is_object());
  { std::ofstream(body) << "{\"skinType\": 1, \"skins\": 7}"; }
  const tb::test::RunResult r =
      tb::test::RunGame("--headless --frames 5 --assets " + (dir / "assets").string() + D());
  const std::string& out = r.out;
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(out.find("body.json: /"), std::string::npos) << out;
}

}  // namespace
