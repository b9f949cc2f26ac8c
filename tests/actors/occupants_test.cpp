/*
 * Puts the occupants of a tower cell, and the bosses, into a battle scene and checks what setup,
 * hits, deaths and pay-outs leave behind. Most tests copy a template into the fixture's single
 * cell with Place, trigger one action, then step the engine in fixed 1/60 s frames until tweens
 * and delayed calls have run. Results are read from the saved record, from the components, and
 * from two lists that the currency refresh hook and the haptics observer fill. Tests that loop
 * over cases needing a fresh save call SetUp and TearDown themselves for each round, so both must
 * bear being run more than once per test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/platform/Haptics.h"
#include "engine/render/Renderer2D.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "engine/storage/SettingsStore.h"
#include "game/actors/ActorServices.h"
#include "game/actors/AttackAnimations.h"
#include "game/actors/BossChallenge.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/Effects.h"
#include "game/actors/OccupantTemplates.h"
#include "game/battle/BattleTemplates.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/SoundConfig.h"
#include "game/foundation/Vibration.h"
#include "tests/foundation/TestSupport.h"

namespace tb {
namespace {

constexpr float kDt = 1.0f / 60;
const std::string kAssets = std::string(TB_SOURCE_DIR) + "/assets";

// The art is read from disk on the first call and kept for the rest of the run, so a load error is
// reported in whichever test asks first.
const OccupantArt& Art() {
  static std::optional<OccupantArt> art = [] {
    std::vector<std::string> errors;
    auto a = LoadOccupantArt(kAssets, errors);
    for (auto& e : errors) ADD_FAILURE() << e;
    return a;
  }();
  return *art;
}

// Gives an empty string for a null source as well as for one that has no clip, so "nothing has
// played" can be compared like a name.
std::string LastClip(const Ref<AudioSource>& s) { return s && s->clip ? s->clip->name : ""; }

std::string Playing(SkeletonAnimation* rig) {
  return rig && rig->skeleton() ? rig->skeleton()->currentAnimation() : "";
}

class OccupantsTest : public ::testing::Test {
 protected:
  // Order matters: the engine is reset and the scene loaded before any node is created, and the
  // services are reset before this fixture's hooks go in. The lists are cleared because some tests
  // call this again on the same fixture object.
  void SetUp() override {
    Engine::Reset();
    Random::SetRunSeed(7);
    SceneManager::Register("Battle", [](Scene&) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("Battle"));
    auto settings = std::make_unique<testing::MapStore>();
    // The raw pointer is taken before ownership moves to SettingsStore; tests use it to flip
    // settings while the game code reads them.
    settingsStore = settings.get();
    SettingsStore::SetCurrent(std::move(settings));
    data = std::make_unique<DataManager>(store);
    // Three skins with ids 0 to 2 and different colours, so a tint shows which id was used. Id 42
    // in the weapon test matches none of them.
    data->bodyData.skinDatas = {{0, "body_00", 0, PaymentMethod::Coin, Color::White(), "Stick"},
                                {1, "body_01", 0, PaymentMethod::Coin, kEmber, "Ember"},
                                {2, "body_02", 0, PaymentMethod::Coin, kLime, "Lime"}};
    ActorServices::Reset();
    refreshes.clear();
    ActorServices::dataManager = data.get();
    CreateNode("SoundConfig")->AddComponent<SoundConfig>();
    CreateNode("Vibration")->AddComponent<VibrationManager>()->dataManager = data.get();
    pulses.clear();
    Haptics::SetObserver([this](const char* kind) { pulses.push_back(kind); });
    ActorServices::updateCurrencyUI = [this](float d) { refreshes.push_back(d); };
    builder = BattleTemplates::CreateBattle(3, 2, &Art());
    builder->dataManager = data.get();
    cell = CreateNode("Cell")->AddComponent<ChallengeFloor>();
  }
  // The observer and the currency hook capture this fixture, so they are dropped before the engine
  // is reset and cannot be called on a fixture that is gone.
  void TearDown() override {
    Haptics::SetObserver({});
    ActorServices::Reset();
    Random::ClearRunSeed();
    Engine::Reset();
  }

  Data& record() { return *data->dataSaved; }
  void Frames(float seconds) {
    // Adding 0.5 rounds to the nearest whole frame. For 0.55 s the quotient is about 33, and plain
    // truncation could give 32 when the float lands just below it.
    for (int i = 0, n = static_cast<int>(seconds / kDt + 0.5f); i < n; ++i) Engine::Frame(kDt);
  }
  /// A copy of a template standing in the test's cell, as the level builder places it.
  template <class T>
  T* Place(const Ref<T>& templ, int strength, int id) {
    T* e = Instantiate(*templ, cell->node());
    e->Setup(strength, id);
    e->currentFloor = cell;
    // The cell points at the newest copy only. An earlier occupant stays in the scene, which lets
    // a test place two and compare them.
    cell->enemy = e;
    return e;
  }
  AnimConfig* LoadConfig() {
    auto* cfg = CreateNode("AnimConfig")->AddComponent<AnimConfig>();
    std::vector<std::string> errors;
    EXPECT_TRUE(LoadAnimConfig(*cfg, kAssets, errors));
    return cfg;
  }

  static constexpr Color kEmber = Color::Hex(0xFF595E);
  static constexpr Color kLime = Color::Hex(0x8AC926);
  // Declared before data, which is built on it, so it is destroyed after data.
  testing::MapStore store;
  testing::MapStore* settingsStore = nullptr;
  std::unique_ptr<DataManager> data;
  ChallengeLevelManager* builder = nullptr;
  ChallengeFloor* cell = nullptr;
  std::vector<float> refreshes;
  std::vector<std::string> pulses;
};

// ------------------------------------------------------------------ Die rules

TEST_F(OccupantsTest, DieEmptiesTheCellAtOnceExceptForTheGirlAndTheTreasure) {
  enum class End { Hidden, Destroyed, Stays };
  struct Case {
    const char* name;
    Ref<ChallengeEnemy> templ;
    End end;
    // The loop stops 0.1 s short of this time to see the occupant still active, then runs the last
    // 0.1 s and checks the end state. A stick is thus present at 5.0 s and gone at 5.1 s.
    float after;  // seconds until the end state
  };
  const Case cases[] = {
      {"stick", builder->stickTemplate, End::Destroyed, 5.1f},
      {"monster", builder->monsterTemplates[1], End::Destroyed, 5.1f},
      {"obstacle", builder->obsTemplate, End::Hidden, 1.05f},
      {"divider", builder->divObsTemplate, End::Hidden, 1.05f},
      {"item", builder->itemTemplate, End::Hidden, 1.05f},
      {"weapon", builder->weaponTemplate, End::Hidden, 0.55f},
      {"ad weapon", builder->weaponAdTemplate, End::Hidden, 0.55f},
      {"skin", builder->stickSkinTemplate, End::Hidden, 0.55f},
      {"diamond", builder->diamondTemplate, End::Hidden, 0.55f},
      {"girl", builder->girlTemplate, End::Stays, 1},
      {"treasure", builder->treasureTemplate, End::Stays, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ChallengeEnemy* e = Place(k.templ, 3, 1);
    // The Ref turns false once its target is destroyed, while the raw pointer would dangle. That
    // is why the ref is asserted before e is used after stepping frames.
    Ref<ChallengeEnemy> ref = e;
    e->Die();
    // No frame has run since Die, so this proves the cell is freed in the call itself and not when
    // the animation ends.
    EXPECT_EQ(cell->enemy.get() == e, k.end == End::Stays);  // before any fade or ragdoll
    if (e->strengthText && k.end != End::Stays) {
      EXPECT_FALSE(e->strengthText->node()->activeSelf());
    }
    Frames(k.after - 0.1f);
    ASSERT_TRUE(ref);
    EXPECT_TRUE(e->node()->activeSelf());  // still fading, flying or waiting
    Frames(0.1f);
    switch (k.end) {
      case End::Hidden:
        ASSERT_TRUE(ref);
        EXPECT_FALSE(e->node()->activeSelf());
        EXPECT_NEAR(e->node()->localScale().x, 0, 1e-4f);
        break;
      case End::Destroyed:
        EXPECT_FALSE(ref);
        break;
      case End::Stays:
        ASSERT_TRUE(ref);
        EXPECT_TRUE(e->node()->activeSelf());
        EXPECT_EQ(cell->enemy.get(), e);
        break;
    }
    // Hidden and staying occupants still exist here and must go, or they would linger into the
    // next case; destroyed ones leave an empty ref.
    if (ref) Destroy(ref->node());
    cell->enemy.Reset();
    Frames(0.6f);  // let pay-outs land before the next case
  }
}

TEST_F(OccupantsTest, NumbersByKindAndWhoKeepsAStrength) {
  struct Case {
    Ref<ChallengeEnemy> templ;
    const char* text;  // null: no number
    int strength;      // what Setup(7, 1) stores
  };
  // One Setup(7, 1) gives a different text per kind, such as "-7" or "1/7", while the stored
  // strength stays a plain 7. The girl and the diamond have no text and store 0.
  const Case cases[] = {
      {builder->stickTemplate, "7", 7},    {builder->obsTemplate, "-7", 7},        {builder->divObsTemplate, "1/7", 7},
      {builder->itemTemplate, "x7", 7},    {builder->weaponTemplate, "7", 7},      {builder->treasureTemplate, "7", 7},
      {builder->girlTemplate, nullptr, 0}, {builder->diamondTemplate, nullptr, 0},
  };
  for (const Case& k : cases) {
    ChallengeEnemy* e = Place(k.templ, 7, 1);
    SCOPED_TRACE(e->node()->name);
    EXPECT_EQ(e->strength, k.strength);
    ASSERT_EQ(static_cast<bool>(e->strengthText), k.text != nullptr);
    if (k.text) {
      EXPECT_EQ(e->strengthText->text, k.text);
    }
  }
  // Without a text the base keeps nothing, while an item always keeps its multiplier.
  auto* bare = CreateNode("Bare")->AddComponent<ChallengeEnemy>();
  bare->Setup(9, 2);
  EXPECT_EQ(bare->strength, 0);
  auto* item = CreateNode("BareItem")->AddComponent<ItemChallenge>();
  item->Setup(9, 2);
  EXPECT_EQ(item->strength, 9);
}

TEST_F(OccupantsTest, APickupAuthoredWithZeroShowsNoNumberWhileFightersAndObstaclesDo) {
  const struct {
    Ref<ChallengeEnemy> templ;
    bool shown;
  } cases[] = {
      {builder->treasureTemplate, false}, {builder->stickSkinTemplate, false}, {builder->weaponTemplate, false},
      {builder->weaponAdTemplate, false}, {builder->stickTemplate, true},      {builder->obsTemplate, true},
      {builder->itemTemplate, true},
  };
  for (const auto& k : cases) {
    ChallengeEnemy* zero = Place(k.templ, 0, 0);
    // Both copies exist at once, so the same template is checked with 0 and with 3: a hidden
    // number must come from the zero and not from the template.
    ChallengeEnemy* three = Place(k.templ, 3, 0);
    SCOPED_TRACE(zero->node()->name);
    ASSERT_TRUE(zero->strengthText);
    EXPECT_EQ(zero->strengthText->node()->activeSelf(), k.shown);
    EXPECT_TRUE(three->strengthText->node()->activeSelf());
  }
}

// ------------------------------------------------------------------ pay-outs

struct Flight {
  Currency currency;
  Vec3 size;
};

TEST_F(OccupantsTest, GirlAndTreasurePayFiveTimesTwentyOneStepPerArrivingIcon) {
  struct Case {
    const char* name;
    bool treasure;
    bool giftPeriod;
    int step;  // coins per landing icon
  };
  const Case cases[] = {
      {"girl", false, false, 20},
      {"treasure", true, false, 20},
      {"girl in the gift period", false, true, 40},  // ChangeCurrency doubles coin gains then
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The framework has already run SetUp once; running it again gives each case a new DataManager
    // and an empty refreshes list.
    SetUp();
    std::vector<Flight> flights;
    // Stands in for the flying icons: it records each flight and calls arrived after spawn plus
    // fly seconds. The coins are paid in that callback, so a hook that dropped it would pay
    // nothing.
    ActorServices::flyReward = [&](Currency c, Vec3, Vec3, Vec3 size, float spawn, float fly,
                                   std::function<void()> arrived) {
      flights.push_back({c, size});
      tween::DelayedCall(spawn + fly, std::move(arrived));
    };
    data->giftCoinTimestamp = k.giftPeriod ? 4e9 : 0;
    cell->node()->SetLocalScale({1.5f, 1.5f, 1});
    ChallengeEnemy* e = k.treasure ? static_cast<ChallengeEnemy*>(Place(builder->treasureTemplate, 4, 0))
                                   : Place(builder->girlTemplate, 0, 0);
    const int before = record().coin;
    e->Die();

    // Only changes are appended, so the list shows the size of every step. Two icons landing in
    // the same frame would skip a value and fail the comparison.
    std::vector<int> seen{0};
    for (int i = 0; i < 70; ++i) {
      Engine::Frame(kDt);
      const int gained = record().coin - before;
      if (gained != seen.back()) seen.push_back(gained);
    }
    std::vector<int> expected;
    // Gives 0, 20, 40, 60, 80, 100 normally, and 0, 40, up to 200 in the gift period.
    for (int i = 0; i <= 5; ++i) expected.push_back(i * k.step);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(refreshes, std::vector<float>(5, 0.5f));
    ASSERT_EQ(flights.size(), 5u);
    EXPECT_EQ(flights[0].currency, k.treasure ? Currency::Coin : Currency::Heart);
    if (k.treasure) {
      EXPECT_NEAR(flights[0].size.x, 1.0f, 1e-5f);  // the cell's scale over 1.5
      EXPECT_EQ(static_cast<TreasureChallenge*>(e)->rend->color, Color(1, 1, 1, 0.5f));
    }
    TearDown();
  }
}

// No flyReward hook is installed here, yet the coins must arrive on the same schedule: none at
// 0.45 s, one icon's 20 at 0.55 s and all 100 by 1.05 s.
TEST_F(OccupantsTest, IconsLandAfterTheirFlightWithoutTheFlyingEffect) {
  ChallengeEnemy* girl = Place(builder->girlTemplate, 0, 0);
  girl->Die();
  Frames(0.45f);
  EXPECT_EQ(record().coin, 0);  // first icon still in the air (0.25 s spawn + 0.25 s flight)
  Frames(0.1f);
  EXPECT_EQ(record().coin, 20);
  Frames(0.5f);
  EXPECT_EQ(record().coin, 100);
}

TEST_F(OccupantsTest, DiamondPaysExactlyOneDiamondWhenItLands) {
  std::vector<Currency> flown;
  ActorServices::flyReward = [&](Currency c, Vec3, Vec3, Vec3, float spawn, float fly, std::function<void()> arrived) {
    flown.push_back(c);
    tween::DelayedCall(spawn + fly, std::move(arrived));
  };
  ChallengeEnemy* d = Place(builder->diamondTemplate, 0, 0);
  const int coins = record().coin, diamonds = record().diamond;
  d->Die();
  // The cell is free at once, although the diamond is credited only on landing, somewhere between
  // 0.4 s and 1.4 s.
  EXPECT_FALSE(cell->enemy);
  Frames(0.4f);
  EXPECT_EQ(record().diamond, diamonds);
  Frames(1);
  EXPECT_EQ(record().diamond, diamonds + 1);
  EXPECT_EQ(record().coin, coins);
  EXPECT_EQ(flown, std::vector<Currency>{Currency::Diamond});
  EXPECT_EQ(refreshes, std::vector<float>{0.5f});
}

// ------------------------------------------------------------------ pickups

TEST_F(OccupantsTest, WeaponPickupsWearTheBodySkinColour) {
  // Set before Place, because the pickup must already wear the saved skin's colour when it is
  // first checked, with no frame run in between.
  record().currentBodyId = 1;
  for (const Ref<ChallengeEnemy>& templ : {builder->weaponTemplate, builder->weaponAdTemplate}) {
    auto* w = dynamic_cast<WeaponChallenge*>(Place(templ, 5, 3));
    ASSERT_NE(w, nullptr);
    SCOPED_TRACE(w->node()->name);
    EXPECT_EQ(w->weaponId, 3);
    EXPECT_EQ(w->rend->color, kEmber);  // the saved skin's
    EXPECT_EQ(w->strengthText->style.color, kEmber);
    w->ChangeColor(2);
    EXPECT_EQ(w->rend->color, kLime);
    EXPECT_EQ(w->strengthText->style.color, kLime);
    w->ChangeColor(42);  // no such skin: unchanged
    EXPECT_EQ(w->rend->color, kLime);
    EXPECT_EQ(w->strengthText->style.color, kLime);
  }
}

TEST_F(OccupantsTest, ObstacleBladeTurnsAFullCircleEveryHalfSecond) {
  auto* obs = dynamic_cast<ObsChallenge*>(Place(builder->obsTemplate, 2, 0));
  ASSERT_NE(obs, nullptr);
  Frames(0.25f);
  // At 360 degrees per 0.5 s, 0.25 s is half a turn. One frame turns the blade 12 degrees, so a
  // tolerance of 8 allows less than a frame of drift.
  EXPECT_NEAR(obs->obs->localEulerAngles().z, 180, 8);
  Frames(0.5f);
  EXPECT_NEAR(obs->obs->localEulerAngles().z, 180, 8);  // the next turn, same place
}

// ------------------------------------------------------------------ rigs, sounds, removal

TEST_F(OccupantsTest, StickLandsInAStillIdleWhileIdleLoops) {
  AnimConfig* cfg = LoadConfig();
  auto* stick = dynamic_cast<StickChallenge*>(Place(builder->stickTemplate, 3, 1));
  ASSERT_NE(stick, nullptr);
  EXPECT_EQ(stick->weaponData.weaponType, WeaponType::SWORD);
  EXPECT_EQ(stick->enemySkeleton->skeleton()->skinName(), cfg->GetWeaponSkin(1));
  EXPECT_EQ(Playing(stick->enemySkeleton.get()), cfg->swordIdleAnim.anim);

  stick->JumpDown();
  EXPECT_EQ(LastClip(stick->audioSource), "grab");
  EXPECT_EQ(Playing(stick->enemySkeleton.get()), cfg->baseJumpDownAnim.anim);
  // Runs just past the time at which the landing clip hands over to the next one.
  Frames(cfg->baseJumpDownAnim.timeToNextAnim + 0.05f);
  Skeleton* rig = stick->enemySkeleton->skeleton();
  EXPECT_EQ(rig->currentAnimation(), cfg->baseIdleAnim.anim);
  // The landing and Idle both end in the same clip, so only the loop flag tells the still pose
  // from the moving one.
  EXPECT_FALSE(rig->loop());

  stick->Idle();
  EXPECT_EQ(rig->currentAnimation(), cfg->baseIdleAnim.anim);
  EXPECT_TRUE(rig->loop());
}

TEST_F(OccupantsTest, SoundsOnlyWhileTheSoundEffectSettingIsOn) {
  ChallengeEnemy* weapon = Place(builder->weaponTemplate, 1, 1);
  settingsStore->SetInt("SoundEffect", 0);
  weapon->JumpUp();
  EXPECT_EQ(LastClip(weapon->audioSource), "");
  settingsStore->SetInt("SoundEffect", 1);
  weapon->JumpUp();
  EXPECT_EQ(LastClip(weapon->audioSource), "grab");

  // The monster's blow thud is cut at once by its roar on the same channel.
  ChallengeEnemy* monster = Place(builder->monsterTemplates[0], 1, 0);
  monster->GetHit();
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with
  // bossHit" and any numbered variant passes.
  EXPECT_EQ(LastClip(monster->audioSource).rfind("bossHit", 0), 0u);
}

TEST_F(OccupantsTest, BossSetUpShowsItsNumberIdlesAndRoars) {
  BossChallenge* boss = Instantiate(*builder->bossTemplates[0], builder->floorAboveAll.get());
  boss->SetUp(42);
  EXPECT_EQ(boss->strength, 42);
  EXPECT_EQ(boss->strengthText->text, "42");
  EXPECT_EQ(Playing(boss->bossSkeleton.get()), Art().bosses[0].art.idleAnim.anim);
  EXPECT_TRUE(boss->bossSkeleton->skeleton()->loop());
  EXPECT_EQ(LastClip(boss->audioSource).rfind("bossHit", 0), 0u);

  boss->SetAnimation(boss->attackAnimData.anim, false, 2);
  EXPECT_EQ(Playing(boss->bossSkeleton.get()), boss->attackAnimData.anim);
  EXPECT_FLOAT_EQ(boss->bossSkeleton->skeleton()->speed(), 2);

  // Switched off before the second boss is set up; the first has already roared, so a fresh boss
  // is needed to show silence.
  settingsStore->SetInt("SoundEffect", 0);
  BossChallenge* quiet = Instantiate(*builder->bossTemplates[1], builder->floorAboveAll.get());
  quiet->SetUp(5);
  EXPECT_EQ(LastClip(quiet->audioSource), "");
}

TEST_F(OccupantsTest, RagdollDeathsEndWithTheOpponentDestroyed) {
  struct Case {
    const char* name;
    bool special;
  };
  for (const Case& k : {Case{"plain", false}, Case{"combo", true}}) {
    SCOPED_TRACE(k.name);
    SetUp();
    record().isSpecialDie = k.special;
    auto* stick = dynamic_cast<StickChallenge*>(Place(builder->stickTemplate, 2, 0));
    BossChallenge* boss = Instantiate(*builder->bossTemplates[0], builder->floorAboveAll.get());
    boss->SetUp(10);
    Ref<StickChallenge> stickRef = stick;
    Ref<BossChallenge> bossRef = boss;
    // Drops anything recorded during setup, so the next check counts just the two deaths, one
    // "Warning" each.
    pulses.clear();
    stick->Die();
    boss->Die();
    EXPECT_EQ(pulses, (std::vector<std::string>{"Warning", "Warning"}));
    EXPECT_TRUE(stick->ragdoll->isActive());
    EXPECT_TRUE(boss->ragdoll->isActive());
    EXPECT_FALSE(boss->strengthText->node()->activeSelf());

    Engine::Frame(kDt);
    Engine::Frame(kDt);  // the effect comes one frame after the push
    for (Node* rig : {stick->enemySkeleton->node(), boss->bossSkeleton->node()}) {
      bool effect = false;
      for (size_t i = 0; i < rig->childCount(); ++i) {
        auto* p = rig->child(i)->GetComponent<EffectPlayer>();
        if (!p) continue;
        effect = true;
        // The name must begin with DieSpecial exactly when the saved isSpecialDie flag is set, so
        // a wrong effect fails in both rounds.
        EXPECT_EQ(rig->child(i)->name.rfind("DieSpecial", 0) == 0, k.special) << rig->child(i)->name;
      }
      EXPECT_TRUE(effect);
    }
    // With the two frames above this reaches about 4.83 s, when both must still exist; 0.3 s more
    // passes the 5 s mark and both must be gone.
    Frames(4.8f);
    EXPECT_TRUE(stickRef && bossRef);
    Frames(0.3f);
    EXPECT_FALSE(stickRef);
    EXPECT_FALSE(bossRef);
    TearDown();
  }
}

TEST_F(OccupantsTest, HitEffectsAreBriefAndGoAway) {
  ChallengeEnemy* stick = Place(builder->stickTemplate, 2, 0);
  stick->GetHit();
  EXPECT_EQ(pulses, std::vector<std::string>{"LightImpact"});
  EXPECT_EQ(LastClip(stick->audioSource).rfind("hit", 0), 0u);
  Node* rig = static_cast<StickChallenge*>(stick)->enemySkeleton->node();
  // Checked before any frame runs: the hit attaches its effect to the rig within the call, and
  // nothing else may hang there, since child 0 is taken as the effect.
  ASSERT_EQ(rig->childCount(), 1u);
  Ref<Node> effect = rig->child(0);
  size_t particles = 0;
  // Summed over the whole effect because the particles may be spread across several systems below
  // its root.
  for (ParticleSystem* ps : effect->GetComponentsInChildren<ParticleSystem>()) particles += ps->particleCount();
  EXPECT_GT(particles, 10u);
  Frames(1);
  EXPECT_FALSE(effect);
}

}  // namespace
}  // namespace tb
