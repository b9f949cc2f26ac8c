// The level designer's tools through the game binary: check, solve and render.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "game/battle/rules/Rules.h"
#include "game/content/Assets.h"
#include "game/content/ContentLoader.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace tb {
namespace {

namespace fs = std::filesystem;

// Checks the levels check, solve and render commands by running the binary and matching the text
// it prints, so the wording of those messages is part of what is tested. MakeContent and Level
// build small content folders with known faults, while other tests use the shipped assets
// directly. Two results are confirmed by a second route: Replay feeds a solver's taps to the rule
// functions linked into this test, and the render test decodes the picture and reads its pixels.
struct RunResult {
  int status = -1;
  std::string out;
};

// Runs the binary through the shell with its error stream merged into its output, so messages are
// found whichever stream they use. The status stays -1 if the shell cannot be started or the
// process does not exit normally, which no expected status equals.
RunResult RunTb(const std::string& args) {
  std::string cmd = TB_TOWERBREAKER_EXE;
  cmd.append(" ").append(args).append(" 2>&1");
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  // Waits for the process to end, and must come after the read loop has drained the pipe, since a
  // process blocked on a full pipe would never finish.
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

const std::string kAssets = std::string(TB_SOURCE_DIR) + "/assets";

class LevelsCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tb_levels_cli_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // A content folder with the shipped catalogues and the given level files in the main list.
  void MakeContent(const std::vector<std::pair<std::string, std::string>>& mainLevels, int rewardRows = 1) {
    // Overwriting is needed because a test may call MakeContent twice on the same folder. Without
    // it the second copy would throw on the first file that already exists.
    const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::copy(kAssets + "/weapons", dir / "weapons", opts);
    fs::copy(kAssets + "/skins", dir / "skins", opts);
    fs::create_directories(dir / "levels/main");
    fs::create_directories(dir / "levels/challenge");
    std::string list = R"({"levels": [)";
    // The order of the arguments becomes the order of the list, and so the index in the printed
    // lines: the first file is reported as main 000.
    for (size_t i = 0; i < mainLevels.size(); ++i) {
      std::ofstream(dir / "levels/main" / mainLevels[i].first) << mainLevels[i].second;
      list += (i ? ", \"" : "\"") + mainLevels[i].first + "\"";
    }
    std::ofstream(dir / "levels/main/list.json") << list << "]}";
    // The single challenge level is one the hero wins, 3 against 1, so it adds no failure of its
    // own to the counts.
    std::ofstream(dir / "levels/challenge/c.json") << Level(R"([{"oppositeType": 8, "enemyId": 0, "strength": 0},
        {"oppositeType": 0, "enemyId": 0, "strength": 1}])");
    std::ofstream(dir / "levels/challenge/list.json") << R"({"levels": ["c.json"]})";
    std::ostringstream rows;
    // With 0 rows the rewards array is empty and challenge level 0 has no reward, which the check
    // must report.
    for (int i = 0; i < rewardRows; ++i)
      rows << (i ? "," : "") << R"({"challengeLevel": )" << i
           << R"(, "coreMode": 0, "diamondQuantity": 1, "coinQuantity": 100})";
    std::ofstream(dir / "levels/challenge/rewards.json") << R"({"allCHallengeRewards": [)" << rows.str() << "]}";
  }

  // A 2 x 1 kill-all level, hero 3 in cell 0.
  static std::string Level(const std::string& enemies, int hero = 3) {
    // The enemies are one entry per cell, so a valid list has two, and the first belongs to the
    // hero's cell. The oversized-level test finds the grid size by this exact text, so a change in
    // its spacing breaks that test.
    return R"({"challengeType": 0, "isCapping": false, "xNumFloor": 2, "yNumFloor": 1, "xPlayerStart": 0,
      "yPlayerStart": 0, "playerStrength": )" +
           std::to_string(hero) + R"(, "allEnemies": )" + enemies +
           R"(, "blockedFloor": [], "bossData": {"bossId": 0, "bossStrength": 0}, "fallPower": 1.0})";
  }

  fs::path dir;
};

TEST_F(LevelsCli, ShippedListsAreWellFormedWinnableAndLongEnough) {
  const RunResult r = RunTb("levels check --samples 50");
  EXPECT_EQ(r.status, 0) << r.out;
  std::smatch m;
  // The match points into r.out instead of copying it, so r must stay alive and unchanged while m
  // is used below.
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"((\d+) main levels, (\d+) challenge levels, 0 failing)")))
      << r.out;
  EXPECT_GE(std::stoi(m[1]), 60);
  EXPECT_GE(std::stoi(m[2]), 20);
  EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;

  // Later levels punish random tapping: across the last twenty main levels few random games win.
  const std::regex line(R"(main (\d+) \S+: ok, shortest win (\d+) taps.*random taps win ([\d.]+)%)");
  double lateShare = 0;
  int late = 0, lines = 0;
  // Printed indices start at 0 while m[1] is a count. With 60 levels the condition keeps indices
  // 40 to 59, which is twenty levels.
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), line), end; it != end; ++it, ++lines)
    if (std::stoi((*it)[1]) >= std::stoi(m[1]) - 20) lateShare += std::stod((*it)[3]), ++late;
  // Every main level must have given a line this pattern matches. Otherwise a change in the
  // wording would quietly drop levels from the average.
  EXPECT_EQ(lines, std::stoi(m[1]));
  // Stops the test here if the number is wrong, so the division below always has 20 as its
  // divisor.
  ASSERT_EQ(late, 20);
  EXPECT_LT(lateShare / late, 10.0);
}

TEST_F(LevelsCli, MalformedUnwinnableAndUnrewardedLevelsFailWithTheirReason) {
  // Hero 3 against strength 2, won with a single tap. The other levels below each change one thing
  // about this one.
  const std::string good = Level(R"([{"oppositeType": 8, "enemyId": 0, "strength": 0},
      {"oppositeType": 0, "enemyId": 0, "strength": 2}])");
  const std::string badMonster = Level(R"([{"oppositeType": 8, "enemyId": 0, "strength": 0},
      {"oppositeType": 1, "enemyId": 5, "strength": 2}])");
  const std::string tooFew = Level(R"([{"oppositeType": 8, "enemyId": 0, "strength": 0}])");
  // Equal strength, 3 against 3, is not enough to win, so this is the smallest enemy that makes
  // the level unwinnable.
  const std::string tooStrong = Level(R"([{"oppositeType": 8, "enemyId": 0, "strength": 0},
      {"oppositeType": 0, "enemyId": 0, "strength": 3}])");
  const std::string unknownKind = Level(R"([{"oppositeType": 8, "enemyId": 0, "strength": 0},
      {"oppositeType": 13, "enemyId": 0, "strength": 2}])");
  // The position in this list fixes the number in each expected line. The four bad levels and the
  // missing reward row add up to the 5 failing in the summary.
  MakeContent({{"good.json", good},
               {"bad_monster.json", badMonster},
               {"too_few.json", tooFew},
               {"too_strong.json", tooStrong},
               {"unknown_kind.json", unknownKind}},
              0);
  const RunResult r = RunTb("levels check " + dir.string() + " --samples 20");
  EXPECT_NE(r.status, 0) << r.out;
  const char* expected[] = {
      "main 000 good.json: ok, shortest win 1 taps, winning first taps 1 of 1, random taps win 100.0%",
      "main 001 bad_monster.json: FAIL: /allEnemies/1/enemyId: 5 is out of range (3 monster templates)\n",
      "main 002 too_few.json: FAIL: /allEnemies: expected at least 2 entries (2 x 1 cells), found 1\n",
      "main 003 too_strong.json: FAIL: unwinnable: every tap sequence loses or gets stuck\n",
      "main 004 unknown_kind.json: FAIL: /allEnemies/1/oppositeType: unknown kind 13 (0 to 12; KEY 8 or DOOR 9 leave "
      "a cell empty)\n",
      "rewards.json: /allCHallengeRewards: no row for challenge level 0",
      "5 main levels, 1 challenge levels, 5 failing",
  };
  for (const char* e : expected) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;

  // The bad files from the first call are still in the folder but no longer listed, so a status of
  // 0 also shows that the check follows list.json and not the folder's contents. The default of
  // one reward row removes the last complaint.
  MakeContent({{"good.json", good}});
  EXPECT_EQ(RunTb("levels check " + dir.string() + " --samples 20").status, 0);
}

// Replays a printed line through the rule functions.
BattleOutcome Replay(const std::string& file, const std::string& taps) {
  std::vector<std::string> errors;
  LevelLimits limits = kGameLevelLimits;
  auto text = ContentLoader::ReadText(file, errors);
  auto level = ContentLoader::ParseLevel(*text, file, limits, errors);
  EXPECT_TRUE(level) << (errors.empty() ? "" : errors[0]);
  // Playing is not a win, so the caller's comparison fails as well as the expectation above.
  if (!level) return BattleOutcome::Playing;
  auto model = BuildGridModel(*level, {});
  std::istringstream in(taps);
  std::string tap;
  while (in >> tap) {
    // A token such as 7+ means wall 7 with the offer accepted, and a plain 7 declines it.
    // std::stoi stops at the plus sign, so the same token gives the number.
    const bool accept = tap.back() == '+';
    const StepResult step = ApplyStep(*model, std::stoi(tap), accept ? OfferChoice::Accept : OfferChoice::Decline);
    EXPECT_TRUE(step.accepted) << "wall " << tap;
    // The taps after a refused one were planned for a different state, so replaying them would say
    // nothing.
    if (!step.accepted) break;
  }
  return model->outcome;
}

TEST_F(LevelsCli, SolvePrintsALineTheRulesConfirmWins) {
  for (const char* file :
       {"main/level_008.json", "main/level_040.json", "main/level_064.json", "challenge/challenge_020.json"}) {
    const std::string path = kAssets + "/levels/" + file;
    const RunResult r = RunTb("levels solve " + path);
    EXPECT_EQ(r.status, 0) << r.out;
    std::smatch m;
    // The newlines on both sides make this match a whole line holding nothing but numbers, plus
    // signs and spaces.
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(\ntaps: ([0-9+ ]+)\n)"))) << r.out;
    // The solver's own status is not taken as proof. Its taps have to reach a win when the rules
    // are applied one step at a time.
    EXPECT_EQ(Replay(path, m[1]), BattleOutcome::Won) << file << "\n" << r.out;
  }

  std::ofstream(dir / "lost.json") << Level(R"([{"oppositeType": 8, "enemyId": 0, "strength": 0},
      {"oppositeType": 2, "enemyId": 0, "strength": 3}])");
  const RunResult lost = RunTb("levels solve " + (dir / "lost.json").string());
  // Status 1 says that the search finished and found no win. A level too large to search gives 2,
  // as the test below expects.
  EXPECT_EQ(lost.status, 1);
  EXPECT_NE(lost.out.find("no winning tap sequence exists"), std::string::npos) << lost.out;

  // A diamond between the hero and the last stick: once claimed, its cell is blocked on a replay.
  const struct {
    const char* middle;
    const char* last;
    // True where the diamond is in the middle of the 3 x 1 row: once its cell is blocked, the hero
    // in cell 0 cannot reach the stick in cell 2. With the diamond last, nothing lies behind it
    // and no warning is due.
    bool warns;
  } diamonds[] = {{R"({"oppositeType": 4, "enemyId": 0, "strength": 0})",
                   R"({"oppositeType": 0, "enemyId": 0, "strength": 1})", true},
                  {R"({"oppositeType": 0, "enemyId": 0, "strength": 1})",
                   R"({"oppositeType": 4, "enemyId": 0, "strength": 0})", false}};
  for (const auto& d : diamonds) {
    std::ofstream(dir / "diamond.json") << R"({"challengeType": 0, "isCapping": false, "xNumFloor": 3, "yNumFloor": 1,
      "xPlayerStart": 0, "yPlayerStart": 0, "playerStrength": 5, "allEnemies": [{"oppositeType": 8, "enemyId": 0,
      "strength": 0}, )" << d.middle << ", "
                                        << d.last << R"(], "blockedFloor": [], "bossData": {"bossId": 0,
      "bossStrength": 0}, "fallPower": 1.0})";
    const RunResult r = RunTb("levels solve " + (dir / "diamond.json").string());
    // The warning does not change the status, because the level can still be won as it stands.
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("warning: once its diamond is claimed") != std::string::npos, d.warns) << r.out;
  }
}

TEST_F(LevelsCli, OversizedLevelsGiveUpWithATooLargeLine) {
  std::string cells = "[";
  for (int i = 0; i < 13 * 13; ++i)
    cells += std::string(i ? "," : "") + R"({"oppositeType": 0, "enemyId": 0, "strength": 1})";
  std::string big = Level(cells + "]");
  big.replace(big.find(R"("xNumFloor": 2, "yNumFloor": 1)"), 29, R"("xNumFloor": 13, "yNumFloor": 13)");
  std::ofstream(dir / "big.json") << big;
  const RunResult solve = RunTb("levels solve " + (dir / "big.json").string());
  // 13 columns is one more than the limit of 12. The level is refused with its own status, so that
  // giving up is not mistaken for having no solution.
  EXPECT_EQ(solve.status, 2) << solve.out;
  EXPECT_NE(solve.out.find("big.json: /xNumFloor: too large: at most 12 columns, found 13"), std::string::npos)
      << solve.out;

  MakeContent({{"big.json", big}});
  const RunResult check = RunTb("levels check " + dir.string() + " --samples 0");
  // Here the same level is one failing entry in a whole folder, so the status is the ordinary 1 of
  // a failed check.
  EXPECT_EQ(check.status, 1) << check.out;
  EXPECT_NE(check.out.find("main 000 big.json: FAIL: /xNumFloor: too large"), std::string::npos) << check.out;
}

TEST_F(LevelsCli, RenderDrawsTheStartCellInItsColour) {
  const fs::path png = dir / "level.png";
  const RunResult r = RunTb("levels render " + kAssets + "/levels/main/level_040.json " + png.string());
  ASSERT_EQ(r.status, 0) << r.out;
  std::smatch m;
  // The command prints where it drew the start cell, so the test needs no knowledge of the scale
  // or margins of the picture.
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(start cell at x (\d+) y (\d+) size (\d+) x (\d+))"))) << r.out;
  const int x = std::stoi(m[1]), y = std::stoi(m[2]), w = std::stoi(m[3]), h = std::stoi(m[4]);
  int pw = 0, ph = 0, n = 0;
  // The last argument asks for four channels whatever the file holds, which is what the step of 4
  // bytes per pixel below relies on. The file's own channel count goes to n.
  unsigned char* data = stbi_load(png.string().c_str(), &pw, &ph, &n, 4);
  ASSERT_NE(data, nullptr);
  // Packs red, green and blue into one number written as 0xRRGGBB and ignores alpha. It does no
  // range check, so the coordinates have to be inside the picture.
  auto pixel = [&](int px, int py) {
    const unsigned char* p = data + (static_cast<size_t>(py) * pw + px) * 4;
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  // These two checks come before any pixel is read, because a cell printed outside the picture
  // would send the lookup past the end of the buffer.
  ASSERT_LT(x + w, pw);
  ASSERT_LT(y + h, ph);
  // The corners of the start cell, clear of its walls, the hero and the labels, are the start green.
  for (auto [px, py] : {std::pair{x + 22, y + h - 22}, std::pair{x + w - 22, y + h - 22}})
    EXPECT_EQ(pixel(px, py), 0x9BE39B) << px << "," << py;
  // Outside it the picture is not that green.
  EXPECT_NE(pixel(x + w / 2, y - 40 > 0 ? y - 40 : y + h + 40), 0x9BE39B);
  stbi_image_free(data);

  // The level file does not exist. The picture from the first call is still on disk, so the status
  // is what tells failure from success.
  EXPECT_NE(RunTb("levels render " + (dir / "missing.json").string() + " " + png.string()).status, 0);
}

TEST_F(LevelsCli, CastleLayoutFaultsFailTheCheck) {
  MakeContent({{"good.json", Level(R"([{"oppositeType": 8, "enemyId": 0, "strength": 0},
      {"oppositeType": 0, "enemyId": 0, "strength": 2}])")}});
  // MakeContent does not copy the castles, so this test adds them itself. The one listed level is
  // good, which leaves the castle as the reason for the failure.
  fs::copy(kAssets + "/castles", dir / "castles", fs::copy_options::recursive);
  const fs::path second = dir / "castles/castle_02.json";
  // The temporary stream is closed at the end of this statement, so the same file can be rewritten
  // below.
  nlohmann::json c = nlohmann::json::parse(std::ifstream(second));
  // Tower 0 now has the roof position of tower 1, which does not match its own top floor. The file
  // is still valid JSON with all its fields, so it is the layout rule that has to catch this.
  c["castleTowers"][0]["castleRoof"] = c["castleTowers"][1]["castleRoof"];  // two roofs on one tower
  std::ofstream(second) << c.dump();
  const RunResult r = RunTb("levels check " + dir.string() + " --samples 0");
  EXPECT_EQ(r.status, 1) << r.out;
  // The untouched first castle must still be reported as ok, so one bad file neither stops the
  // check nor spoils the result of another.
  EXPECT_NE(r.out.find("ok   " + (dir / "castles/castle_01.json").generic_string() + ": 2 towers"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("FAIL " + second.generic_string() +
                       ": /castleTowers/0/castleRoof/position: the roof sits on its tower's top floor"),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace tb
