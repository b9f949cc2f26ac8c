/*
 * Tests the log file, the hooks that receive messages, and the parsing of level names. InitLogging
 * replaces spdlog's process-wide default logger, so the fixture saves the old one and gives each
 * test its own temporary folder. Hooks are told the level and text of a message and stay active
 * until removed or until their scope ends.
 */
#include "engine/storage/Log.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tb {
namespace {

namespace fs = std::filesystem;

// Puts the previous default logger back so other suites do not write into a deleted folder.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = spdlog::default_logger();
    // mkdtemp fills in the six X characters in place, so it needs a writable string, not a
    // literal.
    std::string tmpl = (fs::temp_directory_path() / "tb_log_XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
  }
  void TearDown() override {
    // The old logger goes back first, so that nothing logs through the test's logger while its
    // folder is being deleted.
    spdlog::set_default_logger(saved_);
    fs::remove_all(dir_);
  }
  std::shared_ptr<spdlog::logger> saved_;
  fs::path dir_;
};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST_F(LogTest, WritesFileInDataFolderAndHooksSeeWarningsAndAbove) {
  std::vector<std::pair<spdlog::level::level_enum, std::string>> seen;
  ScopedLogHook hook([&](auto level, std::string_view m) { seen.emplace_back(level, std::string(m)); });
  const fs::path dataDir = dir_ / "data";
  EXPECT_EQ(InitLogging(dataDir.string(), spdlog::level::debug), (dataDir / "towerbreaker.log").string());
  // Reaches the file but not the hook, which explains why only two messages are seen below.
  spdlog::debug("quiet line {}", 1);
  Log().warn("Loi currency");
  spdlog::error("Save Data Error: {}", "disk full");

  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(spdlog::level::warn, std::string("Loi currency")));
  EXPECT_EQ(seen[1], std::make_pair(spdlog::level::err, std::string("Save Data Error: disk full")));
  // The logger is still open at this point, so the lines must already have been flushed to be
  // found.
  const std::string file = ReadAll(dataDir / "towerbreaker.log");
  EXPECT_NE(file.find("[debug] quiet line 1"), std::string::npos) << file;
  EXPECT_NE(file.find("[error] Save Data Error: disk full"), std::string::npos) << file;
}

TEST_F(LogTest, UnwritableFolderFallsBackToStderrWithWarning) {
  // A plain file used as a parent folder makes creating "sub" fail even for root, which permission
  // bits would not.
  std::ofstream(dir_ / "plain-file") << "x";
  std::vector<std::string> seen;
  ScopedLogHook hook([&](auto, std::string_view m) { seen.emplace_back(m); });
  EXPECT_EQ(InitLogging((dir_ / "plain-file" / "sub").string()), "");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("logging to stderr only"), std::string::npos) << seen[0];
}

TEST_F(LogTest, HookThatLogsDoesNotRecurseAndRemovedHookIsSilent) {
  int calls = 0;
  int id = AddLogHook([&](auto, std::string_view) {
    ++calls;
    // This error is severe enough to call the hook again, so without a guard it would recurse
    // without end.
    spdlog::error("from inside the hook");
  });
  spdlog::warn("outer");
  EXPECT_EQ(calls, 1);
  RemoveLogHook(id);
  spdlog::warn("after removal");
  EXPECT_EQ(calls, 1);
}

TEST(LogLevel, ParsesNames) {
  EXPECT_EQ(ParseLogLevel("debug"), spdlog::level::debug);
  EXPECT_EQ(ParseLogLevel("warning"), spdlog::level::warn);
  EXPECT_EQ(ParseLogLevel("off"), spdlog::level::off);
  // An unknown name falls back to info.
  EXPECT_EQ(ParseLogLevel("loud"), spdlog::level::info);
}

}  // namespace
}  // namespace tb
