// The sandbox through the game binary: a scripted tap on the skin button in a
// headless run shows up in the trace as a press and in the log as the new skin.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the game binary as a child process in a private temporary folder and judges it only by its
// exit code and the files it leaves behind, which are read back whole as text.
std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST(SandboxCli, ScriptedTapOnTheSkinButtonIsTracedAndChangesTheSkin) {
  const fs::path dir = fs::temp_directory_path() / ("tb_sandbox_cli_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The unnamed stream closes at the end of this statement, so the script is fully on disk before
  // the binary starts.
  std::ofstream(dir / "tap.json") << R"([{"at": 0.3, "tap": [-236, -828]}])";
  const std::string cmd = std::string(TB_TOWERBREAKER_EXE) + " --headless --scene Sandbox --frames 24 --script " +
                          (dir / "tap.json").string() + " --trace " + (dir / "trace.jsonl").string() +
                          " --screenshot " + (dir / "shot.png").string() + " --data-dir " + dir.string() + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  std::array<char, 4096> buf{};
  // The pipe is drained to its end before pclose; otherwise a child with much output could block
  // or be cut off.
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int status = pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;

  const std::string trace = ReadFile(dir / "trace.jsonl");
  EXPECT_NE(trace.find(R"("event":"scene","name":"Sandbox")"), std::string::npos) << trace;
  // Canvas units run from the centre, two to a pixel: (-236 + 540) / 2 = 152 and (-828 + 960) / 2
  // = 66, counted from the bottom.
  EXPECT_NE(trace.find(R"("event":"press","button":0,"x":152.0,"y":66.0,"canvasX":-236.0,"canvasY":-828.0)"),
            std::string::npos)
      << trace;
  const std::string log = ReadFile(dir / "towerbreaker.log");
  EXPECT_NE(log.find(R"(sandbox: hero skin "axe")"), std::string::npos) << log;
  EXPECT_GT(fs::file_size(dir / "shot.png"), 10000u);
  fs::remove_all(dir);
}

}  // namespace
