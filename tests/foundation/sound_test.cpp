/*
 * Checks music, interface sounds, actor effects, random clip choice and vibration without a real
 * audio output. A silent device counts the voices, and everything timed advances by explicit 1/60
 * s frames. The music and effects switches live as integers in a settings store and are mirrored
 * in the player record, while vibration is read from the record alone. Observers on clip starts
 * and haptic pulses let the tests see what would be heard or felt; they are global and must be
 * removed before the objects they capture go away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Trace.h"
#include "engine/platform/Haptics.h"
#include "engine/storage/Log.h"
#include "engine/tween/Tween.h"
#include "game/foundation/Data.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/GameClips.h"
#include "game/foundation/SoundConfig.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/Vibration.h"
#include "tests/foundation/TestSupport.h"

namespace tb {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Each test gets a new scene, store, record and device.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    tween::Clear();
    SceneManager::Register("Empty", [](Scene&) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("Empty"));
    device = std::make_unique<AudioDevice>(AudioOptions{.mode = AudioMode::Silent});
  }
  void TearDown() override {
    // Tweens and scene nodes go first, the device last, so no source outlives the device it plays
    // on.
    tween::Clear();
    Engine::Reset();
    device.reset();
  }

  /// A sound manager as a scene builds it; Start runs on the first frame.
  SoundManager* MakeManager() {
    auto* sm = CreateNode("SoundManager")->AddComponent<SoundManager>();
    // The store and the record are assigned before the first frame, because Start already reads
    // the music switch.
    sm->store = &store;
    sm->dataManager = &data;
    Frames(1);
    return sm;
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Frame(kDt);
  }
  // Counts every voice playing on the device, music included, so 1 means that only the theme is
  // running.
  int Voices() const { return device->mixer().ActiveVoices(); }

  testing::MapStore store;
  // Declared after the store, since members are built in order and this one is constructed from
  // it.
  DataManager data{store};
  std::unique_ptr<AudioDevice> device;
};

// Lets debug lines through the default logger for a scope.
struct ScopedDebugLog {
  // The initializer runs before the constructor body, so the old level is saved before debug
  // replaces it.
  spdlog::level::level_enum was = spdlog::default_logger()->level();
  ScopedDebugLog() { spdlog::default_logger()->set_level(spdlog::level::debug); }
  ~ScopedDebugLog() { spdlog::default_logger()->set_level(was); }
};

TEST_F(SoundTest, FreshInstallPlaysMusicAndEffectsWithoutWritingKeys) {
  std::vector<std::string> lines;
  ScopedLogHook hook([&](spdlog::level::level_enum, std::string_view m) { lines.emplace_back(m); },
                     spdlog::level::debug);
  const ScopedDebugLog debugLog;  // the music switch's line is a debug one
  SoundManager* sm = MakeManager();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Co nhac"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "Khong co nhac"), lines.end());

  AudioSource* music = sm->currentThemeSource();
  ASSERT_EQ(music, sm->themeSoundSrc.get());
  EXPECT_TRUE(music->isPlaying());
  EXPECT_FALSE(music->mute);
  EXPECT_TRUE(music->loop);
  EXPECT_EQ(music->clip->name, "theme");
  EXPECT_TRUE(sm->isSoundEffectOn());

  sm->ClickButton();
  EXPECT_TRUE(sm->otherSoundEffectSrc->isPlaying());
  EXPECT_EQ(sm->otherSoundEffectSrc->clip, sm->btnClickSound);
  // A missing key counts as on, and starting up must not turn that default into a stored choice.
  EXPECT_FALSE(store.HasKey(GameConst::SOUND_THEME));
  EXPECT_FALSE(store.HasKey(GameConst::SOUND_EFFECT));
}

// With music off the theme still runs, only muted, so switching it on later needs no new start.
TEST_F(SoundTest, StoredMusicOffStartsTheLoopMuted) {
  store.SetInt(GameConst::SOUND_THEME, 0);
  std::vector<std::string> lines;
  ScopedLogHook hook([&](spdlog::level::level_enum, std::string_view m) { lines.emplace_back(m); },
                     spdlog::level::debug);
  const ScopedDebugLog debugLog;  // the music switch's line is a debug one
  SoundManager* sm = MakeManager();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Khong co nhac"), lines.end());
  EXPECT_TRUE(sm->currentThemeSource()->mute);
  EXPECT_TRUE(sm->currentThemeSource()->isPlaying());  // muted, not stopped
}

TEST_F(SoundTest, EffectsOffSilencesEveryInterfaceSoundAndSchedulesNoSpin) {
  store.SetInt(GameConst::SOUND_EFFECT, 0);
  SoundManager* sm = MakeManager();
  ASSERT_FALSE(sm->isSoundEffectOn());
  // Calls the five immediate sounds through member pointers. The spin is tested apart because it
  // works through a tween.
  for (auto op : {&SoundManager::ClickButton, &SoundManager::ClickPopup, &SoundManager::ClickClose,
                  &SoundManager::RewardSound, &SoundManager::CollectSound})
    (sm->*op)();
  EXPECT_FALSE(sm->otherSoundEffectSrc->isPlaying());

  // The spin waits in a tween, so an unchanged count shows that nothing was scheduled, not merely
  // that nothing has sounded yet.
  const int tweens = tween::ActiveCount();
  sm->ClickSpin();
  EXPECT_EQ(tween::ActiveCount(), tweens);
  sm->TurnOnEffectSound();  // switching on later does not bring the spin back
  Frames(30);
  EXPECT_FALSE(sm->otherSoundEffectSrc->isPlaying());
  EXPECT_EQ(Voices(), 1);  // the music alone
}

// The switch is looked at when the spin is clicked, not when the sound starts. The delay ends
// between frame 10, about 0.167 s, and frame 14, about 0.233 s.
TEST_F(SoundTest, SpinPlaysAfterTheDelayEvenIfEffectsGoOffMeanwhile) {
  SoundManager* sm = MakeManager();
  sm->ClickSpin();
  sm->TurnOffEffectSound();
  Frames(10);
  EXPECT_FALSE(sm->otherSoundEffectSrc->isPlaying());
  Frames(4);
  EXPECT_TRUE(sm->otherSoundEffectSrc->isPlaying());
  EXPECT_EQ(sm->otherSoundEffectSrc->clip, sm->spinSound);
}

// All interface sounds share one source, so a new one replaces the clip that is playing and the
// voice count stays at two.
TEST_F(SoundTest, ANewInterfaceSoundCutsTheOnePlaying) {
  SoundManager* sm = MakeManager();
  sm->RewardSound();
  Frames(1);
  sm->ClickPopup();
  EXPECT_EQ(sm->otherSoundEffectSrc->clip, sm->popupSound);
  EXPECT_TRUE(sm->otherSoundEffectSrc->isPlaying());
  EXPECT_EQ(Voices(), 2);  // the music and one interface sound
  sm->ClickClose();
  sm->CollectSound();
  EXPECT_EQ(Voices(), 2);
  EXPECT_EQ(sm->otherSoundEffectSrc->clip, sm->collectSound);
}

TEST_F(SoundTest, SwitchesWriteTheKeyAndTheRecordAndOnlyMuteTheMusic) {
  SoundManager* sm = MakeManager();
  AudioSource* music = sm->currentThemeSource();
  const int saves = store.saves;

  sm->TurnOffThemeSound();
  // The fallback of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(store.GetInt(GameConst::SOUND_THEME, -1), 0);
  EXPECT_FALSE(data.dataSaved->isSoundTheme);
  EXPECT_TRUE(music->mute);
  // Off means muted: the theme keeps its position and carries on from there when it is switched on
  // again.
  EXPECT_TRUE(music->isPlaying());

  sm->TurnOnThemeSound();
  EXPECT_EQ(store.GetInt(GameConst::SOUND_THEME, -1), 1);
  EXPECT_TRUE(data.dataSaved->isSoundTheme);
  EXPECT_FALSE(music->mute);
  EXPECT_TRUE(music->isPlaying());

  sm->TurnOffEffectSound();
  EXPECT_EQ(store.GetInt(GameConst::SOUND_EFFECT, -1), 0);
  EXPECT_FALSE(data.dataSaved->isSoundEffect);
  EXPECT_FALSE(sm->isSoundEffectOn());
  EXPECT_FALSE(music->mute);  // the effects switch leaves the music alone

  sm->TurnOnEffectSound();
  EXPECT_EQ(store.GetInt(GameConst::SOUND_EFFECT, -1), 1);
  EXPECT_TRUE(data.dataSaved->isSoundEffect);
  EXPECT_TRUE(sm->isSoundEffectOn());
  // Four switches, four saves, so a choice survives even if the game ends right after it.
  EXPECT_EQ(store.saves, saves + 4);  // each switch is committed at once
}

TEST_F(SoundTest, TheTraceHearsEveryClipStartAndEachMusicSwitch) {
  // The trace buffer and the play observer are global, so both are put back at the end of the
  // test.
  Trace::KeepInMemory(true);
  Trace::ClearKept();
  std::vector<std::string> clips;
  AudioSource::SetPlayObserver([&](const AudioSource&, const AudioClip& c) { clips.push_back(c.name); });
  SoundManager* sm = MakeManager();
  sm->ClickButton();
  sm->TurnOffThemeSound();
  sm->TurnOffThemeSound();  // already off: nothing to report
  sm->TurnOnThemeSound();
  sm->TurnOffEffectSound();
  sm->ClickPopup();  // not played, not traced
  // The observer holds a reference to the local list and must not outlive it.
  AudioSource::SetPlayObserver(nullptr);

  // The theme appears once, since switching the music on again only unmutes it and starts no clip.
  EXPECT_EQ(clips, (std::vector<std::string>{"theme", "click"}));
  std::vector<bool> music;
  for (const auto& e : Trace::Kept())
    if (e["event"] == "music") music.push_back(e["on"].get<bool>());
  EXPECT_EQ(music, (std::vector<bool>{true, false, true}));  // applied at start, then each change
  Trace::KeepInMemory(false);
  Trace::ClearKept();
}

TEST_F(SoundTest, OnlyTheValueOneMeansOn) {
  // A stored number other than 1 means off, although a missing key means on.
  for (int64_t v : {0, 2, -1}) {
    store.SetInt(GameConst::SOUND_EFFECT, v);
    store.SetInt(GameConst::SOUND_THEME, v);
    EXPECT_FALSE(IsEffectSoundOn(store)) << v;
    EXPECT_FALSE(IsThemeSoundOn(store)) << v;
  }
  store.SetInt(GameConst::SOUND_EFFECT, 1);
  EXPECT_TRUE(IsEffectSoundOn(store));
}

TEST_F(SoundTest, ActorEffectsCheckTheGameStore) {
  // PlayEffect is given no store and reads the current one, so the fixture's own store has no
  // influence here.
  SettingsStore& game = SettingsStore::Current();
  auto* src = CreateNode("hero")->AddComponent<AudioSource>();
  const ClipRef grab = GameClips().Get("grab");
  game.SetInt(GameConst::SOUND_EFFECT, 0);
  EXPECT_FALSE(PlayEffect(src, grab));
  EXPECT_FALSE(src->isPlaying());
  // Removing the key brings back the default, which is on, and leaves no switch behind in the
  // shared store.
  game.DeleteKey(GameConst::SOUND_EFFECT);
  EXPECT_TRUE(PlayEffect(src, grab));
  EXPECT_TRUE(src->isPlaying());
  // A null clip is refused even with effects on, and the caller learns it from the return value.
  EXPECT_FALSE(PlayEffect(src, nullptr));
}

TEST_F(SoundTest, ConfigListsAreFilledAndPickersStayInTheirLists) {
  auto* cfg = CreateNode("SoundConfig")->AddComponent<SoundConfig>();
  for (const ClipRef& c : {cfg->change, cfg->grabAudio, cfg->hitWeapon, cfg->hitTreasure, cfg->hitGirl, cfg->hitDiamond,
                           cfg->singleAttackAudio, cfg->hitItemAudio, cfg->hitKeyAudio})
    EXPECT_TRUE(c);

  struct Case {
    const char* name;
    const std::vector<ClipRef>& list;
    // Pairs each list with the method that draws from it, so one loop can check all four.
    ClipRef (SoundConfig::*pick)();
  };
  const Case cases[] = {{"getHitClips", cfg->getHitClips, &SoundConfig::GetRandomHit},
                        {"bossGetHitClips", cfg->bossGetHitClips, &SoundConfig::GetRandomBossHit},
                        {"girlGetHitClips", cfg->girlGetHitClips, &SoundConfig::GetHitGirlClips},
                        {"cheerClips", cfg->cheerClips, &SoundConfig::GetCheerClip}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(c.list.size(), 2u);
    std::vector<int> hits(c.list.size(), 0);
    // Enough draws to make a miss practically impossible: with five equally likely clips, the
    // chance of one never coming up is about 5 * 0.8^200, or 2e-19.
    for (int i = 0; i < 200; ++i) {
      ClipRef got = (cfg->*c.pick)();
      auto it = std::find(c.list.begin(), c.list.end(), got);
      ASSERT_NE(it, c.list.end());
      ++hits[static_cast<size_t>(it - c.list.begin())];
    }
    EXPECT_EQ(std::count(hits.begin(), hits.end(), 0), 0);  // every element can come up
  }
}

TEST_F(SoundTest, SeededRunsPickTheSameClips) {
  auto picks = [] {
    // Set again before each component is created, so both runs start from the same state. It is
    // cleared at the end so that later tests are not seeded.
    Random::SetRunSeed(42);
    auto* cfg = CreateNode("SoundConfig")->AddComponent<SoundConfig>();
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back(cfg->GetRandomHit()->name + cfg->GetCheerClip()->name);
    return names;
  };
  EXPECT_EQ(picks(), picks());
  Random::ClearRunSeed();
}

TEST_F(SoundTest, EmptyListIsLoggedAndGivesNoClip) {
  auto* cfg = CreateNode("SoundConfig")->AddComponent<SoundConfig>();
  cfg->cheerClips.clear();
  testing::LogCapture log;
  // Drawing from an empty list gives null instead of an index out of range, and the log names the
  // list.
  EXPECT_EQ(cfg->GetCheerClip(), nullptr);
  EXPECT_TRUE(log.Has("error|sound: cheerClips is empty"));
}

TEST(GameClips, OneBankPerRun) { EXPECT_EQ(&GameClips(), &GameClips()); }

// Adds a vibration manager and records the kind of each pulse in order, on top of the sound
// fixture.
class VibrationTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    Haptics::SetObserver([this](const char* kind) { pulses.emplace_back(kind); });
    vib = CreateNode("Vibration")->AddComponent<VibrationManager>();
    vib->dataManager = &data;
  }
  void TearDown() override {
    // The observer captures this fixture, so it is removed before the fixture is torn down.
    Haptics::SetObserver({});
    SoundTest::TearDown();
  }
  void AllThree() {
    vib->Vibrate();
    vib->VibrateHit();
    vib->VibrateLastHit();
  }
  std::vector<std::string> pulses;
  VibrationManager* vib = nullptr;
};

TEST_F(VibrationTest, PulsesFollowTheRecordSwitch) {
  data.dataSaved->isVibra = false;
  AllThree();
  // The free function obeys the same switch in the record as the manager's methods.
  vibration::Vibrate();
  EXPECT_TRUE(pulses.empty());

  data.dataSaved->isVibra = true;
  AllThree();
  EXPECT_EQ(pulses, (std::vector<std::string>{"MediumImpact", "LightImpact", "Warning"}));

  pulses.clear();
  vibration::Vibrate();
  vibration::VibrateHit();
  vibration::VibrateLastHit();
  EXPECT_EQ(pulses, (std::vector<std::string>{"MediumImpact", "LightImpact", "Warning"}));
}

TEST_F(VibrationTest, NoRecordMeansNoPulse) {
  // Without a record there is no switch to ask, and the methods stay silent rather than assume it
  // is on.
  vib->dataManager = nullptr;
  AllThree();
  EXPECT_TRUE(pulses.empty());
}

TEST_F(VibrationTest, ButtonFeedbackGivesThePulseAndTheSound) {
  SoundManager* sm = MakeManager();
  ButtonFeedback(&SoundManager::ClickPopup);
  EXPECT_EQ(pulses, std::vector<std::string>{"MediumImpact"});
  EXPECT_EQ(sm->otherSoundEffectSrc->clip, sm->popupSound);
  EXPECT_TRUE(sm->otherSoundEffectSrc->isPlaying());

  data.dataSaved->isVibra = false;
  sm->TurnOffEffectSound();
  // Stops the sound of the first press, which could otherwise still be playing when the second
  // press is checked.
  sm->otherSoundEffectSrc->Stop();
  ButtonFeedback();
  // The one pulse is from the first press; with both switches off the second press adds neither
  // pulse nor sound.
  EXPECT_EQ(pulses.size(), 1u);
  EXPECT_FALSE(sm->otherSoundEffectSrc->isPlaying());
}

}  // namespace
}  // namespace tb
