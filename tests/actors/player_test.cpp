/*
 * Exercises a ChallengePlayer inside a running engine that uses the game's own assets, a silent
 * audio device, in-memory settings and a trace kept in memory. The fixture builds the catalogue
 * components first and the hero after them; a test then calls the hero's SetUp, triggers an action
 * and advances time with Step. Results are read back from the rig's animation and skin, the audio
 * clip, the strength number, the traced strength events and the recorded haptic pulses. Durations
 * are counted in frames of fixed length, so a change to an animation's or effect's length shows up
 * as a failed frame count.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/Renderer2D.h"

#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Trace.h"
#include "engine/physics/Physics2D.h"
#include "engine/platform/Haptics.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "engine/storage/SettingsStore.h"
#include "game/actors/AttackAnimations.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/BattleLayers.h"
#include "game/battle/BattleTemplates.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/ChallengeWall.h"
#include "game/battle/OrthoCamera.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/SoundConfig.h"
#include "game/foundation/Vibration.h"

namespace tb {
namespace {

// Frame counts below follow from this step: 30 frames are half a second, so Step(31) is just past
// it.
constexpr float kDt = 1.0f / 60;
const std::string kAssets = std::string(TB_SOURCE_DIR) + "/assets";
const Color kWhite = Color::Hex(0xFFFFFF), kRed = Color::Hex(0xFF595E), kLime = Color::Hex(0x8AC926),
            kOcean = Color::Hex(0x1982C4);

// Members are public because the captureless lambdas in the overlap test call Step through a
// PlayerTest reference, which protected access from a derived test class would not allow.
class PlayerTest : public ::testing::Test {
 public:
  // A failed ASSERT here ends SetUp and makes gtest skip the test body, so the tests can use hero,
  // skins and config without null checks.
  void SetUp() override {
    Engine::Reset();
    // The scene's builder does nothing, so a test finds only the nodes that it and the fixture
    // create.
    SceneManager::Register("Battle", [](Scene&) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("Battle"));
    // Settings live in memory, so the SoundEffect changes made below do not reach a stored
    // settings file.
    SettingsStore::SetCurrent(SettingsStore::InMemory());
    Trace::KeepInMemory(true);
    Trace::ClearKept();
    // The observer captures this fixture, which is why TearDown has to replace it before the
    // object goes away.
    Haptics::SetObserver([this](const char* kind) { pulses.push_back(kind); });

    Node* catalogue = CreateNode("Catalogue");
    auto* anims = catalogue->AddComponent<AnimConfig>();
    catalogue->AddComponent<AttackAnimManager>();
    catalogue->AddComponent<PlayerAnimControl>();
    skins = catalogue->AddComponent<SkinConfig>();
    std::vector<std::string> errors;
    // errors.front() is evaluated only when the load returned false, since gtest skips the
    // streamed message on success.
    ASSERT_TRUE(LoadAnimConfig(*anims, kAssets, errors)) << errors.front();
    // The colours are listed by skin number: 1 is red, 2 is lime, 3 is ocean. Skin 2 therefore has
    // a rig to wear even though the saved data has no record for it.
    ASSERT_TRUE(LoadBodySkins(*skins, kAssets, {kWhite, kRed, kLime, kOcean}, errors)) << errors.front();
    config = anims;

    // Body record 2 is missing on purpose: its number keeps the colour it had.
    data.bodyData.skinDatas = {{0, "", 0, PaymentMethod::Coin, kWhite, "Stick"},
                               {1, "", 0, PaymentMethod::Coin, kRed, "Ember"},
                               {3, "", 0, PaymentMethod::Coin, kOcean, "Ocean"}};
    data.dataSaved->currentBodyId = 1;
    data.dataSaved->currentWeaponId = 1;  // a sword: it has an idle of its own

    catalogue->AddComponent<SoundConfig>();  // the game's own clips
    // Pulses depend on the isVibra flag in this same data object, so a test can switch them off
    // through data.dataSaved.
    catalogue->AddComponent<VibrationManager>()->dataManager = &data;

    hero = CreateNode("Player")->AddComponent<ChallengePlayer>();
    hero->dataManager = &data;
    // A fixed seed makes the hero's random picks repeat from run to run.
    hero->random.Seed(3);
  }
  // Runs before the fixture's members are destroyed, so data, which the hero and the
  // VibrationManager point to, still exists while the engine is reset.
  void TearDown() override {
    Haptics::SetObserver({});
    Trace::KeepInMemory(false);
    Engine::Reset();
    SettingsStore::SetCurrent(nullptr);
  }

  // Runs whole engine frames, so animations, physics, effects and counting all advance together,
  // as they do in play.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) Engine::Frame(kDt);
  }
  // Looks the skeleton up on each call instead of caching it, because ChangeSkin replaces the rig.
  // A reference kept across that call would not follow the new one.
  Skeleton& Rig() { return *hero->playerSkeleton->skeleton(); }
  std::string Anim() { return Rig().currentAnimation(); }
  // Gives an empty string when no clip is set, which lets a test tell silence from a named clip
  // without a null check.
  std::string Clip() { return hero->challengePlayerAudio->clip ? hero->challengePlayerAudio->clip->name : ""; }
  // The value of each strength event kept since the last ClearKept, oldest first.
  std::vector<int> StrengthTrace() {
    std::vector<int> out;
    for (const auto& e : Trace::Kept())
      if (e["event"] == "strength") out.push_back(e["value"].get<int>());
    return out;
  }

  AudioDevice device{AudioOptions{AudioMode::Silent}};
  DataManager data;
  // Raw pointers into components that belong to scene nodes; SetUp fills them in anew for each
  // test.
  const AnimConfig* config = nullptr;
  SkinConfig* skins = nullptr;
  ChallengePlayer* hero = nullptr;
  // Kinds of haptic pulse in the order they fired. Tests clear it right before the action they
  // want to measure.
  std::vector<std::string> pulses;
};

// ------------------------------------------------------------------ strength

TEST_F(PlayerTest, CountUpRaisesStrengthAtOnceAndShowsTheNumberFrameByFrame) {
  struct Case {
    int start, gain;
    std::vector<int> shown;  // after each frame, from the first
  };
  // For 10 + 50 the target is 60. Frame 1 has t = 1/30, giving 10 + 50/30 = 11.67, shown as 11;
  // frame 2 has t = 2/30, giving 11 + 49 * 2/30 = 14.27, shown as 14. Each frame starts from the
  // truncated number, so rounding carries over.
  const Case cases[] = {
      {10, 1, {11}},               // a step below 2 lands on the target
      {10, 50, {11, 14, 18, 23}},  // trunc(shown + (target - shown) * t), t += 2 * dt
      {100, 2, {100, 100, 100}},   // 102 - 100 = 2 is not below 2: waits for t = 0.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.gain));
    hero->SetUp(c.start, c.start);
    // Lets SetUp's own effects run out, and the clear after it leaves only the gain's events to
    // compare.
    Step(40);
    Trace::ClearKept();
    hero->IncreaseStrength(c.gain);
    EXPECT_EQ(hero->strength, c.start + c.gain);
    EXPECT_EQ(StrengthTrace(), std::vector<int>{c.start + c.gain});
    // The text still shows the old number here, because no frame has run since the gain.
    EXPECT_EQ(hero->strengthText, std::to_string(c.start));
    for (size_t i = 0; i < c.shown.size(); ++i) {
      Step();
      EXPECT_EQ(hero->strengthText, std::to_string(c.shown[i])) << "frame " << i + 1;
    }
    // t grows by 1/30 a frame and so reaches 1 after 30 frames, where the formula gives the target
    // itself whatever the size of the gain.
    Step(30);  // within about half a second
    EXPECT_EQ(hero->strengthText, std::to_string(c.start + c.gain));
    EXPECT_FALSE(hero->isCounting());
  }
  Trace::ClearKept();
  // A gain of zero starts no count and leaves no trace entry.
  hero->IncreaseStrength(0);
  EXPECT_FALSE(hero->isCounting());
  EXPECT_TRUE(StrengthTrace().empty());
}

// The opposite of a gain: the real strength falls frame by frame together with the text, so code
// that reads strength during a loss sees the values in between.
TEST_F(PlayerTest, CountDownWalksTheRealStrengthAndTracesEveryStep) {
  hero->SetUp(10, 10);
  Trace::ClearKept();
  hero->DecreaseStrength(6);
  EXPECT_EQ(hero->strength, 10);  // nothing before the first step
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    Step();
    seen.push_back(hero->strength);
    EXPECT_EQ(hero->strengthText, std::to_string(hero->strength));
  }
  // Six points go in five frames: four steps of 1 and a last one of 2, landing exactly on 10 - 6 =
  // 4.
  EXPECT_EQ(seen, (std::vector<int>{9, 8, 7, 6, 4}));
  EXPECT_EQ(StrengthTrace(), seen);
  EXPECT_FALSE(hero->isCounting());

  // A loss of 1 needs a single frame, from 4 to 3.
  hero->DecreaseStrength(1);
  Step();
  EXPECT_EQ(hero->strength, 3);
  hero->DecreaseStrength(0);
  EXPECT_FALSE(hero->isCounting());
}

// A new change must not drop what is left of the one still running. The second call comes a few
// frames after the first, while the number is still moving, and the result has to be the plain
// sum.
TEST_F(PlayerTest, OverlappingChangesEndOnTheSumOfThemAndShowIt) {
  struct Case {
    const char* name;
    void (*run)(ChallengePlayer&, PlayerTest&);
    int expected;
  };
  const Case cases[] = {
      {"two losses",
       [](ChallengePlayer& h, PlayerTest& t) {
         // 20 - 5 - 5 = 10. Losing the unfinished part of the first loss would end above 10.
         h.DecreaseStrength(5);
         t.Step(2);
         h.DecreaseStrength(5);
       },
       10},
      {"a gain during a loss",
       [](ChallengePlayer& h, PlayerTest& t) {
         // 20 - 5 + 3 = 18: the rest of the loss is still taken although the gain arrives in the
         // middle of it.
         h.DecreaseStrength(5);
         t.Step(2);
         h.IncreaseStrength(3);
       },
       18},
      {"a small gain during a long count-up",
       [](ChallengePlayer& h, PlayerTest& t) {
         // 20 + 1000 + 1 = 1021. The gain of 1 lands while the text is far from its target and
         // must not end the count early.
         h.IncreaseStrength(1000);
         t.Step(5);
         h.IncreaseStrength(1);
       },
       1021},
      {"a loss during a count-up",
       [](ChallengePlayer& h, PlayerTest& t) {
         // The gain makes the strength 120 at once; the loss then has to bring both the strength
         // and the lagging text to 100.
         h.IncreaseStrength(100);
         t.Step(3);
         h.DecreaseStrength(20);
       },
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hero->SetUp(20, 20);
    c.run(*hero, *this);
    // One second is enough for each of these counts to finish.
    Step(60);
    EXPECT_EQ(hero->strength, c.expected);
    EXPECT_EQ(hero->strengthText, std::to_string(c.expected));
    // The trace is not cleared between cases and a loss adds an entry per step, so only the last
    // entry is compared.
    EXPECT_EQ(StrengthTrace().back(), c.expected);
  }
}

// ------------------------------------------------------------------ set-up, skins, weapons

TEST_F(PlayerTest, SetUpWearsTheSavedBodyAndWeaponAndShowsTheGivenNumber) {
  hero->SetUp(5, 19);  // a giant-boss level: one below the boss until the intro ends
  EXPECT_EQ(hero->strength, 5);
  EXPECT_EQ(hero->strengthText, "19");
  EXPECT_EQ(Rig().sharedData(), skins->skinAsset[1]);
  EXPECT_EQ(hero->strengthColor(), kRed);
  EXPECT_EQ(hero->currentWeapon.weaponType, WeaponType::SWORD);
  EXPECT_EQ(Rig().skinName(), "sword");
  EXPECT_EQ(Anim(), "idle_sword");
  EXPECT_EQ(Clip(), "weapon");
  EXPECT_TRUE(hero->strengthText->keepUpright);
  // Replaces the shown 19 with the real 5. Until this call the two numbers stay apart.
  hero->SetUpRealStrength();
  EXPECT_EQ(hero->strengthText, "5");
}

// Idle() plays the plain idle even with a sword in hand, whereas the hero coming back from a dance
// or a hit picks the idle that belongs to the weapon.
TEST_F(PlayerTest, IdleIsBareWhileEveryReturnToIdleHoldsTheWeapon) {
  hero->SetUp(5, 5);
  Step(40);
  hero->Idle();
  EXPECT_EQ(Anim(), "idle");

  struct Case {
    const char* name;
    std::function<void(ChallengePlayer&)> op;
    std::string during;
    // Frames after which the weapon idle must be back. The loop also looks 2 frames earlier: for
    // 31 the move still plays at frame 29, and for 13 at frame 11, so a move that is cut short
    // fails too.
    int framesBack;
  };
  // Plain callables: gcc 12's sanitizer misreads pointer-to-member calls in this loop.
  const Case cases[] = {{"dance", [](ChallengePlayer& h) { h.Dance(); }, "dance", 31},
                        {"power up", [](ChallengePlayer& h) { h.PowerUp(); }, "dance", 31},
                        {"hit", [](ChallengePlayer& h) { h.GetHit(); }, "hit", 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.op(*hero);
    EXPECT_EQ(Anim(), c.during);
    Step(c.framesBack - 2);
    EXPECT_EQ(Anim(), c.during);
    Step(2);
    EXPECT_EQ(Anim(), "idle_sword");
  }
}

TEST_F(PlayerTest, EquipAndComboSkins) {
  hero->SetUp(5, 5);
  Step(40);
  // Equipping dresses the rig, plays the weapon clip and starts the short dance; the scythe's own
  // idle follows only when the dance ends.
  hero->EquipWeapon(3);
  EXPECT_EQ(hero->currentWeapon.weaponID, 3);
  EXPECT_EQ(Rig().skinName(), config->allWeaponSkinsStr[3]);
  EXPECT_EQ(Anim(), "dance");
  EXPECT_EQ(Clip(), "weapon");
  Step(31);
  EXPECT_EQ(Anim(), "idle_scythe");

  hero->JumpUp();
  // Swaps to skin 0 for the combo without touching the running animation. The equipped weapon is
  // remembered, so the call after the combo can put skin 3 back and return to its idle.
  hero->EquipWeaponBeforeCombo();
  EXPECT_EQ(Rig().skinName(), config->allWeaponSkinsStr[0]);
  EXPECT_EQ(Anim(), "jump_up");  // no animation change
  hero->EquipWeaponAfterCombo();
  EXPECT_EQ(Rig().skinName(), config->allWeaponSkinsStr[3]);
  EXPECT_EQ(Anim(), "idle_scythe");
}

TEST_F(PlayerTest, ChangeSkinPutsOnANewRigWithAFreshRagdollAndRecoloursThePickups) {
  Node* grid = CreateNode("Grid");
  auto* builder = grid->AddComponent<ChallengeLevelManager>();
  builder->dataManager = &data;  // the pickups find the skin catalogue through the builder
  auto* pickup = CreateNode("Weapon")->AddComponent<WeaponChallenge>();
  auto* adPickup = CreateNode("WeaponAd")->AddComponent<WeaponAdChallenge>();
  pickup->rend = pickup->node()->AddComponent<SpriteRenderer>();
  adPickup->rend = adPickup->node()->AddComponent<SpriteRenderer>();
  // No level is built here, so the pickups are entered in the builder's lists by hand.
  builder->allWeaponChallenges.push_back(pickup);
  builder->allWeaponAdChallenges.push_back(adPickup);
  hero->SetUp(5, 5);
  // Read again after ChangeSkin, so the test relies on the old ragdoll being disabled and not
  // destroyed within that call.
  SkeletonRagdoll2D* old = hero->ragdoll.get();

  hero->ChangeSkin(3);
  EXPECT_EQ(Rig().sharedData(), skins->skinAsset[3]);
  EXPECT_EQ(Rig().skinName(), "sword");  // the weapon is put back on the new rig
  EXPECT_EQ(hero->strengthColor(), kOcean);
  EXPECT_EQ(pickup->rend->color, kOcean);
  EXPECT_EQ(adPickup->rend->color, kOcean);
  ASSERT_NE(hero->ragdoll.get(), old);
  EXPECT_FALSE(old->enabled());
  EXPECT_TRUE(hero->ragdoll->enabled());
  EXPECT_TRUE(hero->ragdoll->Enable());  // bound to the new rig

  hero->ChangeSkin(2);  // no catalogue record: the colour stays
  EXPECT_EQ(Rig().sharedData(), skins->skinAsset[2]);
  EXPECT_EQ(hero->strengthColor(), kOcean);
}

// ------------------------------------------------------------------ facing, sounds, pulses

TEST_F(PlayerTest, FacingTurnsTheHeroButNeverTheNumber) {
  hero->SetUp(5, 5);
  // Maps the number's local origin and a point one unit to its right into the drawn space. If the
  // second does not end up further right, the text is mirrored.
  auto numberReadsLeftToRight = [&] {
    const Mat4 m = hero->strengthText->DrawTransform();
    return m.MultiplyPoint({1, 0, 0}).x > m.MultiplyPoint({0, 0, 0}).x;
  };
  hero->RotateLeft();
  EXPECT_EQ(Clip(), "grab");
  EXPECT_FLOAT_EQ(hero->node()->localEulerAngles().y, 180);
  // The number is turned by 180 degrees inside a hero turned by 180, together 360, which is why it
  // still reads the right way round.
  EXPECT_FLOAT_EQ(hero->strengthText->node()->localEulerAngles().y, 180);
  EXPECT_TRUE(numberReadsLeftToRight());
  Step();
  // The rig is mirrored: the hand is left of the body.
  const Vec2 hand = Rig().bone(Rig().FindBone("hand")).world.Translation();
  EXPECT_LT(hand.x, hero->node()->position().x);

  hero->RotateRight();
  EXPECT_FLOAT_EQ(hero->node()->localEulerAngles().y, 0);
  EXPECT_FLOAT_EQ(hero->strengthText->node()->localEulerAngles().y, 0);
  EXPECT_TRUE(numberReadsLeftToRight());
}

TEST_F(PlayerTest, SoundsFollowTheSoundEffectSettingAndPulsesTheVibrationSwitch) {
  hero->SetUp(5, 5);
  // SetUp has left its weapon clip on the source. Clearing it makes the empty Clip() below proof
  // that Win and JumpDown set nothing.
  hero->challengePlayerAudio->Stop();
  hero->challengePlayerAudio->clip = nullptr;
  SettingsStore::Current().SetInt("SoundEffect", 0);
  data.dataSaved->isVibra = false;
  pulses.clear();
  hero->Win();
  hero->JumpDown();
  EXPECT_EQ(Clip(), "");
  EXPECT_TRUE(pulses.empty());
  // Switching sound and vibration off leaves the animations alone.
  EXPECT_EQ(Anim(), "jump_down");

  SettingsStore::Current().SetInt("SoundEffect", 1);
  data.dataSaved->isVibra = true;
  hero->Win();
  EXPECT_EQ(Anim(), "dance_win");
  // rfind with start position 0 can match only at the beginning, so this accepts any clip whose
  // name begins with "cheer".
  EXPECT_EQ(Clip().rfind("cheer", 0), 0u);
  EXPECT_TRUE(hero->challengePlayerAudio->isPlaying());
  hero->ScaleUp();
  EXPECT_EQ(Clip(), "change");
  EXPECT_EQ(Anim(), "change");
  hero->GetHitByFloor();
  EXPECT_EQ(Clip().rfind("hit", 0), 0u);
  // Three pulses for Win, ScaleUp and GetHitByFloor; the calls made with vibration off added none.
  EXPECT_EQ(pulses, (std::vector<std::string>{"MediumImpact", "MediumImpact", "MediumImpact"}));
}

// ------------------------------------------------------------------ hits, death, flame

TEST_F(PlayerTest, GetHitFlinchesWithABlackBurstAndDieThrowsARagdollUpAndBack) {
  hero->SetUp(5, 5);
  Step();
  pulses.clear();
  hero->GetHit();
  EXPECT_EQ(pulses, std::vector<std::string>{"LightImpact"});
  EXPECT_EQ(Clip().rfind("hit", 0), 0u);
  Node* fx = hero->node()->Find("HitVfx");
  ASSERT_TRUE(fx);
  EXPECT_FLOAT_EQ(fx->localPosition().y, 2);
  for (ParticleSystem* ps : fx->GetComponentsInChildren<ParticleSystem>()) {
    EXPECT_EQ(ps->settings.startColor, Color::Black());
    EXPECT_TRUE(ps->isPlaying());
  }
  EXPECT_FALSE(hero->isDead());
  // 130 frames are a little over 2 seconds, by which time the burst has to be gone from the hero.
  Step(130);
  EXPECT_FALSE(hero->node()->Find("HitVfx"));  // cleaned up

  // Taken with the same estimate as the later position, so the difference measures the throw and
  // not two ways of locating the body.
  const Vec2 before = hero->ragdoll->EstimatedSkeletonPosition();
  pulses.clear();
  hero->Die();
  EXPECT_TRUE(hero->isDead());
  EXPECT_EQ(pulses, std::vector<std::string>{"Warning"});
  EXPECT_TRUE(hero->ragdoll->isActive());
  // Death uses a burst of the same name, but lower, at 1.5 instead of 2, and with its first two
  // children scaled to 2.
  Node* deathFx = hero->node()->Find("HitVfx");
  ASSERT_TRUE(deathFx);
  EXPECT_FLOAT_EQ(deathFx->localPosition().y, 1.5f);
  EXPECT_FLOAT_EQ(deathFx->child(0)->localScale().x, 2);
  EXPECT_FLOAT_EQ(deathFx->child(1)->localScale().x, 2);
  Step(10);
  const Vec2 after = hero->ragdoll->EstimatedSkeletonPosition();
  EXPECT_LT(after.x, before.x);  // thrown back (-a) and up (b)
  EXPECT_GT(after.y, before.y + 0.3f);
  EXPECT_TRUE(hero->ragdoll->isActive());  // stays a ragdoll
}

TEST_F(PlayerTest, ActiveFlameShowsAFlameInFrontForHalfASecond) {
  hero->SetUp(5, 5);
  // Turning first shows that the flame follows the facing: its local x stays +20, and the hero's
  // 180 degree turn carries it to the left in the world.
  hero->RotateLeft();
  hero->ActiveFlame();
  // 8 frames are 0.133 s, short of the 0.15 s delay; the 2 more below make 0.167 s, just past it.
  Step(8);  // flameDelay 0.15 s
  EXPECT_FALSE(hero->node()->Find("Flame"));
  Step(2);
  Node* flame = hero->node()->Find("Flame");
  ASSERT_TRUE(flame);
  EXPECT_TRUE(flame->activeInHierarchy());
  EXPECT_EQ(flame->localPosition(), (Vec3{20, 3.5f, 0}));
  EXPECT_EQ(flame->localScale(), (Vec3{10, 1, 12}));
  EXPECT_LT(flame->position().x, hero->node()->position().x);  // facing left: in front is to the left
  Step(31);
  EXPECT_FALSE(hero->node()->Find("Flame"));
}

// ------------------------------------------------------------------ the intro fall

TEST_F(PlayerTest, FallToStartFliesAsARagdollAndRestoreEndsOnTheStartWithTheRealNumber) {
  Node* ground = CreateNode("Ground");
  ground->layer = BattleLayers::Ground;
  ground->SetPosition({0, -0.5f, 0});
  auto* box = ground->AddComponent<BoxCollider2D>();
  // Centred on y = -0.5 with height 1, the box has its top at y = 0, just below the start
  // position's 0.025.
  box->size = {60, 1};
  box->Rebuild();
  OrthoCamera* cam = OrthoCamera::CreateMain();
  cam->node()->SetPosition({0, 6, -10});

  auto* builder = CreateNode("Builder")->AddComponent<ChallengeLevelManager>();
  builder->startPlayerPosition = {0.5f, 0.025f, 0};
  builder->currentChallengeLevel.fallPower = 1;
  auto* cell = CreateNode("Start")->AddComponent<ChallengeFloor>();
  auto* wall = CreateNode("DownWall")->AddComponent<ChallengeWall>();
  wall->node()->SetPosition({0.7f, 0, 0});  // the cell's middle, right of where the hero stands
  wall->fallFloor = BattleTemplates::MakeFallFloor(wall->node(), 1.425f);
  wall->fallFloor->SetActive(true);
  cell->downWall = wall;
  hero->currentFloor = cell;

  Node* roof = CreateNode("Roof");
  // The hero starts as a child of the roof, so the null parent after FallToStart shows that he was
  // detached for the flight.
  hero->node()->SetParent(roof, false);
  hero->node()->SetPosition({2, 3, 0});
  hero->SetUp(5, 19);
  Step(40);
  int finalCam = 0;
  // Counts the calls, because the final camera move must be asked for exactly once.
  hero->moveToFinalCamPos = [&] { ++finalCam; };

  hero->FallToStart();
  EXPECT_EQ(hero->node()->parent(), nullptr);
  EXPECT_FALSE(hero->strengthText->node()->activeSelf());
  EXPECT_EQ(Rig().skinName(), "base");
  ASSERT_TRUE(hero->ragdoll->isActive());
  // Up and to the left at startDegree, the whole body at once.
  for (const Body& part : hero->ragdoll->ragdoll()->bodies()) {
    const Vec2 v = part.velocity();
    EXPECT_LT(v.x, 0);
    // The ratio is tan 65 degrees, about 2.14: a part moving left at 1 rises at 2.14. With x
    // negated the value is positive, and checking each body shows that they all leave in the same
    // direction.
    EXPECT_NEAR(v.y / -v.x, std::tan(65 * kDeg2Rad), 1e-3f);
  }
  float highest = 0, restX = 0;
  for (int i = 0; i < 60; ++i) {
    highest = std::max(highest, hero->ragdoll->rootBody().position().y);
    Step();
  }
  // Within this first second the camera has come down from y = 6 to 0.
  EXPECT_NEAR(cam->node()->position().y, 0, 1e-3f);

  int frames = 0;
  // The number becoming visible marks the end of the restore. The limit of 1200 frames, 20
  // seconds, keeps a hero who never gets up from hanging the test; the ASSERT_LT below then
  // reports it.
  while (!hero->strengthText->node()->activeSelf() && frames < 1200) {
    EXPECT_EQ(hero->strengthText, "19");  // hidden, still the intro's number
    // Sampling stops once blending starts, so restX keeps the last place where physics alone had
    // put the body.
    if (hero->ragdoll->isActive() && !hero->ragdoll->ragdoll()->isBlending()) {
      highest = std::max(highest, hero->ragdoll->rootBody().position().y);
      restX = hero->ragdoll->EstimatedSkeletonPosition().x;
    }
    Step();
    ++frames;
  }
  // His node started at y = 3, so passing 3.5 needs an actual rise.
  EXPECT_GT(highest, 3.5f);        // a real flight, not a drop on the spot
  EXPECT_NEAR(restX, 0.5f, 0.7f);  // and he came down on the start
  ASSERT_LT(frames, 1200) << "never restored";
  EXPECT_EQ(finalCam, 1);
  EXPECT_FALSE(hero->ragdoll->isActive());
  // The ragdoll may come to rest up to 0.7 from the start, but the restored hero has to stand on
  // it exactly.
  EXPECT_NEAR(hero->node()->position().x, 0.5f, 1e-4f);
  EXPECT_NEAR(hero->node()->position().y, 0.025f, 1e-4f);
  EXPECT_EQ(hero->strengthText, "5");
  EXPECT_FALSE(wall->fallFloor->activeSelf());
  EXPECT_EQ(Rig().skinName(), "sword");
  EXPECT_EQ(Anim(), "dance");  // the weapon goes back on with its short dance
  Step(31);
  EXPECT_EQ(Anim(), "idle_sword");
  // Standing: the head is above the feet again.
  const Vec2 head = Rig().bone(Rig().FindBone("head")).world.Translation();
  EXPECT_GT(head.y, 0.5f);
}

}  // namespace
}  // namespace tb
