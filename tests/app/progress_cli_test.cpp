// The player's progress across runs of the game binary: one writer per data folder, honest exit
// statuses, levels kept when the game is killed right after winning them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/storage/DataDir.h"
#include "tests/app/RunGame.h"

namespace {

namespace fs = std::filesystem;
using tb::test::RunGame;
using tb::test::RunResult;

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class ProgressCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tb_progress_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string D() const { return " --data-dir " + dir.string(); }
  int Level() {
    const RunResult r = RunGame("prefs get DataSaved" + D(), false);
    return r.status == 0 ? nlohmann::json::parse(r.out).value("level", -1) : -1;
  }
  fs::path dir;
};

TEST_F(ProgressCli, ASecondWriterIsRefusedWhileReadersStillWork) {
  ASSERT_EQ(RunGame("--headless --frames 3" + D()).status, 0);
  {
    auto held = tb::DataDirLock::Acquire(dir.string());  // this process stands in for a running game
    ASSERT_TRUE(held->held()) << held->error();
    EXPECT_EQ(tb::DataDirLock::Acquire(dir.string())->status(), tb::DataDirLock::Status::Busy);

    const RunResult game = RunGame("--headless --frames 3" + D());
    EXPECT_EQ(game.status, 1);
    EXPECT_NE(game.out.find("is in use by another game (process " + std::to_string(::getpid()) + ")"),
              std::string::npos)
        << game.out;
    for (const char* change : {"prefs set X 1", "prefs delete DataSaved"}) {
      const RunResult r = RunGame(std::string(change) + D());
      EXPECT_EQ(r.status, 1) << change;
      EXPECT_NE(r.out.find("in use"), std::string::npos) << r.out;
    }
    EXPECT_EQ(RunGame("prefs get DataSaved" + D(), false).status, 0);
    const RunResult list = RunGame("prefs list" + D());
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("DataSaved\t{"), std::string::npos) << list.out;
  }
  // The holder is gone (a killed game's lock goes with it): the folder is free again.
  EXPECT_EQ(RunGame("prefs set X 1" + D()).status, 0);
  EXPECT_EQ(RunGame("--headless --frames 3" + D()).status, 0);
}

TEST_F(ProgressCli, StatusesSayWhenNothingCouldBeSavedOrRead) {
  const fs::path file = dir / "plain-file";
  { std::ofstream(file) << "x"; }
  struct Case {
    std::string args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"--headless --frames 3 --data-dir " + file.string(), 1, "progress was not saved"},
      {"prefs list --data-dir " + file.string(), 1, "cannot be used"},
      {"prefs get DataSaved --data-dir " + file.string(), 1, "cannot be used"},
      {"--headless --frames 3 --now ''" + D(), 2, "--now"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunGame(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }

  // A full disk: no file may grow (and the signal that would kill the game is ignored, as a full
  // disk sends none). The win is played, not saved, and the run says so; the store stays readable.
  ASSERT_EQ(RunGame("--headless --frames 3" + D()).status, 0);
  const std::string full = "sh -c \"trap '' XFSZ; ulimit -f 0; exec " + std::string(TB_TOWERBREAKER_EXE) +
                           " --headless --level 1 --autoplay" + D() + "\" 2>&1";
  FILE* p = popen(full.c_str(), "r");
  ASSERT_TRUE(p);
  std::string said;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) said.append(buf, n);
  const int st = pclose(p);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << said;
  EXPECT_NE(said.find("battle over: win"), std::string::npos) << said;
  EXPECT_NE(said.find("progress was not saved"), std::string::npos) << said;
  EXPECT_EQ(Level(), 0);
  fs::remove(dir / "settings.db");

  // A zero-byte store is said to be one, then used.
  { std::ofstream(dir / "settings.db"); }
  EXPECT_EQ(RunGame("--headless --frames 3" + D()).status, 0);
  EXPECT_NE(ReadFile(dir / "towerbreaker.log").find("is an empty file (0 bytes)"), std::string::npos);
  EXPECT_EQ(Level(), 0);

  // A record stored as a number is reported for what it is.
  ASSERT_EQ(RunGame("prefs set DataSaved 5" + D()).status, 0);
  RunGame("--headless --frames 3" + D());
  const std::string log = ReadFile(dir / "towerbreaker.log");
  EXPECT_NE(log.find("Load Data Error:not a JSON object"), std::string::npos) << log;
  EXPECT_EQ(log.find("unexpected end of input"), std::string::npos) << log;
}

// The game killed the moment it says a battle is over keeps the level it just won, and a diamond
// taken before a defeat never leaves the level unwinnable.
TEST_F(ProgressCli, AKillRightAfterTheOutcomeKeepsTheWin) {
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(out[1], 2);
      close(out[0]);
      close(out[1]);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      execl(TB_TOWERBREAKER_EXE, TB_TOWERBREAKER_EXE, "--headless", "--autoplay", "--seed", "1", "--data-dir",
            dir.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    FILE* err = fdopen(out[0], "r");
    char line[4096];
    bool won = false;
    while (fgets(line, sizeof line, err))
      if (std::string(line).find("battle over: win") != std::string::npos) {
        kill(pid, SIGKILL);
        won = true;
        break;
      }
    fclose(err);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(won);
    EXPECT_EQ(Level(), round);
  }
}

TEST_F(ProgressCli, LevelsWhoseDiamondWasTakenAreStillWon) {
  // Levels 36 and 52 once had their diamond on the only way on: a claim before a defeat wedged them.
  for (int level : {36, 52}) {
    SCOPED_TRACE(level);
    const std::string record = R"({"isNew":false,"level":)" + std::to_string(level - 1) + R"(,"diamonLevelClaimed":[)" +
                               std::to_string(level - 1) + "]}";
    ASSERT_EQ(RunGame("prefs set --text DataSaved '" + record + "'" + D()).status, 0);
    const RunResult r = RunGame("--headless --autoplay --seed 1" + D());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("battle over: win"), std::string::npos) << r.out;
    EXPECT_EQ(Level(), level);
  }
}

}  // namespace
