// Every shipped level, played headless by the game itself with --autoplay, ends in a win.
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

// Turns the shipped level lists into one parameterised test per level. AllLevels counts the
// entries of both lists through ListSize, and each resulting LevelRun becomes a command line for a
// separate game process with its own data folder. The test then reads the trace that process wrote
// and looks for a win. A last test sets a lower bound on the counts, because a list that could not
// be read would otherwise just yield fewer tests.
struct LevelRun {
  // Used as the option name as well, so "level" and 12 become --level 12.
  std::string mode;  // "level" or "challenge"
  int number;        // 1-based, as on the command line
};

size_t ListSize(const std::string& list) {
  std::ifstream f(fs::path(TB_SOURCE_DIR) / "assets" / "levels" / list / "list.json");
  std::stringstream ss;
  ss << f.rdbuf();
  // Parsing without exceptions: a missing or broken file gives a discarded value, which is neither
  // array nor object, and the size comes out as 0.
  const auto j = nlohmann::json::parse(ss.str(), nullptr, false);
  if (j.is_array()) return j.size();
  for (const char* key : {"levels", "files"})
    if (j.is_object() && j.contains(key) && j[key].is_array()) return j[key].size();
  return 0;
}

std::vector<LevelRun> AllLevels() {
  std::vector<LevelRun> out;
  for (size_t i = 1; i <= ListSize("main"); ++i) out.push_back({"level", static_cast<int>(i)});
  for (size_t i = 1; i <= ListSize("challenge"); ++i) out.push_back({"challenge", static_cast<int>(i)});
  return out;
}

class EveryLevel : public ::testing::TestWithParam<LevelRun> {};

TEST_P(EveryLevel, AutoplayWins) {
  const LevelRun& run = GetParam();
  const fs::path dir = fs::temp_directory_path() /
                       ("tb_every_" + std::to_string(::getpid()) + "_" + run.mode + std::to_string(run.number));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path trace = dir / "trace.jsonl";
  const tb::test::RunResult r = tb::test::RunGame("--headless --seed 7 --" + run.mode + " " +
                                                   std::to_string(run.number) + " --autoplay --trace " +
                                                   trace.string() + " --data-dir " + dir.string());
  const std::string& out = r.out;
  EXPECT_EQ(r.status, 0) << out;

  std::ifstream f(trace);
  std::string line, outcome;
  // Later matches overwrite earlier ones, so the last outcome in the trace counts. With none, the
  // string stays empty and the check for a win fails.
  while (std::getline(f, line))
    if (line.find("\"event\":\"outcome\"") != std::string::npos) outcome = line;
  EXPECT_NE(outcome.find("\"result\":\"win\""), std::string::npos) << "outcome: " << outcome << "\n" << out;
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryLevel, ::testing::ValuesIn(AllLevels()),
                         [](const ::testing::TestParamInfo<LevelRun>& info) {
                           // Test names must be unique and made of letters, digits or underscores.
                           // Mode and number give names such as level12 and challenge3.
                           return info.param.mode + std::to_string(info.param.number);
                         });

TEST(EveryLevelList, HasTheShippedCounts) {
  EXPECT_GE(ListSize("main"), 60u);
  EXPECT_GE(ListSize("challenge"), 20u);
}

}  // namespace
