// The game binary as a player or a support person runs it.
#include <gtest/gtest.h>

#include "tests/app/RunGame.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using tb::test::RunResult;
// Runs the game binary through RunGame and judges it by its exit status, its printed text and the
// files it leaves behind. The fixture gives every test a data folder of its own, and D() is added
// to the command lines that use it, so several runs in one test share the same settings and log.
// The tests expect status 1 when saving or a lookup fails and status 2 when the command line or a
// script is refused.
RunResult RunTb(const std::string& args) { return tb::test::RunGame(args); }

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep tests that run at the same time, in one
    // process or several, out of each other's folders.
    dir = fs::temp_directory_path() / ("tb_cli_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder left by an earlier run that was cut short could
    // otherwise supply old settings or an old log.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // The leading space lets this be appended straight after the last argument.
  std::string D() const { return " --data-dir " + dir.string(); }
  fs::path dir;
};

TEST_F(Cli, HeadlessRunEndsAfterFramesAndWritesLog) {
  const RunResult r = RunTb("--headless --frames 60" + D());
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string log = ReadFile(dir / "towerbreaker.log");
  EXPECT_NE(log.find("ended after 60 frames"), std::string::npos) << log;
}

// Work that starts after the first frame (clips, rigs) is still running when such a run quits:
// the quit waits for it, ends cleanly and leaves the record on disk.
TEST_F(Cli, QuitJustAfterTheFirstFramesIsCleanAndSaves) {
  // Each count is a separate race between quitting and the work still running, so each one starts
  // without a folder.
  for (const char* frames : {"1", "2", "3"}) {
    SCOPED_TRACE(frames);
    // The folder is not created again here, so the game has to make it before it can write its log
    // and record.
    fs::remove_all(dir);
    const RunResult r = RunTb(std::string("--headless --frames ") + frames + D());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(ReadFile(dir / "towerbreaker.log").find(std::string("ended after ") + frames + " frames"),
              std::string::npos);
    // A second process reads the record, which shows that it reached the disk and not just the
    // first process's memory.
    EXPECT_NE(RunTb("prefs get DataSaved" + D()).out.find("\"coin\""), std::string::npos);
  }
}

TEST_F(Cli, PrefsSetThenGetInALaterRun) {
  ASSERT_EQ(RunTb("prefs set X 5" + D()).status, 0);
  // The single quotes are for the shell. The game receives one value with a space in it.
  ASSERT_EQ(RunTb("prefs set Name 'hello world'" + D()).status, 0);
  EXPECT_EQ(RunTb("prefs get X" + D()).out, "5\n");
  EXPECT_EQ(RunTb("prefs get Name" + D()).out, "hello world\n");
  const RunResult missing = RunTb("prefs get Nope" + D());
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("no key"), std::string::npos);
  // X was set first but Name is listed first, so the list is sorted by key, with a tab between key
  // and value.
  EXPECT_EQ(RunTb("prefs list" + D()).out, "Name\thello world\nX\t5\n");
}

TEST_F(Cli, GarbageSettingsFileIsLeftByteIdentical) {
  std::string garbage(4096, '\0');
  // A fixed pattern, so a failure can be repeated: the first bytes are 7, 138 and 18 (269 % 251).
  // The values stay within 0 to 250 and the pattern repeats every 251 bytes.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 131 + 7) % 251);
  { std::ofstream(dir / "settings.db", std::ios::binary) << garbage; }
  // The game plays on in memory, then says that nothing was saved and fails.
  const RunResult run = RunTb("--headless --frames 30" + D());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("progress was not saved"), std::string::npos) << run.out;
  EXPECT_EQ(RunTb("prefs set X 1" + D()).status, 1);
  // Compared after both a game run and a prefs set, so neither may repair, replace or truncate a
  // file it cannot read.
  EXPECT_EQ(ReadFile(dir / "settings.db"), garbage);
  EXPECT_NE(ReadFile(dir / "towerbreaker.log").find("settings.db"), std::string::npos);
}

TEST_F(Cli, BadCommandLinesExitWithStatus2) {
  // A bad option or value prints what is wrong and the usage once; an unknown scene lists the scenes.
  const struct {
    const char* args;
    // False for the unknown scene alone, whose message is not followed by the usage.
    bool usage;
  } cases[] = {{"--bogus", true},
               {"--frames 0", true},
               {"--frames abc", true},
               {"--now 2024-02-30", true},
               {"--now 'yesterday'", true},
               {"--taps 1,x", true},
               {"--challenge 1 --level 2", true},
               {"--scene NoSuchScene --headless --frames 1", false},
               {"prefs", true},
               {"prefs get", true}};
  for (const auto& c : cases) {
    const RunResult r = RunTb(std::string(c.args) + D());
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
    EXPECT_FALSE(r.out.empty()) << c.args;
    if (!c.usage) continue;
    const size_t usage = r.out.find("Usage:");
    EXPECT_NE(usage, std::string::npos) << c.args << "\n" << r.out;
    // Searching again from one past the first match finds a second usage text if there is one.
    EXPECT_EQ(r.out.find("Usage:", usage + 1), std::string::npos) << c.args << ": the usage twice\n" << r.out;
    EXPECT_EQ(r.out.find("for more information"), std::string::npos) << c.args << "\n" << r.out;
  }
}

TEST_F(Cli, TraceRecordsSceneLoadsAndWarnings) {
  const fs::path trace = dir / "trace.jsonl";
  { std::ofstream(dir / "settings.db") << "not a database at all"; }
  // The text file in place of the database gives the run something to warn about, which is where
  // the log event in the trace comes from.
  ASSERT_EQ(RunTb("--headless --frames 3 --trace " + trace.string() + D()).status, 1);  // nothing saved
  const std::string t = ReadFile(trace);
  EXPECT_NE(t.find("\"event\":\"scene\""), std::string::npos) << t;
  EXPECT_NE(t.find("\"event\":\"log\""), std::string::npos) << t;
  EXPECT_NE(t.find("\"frame\":"), std::string::npos);
}

TEST_F(Cli, ScriptedTapIsTracedAndEndsTheRun) {
  const fs::path script = dir / "script.json";
  const fs::path trace = dir / "trace.jsonl";
  { std::ofstream(script) << R"([{"at": 0.5, "tap": [0, 0]}, {"wait": 0.5}])"; }
  const RunResult r = RunTb("--headless --script " + script.string() + " --trace " + trace.string() + D());
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string t = ReadFile(trace);
  // Kept as an offset so that the canvas position below is looked for from the press onwards, not
  // in an earlier event.
  const size_t press = t.find("\"event\":\"press\"");
  ASSERT_NE(press, std::string::npos) << t;
  // The centre of the reference canvas is the centre of the screen.
  EXPECT_NE(t.find("\"canvasX\":0.0", press), std::string::npos) << t;
  const std::string log = ReadFile(dir / "towerbreaker.log");
  // The tap at 0.5 s and the wait of 0.5 s make 1 s. Matching just the leading 6 accepts 60 to 69
  // frames, so a few extra frames do not fail the test.
  EXPECT_NE(log.find("ended after 6"), std::string::npos) << log;  // about 1 s of frames, then it stops
}

TEST_F(Cli, MalformedScriptIsRefusedWithItsPointer) {
  const fs::path script = dir / "bad.json";
  { std::ofstream(script) << R"([{"at": 0.5, "tap": [0]}])"; }
  // The tap has one coordinate where two are needed. The expected pointer /0/tap leads to the
  // first step and its tap field.
  const RunResult r = RunTb("--headless --script " + script.string() + D());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("/0/tap"), std::string::npos) << r.out;
}

TEST_F(Cli, VersionPrintsAndExitsZero) {
  const RunResult r = RunTb("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("towerbreaker"), std::string::npos);
}

}  // namespace
