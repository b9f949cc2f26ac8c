// The screen shell end to end: the run's opening, a scripted way into a
// level, broken layouts stopping start-up, and the ui tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/app/RunGame.h"

namespace {

namespace fs = std::filesystem;
using tb::test::RunGame;
using tb::test::RunResult;

// Drives the screens through whole runs and checks what they did from the trace, the exit status
// and the output. Run builds the shared command line, Write puts a tap script in the test's
// folder, and Story reduces the traced events to a short list that can be compared in one step.
// The layout tests break a copy of the assets and expect both the game and the ui check command to
// refuse it.
class UiCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tb_ui_cli_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Whatever is passed in goes last, behind a fixed seed that keeps runs repeatable. Data and
  // trace lie in the test's own folder.
  std::string Run(const std::string& more) const {
    return "--headless --seed 3 --data-dir " + (dir / "data").string() + " --trace " + (dir / "t.jsonl").string() +
           " " + more;
  }
  std::vector<nlohmann::json> Events() const {
    std::vector<nlohmann::json> out;
    std::ifstream f(dir / "t.jsonl");
    std::string line;
    while (std::getline(f, line)) {
      // Parsing without exceptions marks a bad line as discarded, so a line cut short is skipped
      // and the events around it still count.
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (!j.is_discarded()) out.push_back(j);
    }
    return out;
  }
  // "scene:Home", "outcome:win", "popup:Settings:show" in trace order.
  std::vector<std::string> Story() const {
    // Events of other kinds are left out, so new trace events do not disturb the comparisons, but
    // an extra scene or popup does.
    std::vector<std::string> out;
    for (const auto& e : Events()) {
      if (e["event"] == "scene") out.push_back("scene:" + e["name"].get<std::string>());
      if (e["event"] == "outcome") out.push_back("outcome:" + e["result"].get<std::string>());
      if (e["event"] == "popup")
        out.push_back("popup:" + e["name"].get<std::string>() + ":" + e["action"].get<std::string>());
    }
    return out;
  }
  // The temporary stream is closed before the path is returned, so the game finds the complete
  // text.
  fs::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name) << text;
    return dir / name;
  }
  fs::path dir;
};

TEST_F(UiCli, TheRunOpensOnLoadingAndReachesHomeWhenTheBarIsFull) {
  const RunResult r = RunGame(Run("--frames 600"));
  ASSERT_EQ(r.status, 0) << r.out;
  // The exact comparison also rules out a popup during start-up, and it guarantees that the loop
  // below finds a Home event to time.
  EXPECT_EQ(Story(), (std::vector<std::string>{"scene:Loading", "scene:Home"}));
  for (const auto& e : Events())
    if (e["event"] == "scene" && e["name"] == "Home") {
      // The bar's 2.4 s and the 0.3 s fade.
      EXPECT_NEAR(e["t"].get<double>(), 2.7, 0.1);
    }
}

TEST_F(UiCli, FromHomeTheStartButtonPlaysTheFirstLevelAndTheRunMovesOn) {
  // The script opens and closes the settings, starts the level and then waits while autoplay
  // fights it. On the end screen it collects, closes the rating panel and waits for the next
  // level's screen.
  const fs::path script = Write("s.json", R"([{"wait_scene": "Home"}, {"tap": "ButtonSettings"},
    {"tap": "PopupSettings/Panel/ButtonClose"}, {"tap": "ButtonStart"}, {"wait_scene": "EndLevel"},
    {"tap": "ButtonCollectMultiNoAds"}, {"tap": "RateGame/Panel/ButtonClose"}, {"wait_scene": "GameUI"},
    {"wait": 0.5}])");
  const RunResult r = RunGame(Run("--autoplay --script " + script.string()));
  ASSERT_EQ(r.status, 0) << r.out;
  // Closing the rating panel leaves no entry here although the script taps it, while the settings
  // popup leaves both a show and a close.
  EXPECT_EQ(Story(),
            (std::vector<std::string>{"scene:Loading", "scene:Home", "popup:Settings:show", "popup:Settings:close",
                                      "scene:GameUI", "outcome:win", "scene:EndLevel", "scene:GameUI"}));
  for (const auto& e : Events())
    if (e["event"] == "outcome") {
      EXPECT_EQ(e["level"], 1);
    }
}

TEST_F(UiCli, AScriptedTapWithoutItsNodeEndsTheRunWithStatusOne) {
  const fs::path script = Write("s.json", R"([{"wait_scene": "Home"}, {"tap": "ButtonNowhere"}])");
  const RunResult r = RunGame(Run("--script " + script.string()));
  EXPECT_EQ(r.status, 1) << r.out;
  // Steps are numbered from 0, so /1 is the second step, the tap. Status 1 marks a failed script,
  // whereas refused content gives 2.
  EXPECT_NE(r.out.find("/1: no visible, interactable node \"ButtonNowhere\" within 30 s"), std::string::npos) << r.out;
}

TEST_F(UiCli, ABrokenLayoutStopsStartUpWithItsFileAndPointer) {
  struct Case {
    std::string from, to, message;
  };
  // The first case puts a bad value into a node. The second leaves every value well formed but
  // renames a node that the screen looks up by name, so it tests the binding. The first message
  // gives just the end of the pointer, so the node may move within the layout.
  const Case cases[] = {
      {R"("style": "primary")", R"("style": "shiny")", "/style: unknown box style \"shiny\""},
      {R"("name": "ButtonStart")", R"("name": "ButtonBegin")",
       "home.json: /: node \"ButtonStart\" is missing (the screen binds it)"},
  };
  const fs::path assets = dir / "assets";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    // Copied anew for each case, so the damage of one does not reach the next.
    fs::remove_all(assets);
    fs::copy(std::string(TB_SOURCE_DIR) + "/assets", assets, fs::copy_options::recursive);
    std::ifstream in(assets / "ui" / "home.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find(c.from);
    // If home.json is reformatted and the text no longer occurs, the test stops here instead of
    // running on an undamaged layout.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    std::ofstream(assets / "ui" / "home.json") << text;
    const RunResult r = RunGame(Run("--frames 5 --assets " + assets.string()));
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    // The tool must refuse the same layout without starting the game.
    const RunResult check = RunGame("ui check --assets " + assets.string());
    EXPECT_EQ(check.status, 2) << check.out;
  }
}

TEST_F(UiCli, TreeListsNodePathsAndRenderWritesAPicture) {
  RunResult r = RunGame("ui tree Home", false);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("FormHome/ButtonStart  (button)\n"), std::string::npos) << r.out;
  // The settings button sits on its own or in the bottom row, depending on the home layout.
  EXPECT_TRUE(r.out.find("FormHome/Bottom/ButtonSettings/Icon  (image)\n") != std::string::npos ||
              r.out.find("FormHome/ButtonSettings/Icon  (image)\n") != std::string::npos)
      << r.out;
  r = RunGame("ui tree Settings", false);
  EXPECT_NE(r.out.find("PopupSettings/Panel/ButtonClose  (button)\n"), std::string::npos) << r.out;
  r = RunGame("ui tree Nothing");
  // An unknown name gives status 1, unlike the 2 for a broken layout.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("no screen or popup named \"Nothing\""), std::string::npos) << r.out;

  const fs::path png = dir / "shop.png";
  r = RunGame("ui render Shop --out " + png.string() + " --width 540 --height 1170");
  ASSERT_EQ(r.status, 0) << r.out;
  std::ifstream f(png, std::ios::binary);
  // Zeroed first, so a missing or short file cannot match. In a PNG signature the letters follow
  // one leading byte, hence the offset of 1.
  char sig[8] = {};
  f.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

}  // namespace
