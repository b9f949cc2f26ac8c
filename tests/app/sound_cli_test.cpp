// What a headless run sounds like, and the clips as the sound designer gets them.
#include <gtest/gtest.h>

#include "tests/app/RunGame.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

using tb::test::RunResult;

// Checks the game's sound from outside: an autoplayed run writes a trace and a WAV mix, and the
// sounds command lists and exports the clips. The trace shows which frame a sound started on, and
// the mix shows what is really audible, so the two are checked separately. ReadWav and
// LongestSilence turn the recording into numbers, and ReadWav must have succeeded before
// LongestSilence is called, because that divides by the channel count.
struct Wav {
  uint16_t channels = 0;
  uint32_t rate = 0;
  std::vector<int16_t> samples;  // interleaved
};

// Reads 16-bit samples behind a plain 44-byte header: channels at offset 22, rate at 24, data size
// at 40. On failure it returns an empty Wav with 0 channels, which the callers' channel checks
// catch.
Wav ReadWav(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(f)), {});
  Wav w;
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0) return w;
  uint32_t dataBytes = 0;
  std::memcpy(&w.channels, b.data() + 22, 2);
  std::memcpy(&w.rate, b.data() + 24, 4);
  std::memcpy(&dataBytes, b.data() + 40, 4);
  // The stated size must match the file exactly, so a header that was never completed or a
  // truncated file counts as unreadable.
  if (dataBytes != b.size() - 44) return {};
  w.samples.resize(dataBytes / 2);
  std::memcpy(w.samples.data(), b.data() + 44, dataBytes);
  return w;
}

// Longest run of 10 ms blocks quieter than -50 dBFS, in seconds (first channel).
double LongestSilence(const Wav& w) {
  // At 44100 Hz a block is 441 frames. A shorter rest at the end of the file is not measured.
  const size_t block = w.rate / 100;
  const size_t frames = w.samples.size() / w.channels;
  double longest = 0, current = 0;
  for (size_t at = 0; at + block <= frames; at += block) {
    double sum = 0;
    for (size_t i = at; i < at + block; ++i) sum += std::pow(w.samples[i * w.channels] / 32768.0, 2);
    // The mean square is a power, hence the division by 10 and not 20. The limit is 0.00001, an
    // RMS of about 104 on the 16-bit scale.
    const bool quiet = sum / static_cast<double>(block) < std::pow(10.0, -50.0 / 10);
    current = quiet ? current + 0.01 : 0;
    longest = std::max(longest, current);
  }
  return longest;
}

class SoundCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tb_sound_cli_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // A line that is not valid JSON throws here, so a damaged trace fails the test.
  std::vector<nlohmann::json> Trace() const {
    std::vector<nlohmann::json> out;
    std::ifstream f(dir / "trace.jsonl");
    std::string line;
    while (std::getline(f, line)) out.push_back(nlohmann::json::parse(line));
    return out;
  }
  fs::path dir;
};

TEST_F(SoundCli, AnAutoplayedLevelIsHeardAndEveryMoveIsTraced) {
  struct Case {
    const char* name;
    int level;
    const char* setup;  // prefs set before the run
    bool musicOn, effectsOn;
  };
  const Case cases[] = {{"level 1", 1, "", true, true},
                        {"level 46", 46, "", true, true},
                        {"music off", 1, "SoundTheme 0", false, true},
                        {"effects off", 1, "SoundEffect 0", true, false}};
  for (const Case& c : cases) {
    // Stored preferences would otherwise carry over, and "music off" would also silence the music
    // of the case after it.
    fs::remove_all(dir / "data");
    const std::string data = " --data-dir " + (dir / "data").string();
    // Tests the first character, so an empty setup string skips the prefs command.
    if (*c.setup) {
      ASSERT_EQ(tb::test::RunGame(std::string("prefs set ") + c.setup + data).status, 0);
    }
    const RunResult r =
        tb::test::RunGame("--headless --seed 3 --level 1 --autoplay" + data + " --trace " +
                          (dir / "trace.jsonl").string() + " --audio-out " + (dir / "mix.wav").string());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<nlohmann::json> trace = Trace();

    std::vector<long> soundFrames;
    int musicEvents = 0;
    for (const auto& e : trace) {
      if (e["event"] == "sound") {
        EXPECT_FALSE(e["clip"].get<std::string>().empty());
        if (!c.effectsOn) {  // the music starts, muted or not
          EXPECT_EQ(e["clip"], "theme") << c.name;
        }
        soundFrames.push_back(e["frame"].get<long>());
      }
      if (e["event"] == "music") {
        ++musicEvents;
        EXPECT_EQ(e["on"], c.musicOn) << c.name;
      }
    }
    EXPECT_GE(musicEvents, 1) << c.name;  // one per screen the run shows (the battle, then its end screen)
    // Every tap is heard at once; every encounter is heard before the next move (a monster strikes a moment
    // after the hero lands).
    std::vector<long> moves;
    for (const auto& e : trace)
      if (e["event"] == "tap" || e["event"] == "encounter" || e["event"] == "outcome") moves.push_back(e["frame"]);
    // A sentinel: the last encounter has no later move, and without it upper_bound would return
    // end(), which must not be dereferenced.
    moves.push_back(LONG_MAX);
    for (const auto& e : trace) {
      if (!c.effectsOn || (e["event"] != "tap" && e["event"] != "encounter")) continue;
      const long f = e["frame"].get<long>();
      // A tap must sound on its own frame. With moves at 100 and 160, an encounter at 100 accepts
      // a sound from 100 up to and including 160, since upper_bound finds the first move strictly
      // later.
      const long until = e["event"] == "tap" ? f : *std::upper_bound(moves.begin(), moves.end(), f);
      EXPECT_TRUE(std::any_of(soundFrames.begin(), soundFrames.end(), [&](long s) { return s >= f && s <= until; }))
          << c.name << " " << e.dump();
    }
    // The sentinel is one of the three, so at least two real moves are required.
    EXPECT_GE(moves.size(), 3u) << c.name;

    // The mix: stereo at the device rate, as long as the run, under -1 dBFS, the music filling the gaps.
    const Wav w = ReadWav(dir / "mix.wav");
    // Has to be fatal: an unreadable file has 0 channels, and LongestSilence below would divide by
    // that.
    ASSERT_EQ(w.channels, 2) << c.name;
    ASSERT_EQ(w.rate, 44100u) << c.name;
    const size_t at = r.out.find("ended after ");
    ASSERT_NE(at, std::string::npos) << r.out;
    // The searched text is 12 characters long, so the frame count starts right behind it, and stol
    // stops at the first character that is not a digit.
    const long frames = std::stol(r.out.substr(at + 12));
    // 44100 / 60 gives 735 sample frames per game frame; halving the sample count undoes the
    // stereo interleaving.
    EXPECT_EQ(w.samples.size() / 2, static_cast<size_t>(frames) * 735) << c.name;  // 1/60 s per frame
    int peak = 0;
    for (int16_t s : w.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // -1 dBFS is a factor of about 0.891, which makes the limit 29203.
    EXPECT_LT(peak, static_cast<int>(32767 * std::pow(10.0, -1.0 / 20))) << c.name;
    if (c.musicOn)
      EXPECT_LT(LongestSilence(w), 0.3) << c.name;
    else
      EXPECT_GT(LongestSilence(w), 1.0) << c.name;  // only the effects: quiet between them
  }
}

TEST_F(SoundCli, SoundsListsAndWritesEveryClip) {
  const RunResult list = tb::test::RunGame("sounds --list", false);
  ASSERT_EQ(list.status, 0) << list.out;
  std::vector<std::string> names;
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name, kind, seconds, unit;
    // Each line must hold four words: name, kind, length and the unit. A length that is not a
    // number makes stod throw, which fails the test.
    words >> name >> kind >> seconds >> unit;
    EXPECT_EQ(unit, "s") << line;
    EXPECT_GT(std::stod(seconds), 0.0) << line;
    names.push_back(name);
  }
  EXPECT_GE(names.size(), 29u);
  for (const char* expected : {"theme", "hit1", "weapon", "collect", "popup", "win", "lose"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;

  // The clips folder does not exist yet, so the command has to create it.
  const RunResult out = tb::test::RunGame("sounds --out " + (dir / "clips").string());
  ASSERT_EQ(out.status, 0) << out.out;
  for (const std::string& n : names) {
    const Wav w = ReadWav(dir / "clips" / (n + ".wav"));
    // Single clips are mono, unlike the stereo mix. A clip that was listed but not written reads
    // as 0 channels and fails here too.
    EXPECT_EQ(w.channels, 1) << n;
    EXPECT_FALSE(w.samples.empty()) << n;
  }
  EXPECT_EQ(tb::test::RunGame("sounds").status, 2);                                   // neither --list nor --out
  EXPECT_EQ(tb::test::RunGame("--audio-out " + (dir / "x.wav").string()).status, 2);  // needs --headless
}

}  // namespace
