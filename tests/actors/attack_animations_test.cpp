/*
 * Checks the authored attack, rig, skin and weapon files, and the components that look animations
 * up in them. The AttackContent tests call the loaders directly on the real assets, so an edit to
 * a JSON file can fail here with no code changed. The ActorsTest cases run on a fresh engine whose
 * one node carries the AnimConfig and the AttackAnimManager, filled from the same files. There a
 * weapon's type selects a list, the manager picks an index from it, and the choice also writes the
 * special-die flag through a callback that the tests watch.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/skeleton/SkeletonJson.h"
#include "game/actors/ActorArt.h"
#include "game/actors/AttackAnimations.h"

namespace tb {
namespace {

const std::string kAssets = std::string(TB_SOURCE_DIR) + "/assets";

std::string Joined(const std::vector<std::string>& errors) {
  std::string s;
  for (const auto& e : errors) s += e + "\n";
  return s;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A rig that fails to
// load is therefore reported here but still returned as null, and the caller carries on.
std::shared_ptr<const SkeletonData> Rig(const std::string& file) {
  std::string error;
  auto data = LoadSkeletonData(kAssets + "/rigs/" + file, &error);
  EXPECT_TRUE(data) << error;
  return data;
}

// The id is 0 for every type, so lookups made with this weapon can differ only by type.
WeaponData Weapon(WeaponType t) { return WeaponData{0, t, ""}; }

// The engine is reset before and after each test, so nodes, components and scenes from one test
// don't reach the next. The component pointers are valid only until TearDown.
class ActorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    SceneManager::Register("Empty", [](Scene&) {});
    ASSERT_TRUE(SceneManager::LoadSceneNow("Empty"));
    Node* n = CreateNode("catalogue");
    config = n->AddComponent<AnimConfig>();
    manager = n->AddComponent<AttackAnimManager>();
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadAnimConfig(*config, kAssets, errors)) << Joined(errors);
    auto catalogue = LoadAttackAnimCatalogue(kAssets, errors);
    ASSERT_TRUE(catalogue) << Joined(errors);
    manager->SetCatalogue(*catalogue);
    // A fixed seed gives the tests that draw at random the same sequence on every run.
    manager->random.Seed(7);
    // The callback captures the fixture, which is fine because TearDown resets the engine before
    // the fixture is destroyed.
    manager->setSpecialDie = [this](bool v) { specialDie = v; };
  }
  void TearDown() override { Engine::Reset(); }

  AnimConfig* config = nullptr;
  AttackAnimManager* manager = nullptr;
  // Empty until the manager first writes it, so a test can tell "written as false" from "not
  // written at all".
  std::optional<bool> specialDie;
};

// ------------------------------------------------------------------ authored content

TEST(AttackContent, EveryListHasOrdinaryAttacksThenItsCombo) {
  std::vector<std::string> errors;
  auto c = LoadAttackAnimCatalogue(kAssets, errors);
  ASSERT_TRUE(c) << Joined(errors);
  auto hero = Rig("hero.json");
  // Covers each type from 0 up to the count, so a new weapon type needs its own list before this
  // passes.
  for (int t = 0; t < kWeaponTypeCount; ++t) {
    const auto& list = *c->ListFor(static_cast<WeaponType>(t));
    SCOPED_TRACE("weapon type " + std::to_string(t));
    // Two is the least that can hold one ordinary attack and the combo after it.
    ASSERT_GE(list.size(), 2u);
    for (size_t i = 0; i < list.size(); ++i) {
      // The combo is recognised by its animation name. The name must contain "combo" at the last
      // index and nowhere else: in a list of three, at index 2 but not at 0 or 1.
      // GetComboAnimFight relies on that place.
      const bool combo = list[i].anim.find("combo") != std::string::npos;
      EXPECT_EQ(combo, i + 1 == list.size()) << list[i].anim;
      // An attack that ended before its last blow would cut that blow off.
      EXPECT_GE(list[i].duration, list[i].TotalAttackTime()) << list[i].anim;
      const Animation* anim = hero->FindAnimation(list[i].anim);
      ASSERT_TRUE(anim) << list[i].anim;
      // the attacker moves on only once the swing has visibly finished
      EXPECT_LE(list[i].duration, anim->duration + 1e-4f) << list[i].anim;
    }
    // the finishing attack is the longest show of the list
    EXPECT_GE(list.back().attackTime.size(), list.front().attackTime.size());
  }
}

TEST(AttackContent, BlowsLandOnTheAnimationsHitEvents) {
  // CheckAttackAnimData is what the loader runs; prove it catches a drift of the timings.
  auto hero = Rig("hero.json");
  std::vector<std::string> errors;
  auto c = LoadAttackAnimCatalogue(kAssets, errors);
  ASSERT_TRUE(c) << Joined(errors);
  // A copy, so the edits below leave the catalogue alone. The combo is used because it has three
  // blows, enough to show an error carrying over to a later one.
  AttackAnimData a = c->swordAttackAnimData.back();
  CheckAttackAnimData(a, hero.get(), "/x", errors);
  EXPECT_TRUE(errors.empty()) << Joined(errors);
  // Blow times add up along the list, so 0.1 more at index 1 delays blows 1 and 2 while blow 0
  // stays on its event. That is why two errors are expected, the first at index 1.
  a.attackTime[1] += 0.1f;
  CheckAttackAnimData(a, hero.get(), "/x", errors);
  ASSERT_EQ(errors.size(), 2u) << Joined(errors);  // the moved blow and the one after it
  EXPECT_EQ(errors[0].rfind("/x/attackTime/1: blow at", 0), 0u) << errors[0];
  // The check appends to the list, so the earlier errors have to go before the next case.
  errors.clear();
  // Leaves two blows against the three hit events of the animation, which tests the count rather
  // than the timing.
  a.attackTime.pop_back();
  CheckAttackAnimData(a, hero.get(), "/x", errors);
  EXPECT_NE(Joined(errors).find("2 blows, animation \"attack_sword_combo\" shows 3"), std::string::npos)
      << Joined(errors);
}

TEST(AttackContent, BrokenFilesNameTheFileAndPlace) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "tb_attacks_test";
  // Clears what an interrupted earlier run may have left; copy_file would fail on an existing
  // target.
  fs::remove_all(dir);
  fs::create_directories(dir / "rigs");
  // The loader checks animation names against the hero rig, so the scratch folder needs the rig
  // beside the broken attack file.
  fs::copy_file(kAssets + "/rigs/hero.json", dir / "rigs/hero.json");
  std::ifstream in(kAssets + "/attacks.json");
  std::stringstream ss;
  ss << in.rdbuf();
  auto j = ParseJson(ss.str());
  ASSERT_TRUE(j);
  (*j)["swordAttackAnimData"][0]["duration"] = 0.1;
  (*j)["gunAttackAnimData"][1]["anim"] = "no_such_anim";
  (*j)["bigGunAttackAnimData"][0]["attackAudio"] = "boing";
  // Removes the whole list, unlike the three edits above, which spoil a single field. An absent
  // list has to be reported like an empty one.
  j->erase("hammerAttackAnimData");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // loader opens the file.
  std::ofstream(dir / "attacks.json") << j->dump();
  std::vector<std::string> errors;
  // One load meets all four faults. The loop below wants each of them reported, so the loader may
  // not stop at the first.
  EXPECT_FALSE(LoadAttackAnimCatalogue(dir.string(), errors));
  const std::string all = Joined(errors);
  const std::string file = (dir / "attacks.json").string() + ": ";
  for (const char* want :
       {"/swordAttackAnimData/0/duration: ends before the last blow",
        "/gunAttackAnimData/1/anim: no animation \"no_such_anim\" in rig hero",
        "/bigGunAttackAnimData/0/attackAudio: no clip \"boing\"", "/hammerAttackAnimData: needs at least one attack"})
    EXPECT_NE(all.find(file + want), std::string::npos) << want << "\n" << all;
  fs::remove_all(dir);
}

TEST(AttackContent, ActorsAndWeaponArtLoad) {
  std::vector<std::string> errors;
  auto actors = LoadActorCatalogue(kAssets, errors);
  ASSERT_TRUE(actors) << Joined(errors);
  EXPECT_GE(actors->monsters.size(), 3u);
  EXPECT_GE(actors->bosses.size(), 2u);
  // A set drops duplicates, so its size equals the number of actors only if no two of them,
  // monster or boss, share a rig.
  std::set<std::string> rigs;
  for (const auto* list : {&actors->monsters, &actors->bosses})
    for (const ActorArt& a : *list) rigs.insert(a.rig);
  EXPECT_EQ(rigs.size(), actors->monsters.size() + actors->bosses.size()) << "each kind has its own rig";

  auto art = LoadWeaponArt(kAssets, errors);
  ASSERT_TRUE(art) << Joined(errors);
  auto hero = Rig("hero.json");
  const int hand = hero->FindSlot("hand");
  for (const WeaponArt& w : *art) {
    SCOPED_TRACE(w.skin);
    // Ties the weapon art to the hero rig: a skin named in the art but absent from the rig stops
    // the test here.
    const Skin* skin = hero->FindSkin(w.skin);
    ASSERT_TRUE(skin);
    // bare hands hold nothing; every other weapon sits in the hand slot
    EXPECT_EQ(skin->Find(hand, "weapon") != nullptr, w.weaponID != 0);
    EXPECT_FALSE(w.drawing.primitives.empty());
  }
}

TEST(AttackContent, EveryRigLoadsAndKeysOnlyWhatItHas) {
  namespace fs = std::filesystem;
  int count = 0;
  // Walks the folder instead of a list of names, so a new rig is covered as soon as it is added,
  // and any file put here must load as a rig.
  for (const auto& entry : fs::directory_iterator(kAssets + "/rigs")) {
    std::string error;
    auto rig = LoadSkeletonData(entry.path().string(), &error);
    ASSERT_TRUE(rig) << error;
    ++count;
    for (const Animation& a : *rig->animations) {
      EXPECT_GT(a.duration, 0) << rig->name << " " << a.name;
      // An event keyed after the end of its animation lies outside the time that gets played.
      for (const EventKey& e : a.events) EXPECT_LE(e.time, a.duration) << rig->name << " " << a.name;
    }
  }
  // Keeps the test from passing on an empty or half-filled folder, where the loop would have
  // little or nothing to check.
  EXPECT_GE(count, 9);
}

TEST(AttackContent, BodySkinsRecolourTheHero) {
  const std::vector<Color> colors = {Color::Hex(0xFFFFFF), Color::Hex(0xFF595E), Color::Hex(0x1982C4)};
  SkinConfig cfg;
  std::vector<std::string> errors;
  ASSERT_TRUE(LoadBodySkins(cfg, kAssets, colors, errors)) << Joined(errors);
  ASSERT_EQ(cfg.skinAsset.size(), colors.size());
  for (size_t i = 0; i < colors.size(); ++i) {
    // Skins come in the order of the colours, so index i of one belongs to index i of the other.
    const SkeletonData& d = *cfg.skinAsset[i];
    const Attachment* torso = d.defaultSkin().Find(d.FindSlot("torso"), "torso");
    ASSERT_TRUE(torso);
    // Relies on the torso's first primitive being filled with the body colour; reordering the
    // torso's primitives in the rig can break this. The tolerance of 0.01 is wider than one 8-bit
    // colour step, about 0.004.
    const Color& fill = torso->primitives[0].fill;
    EXPECT_NEAR(fill.r, colors[i].r, 0.01f);
    EXPECT_NEAR(fill.g, colors[i].g, 0.01f);
    EXPECT_NEAR(fill.b, colors[i].b, 0.01f);
    // A recoloured copy must still carry the hero's animations, not just the drawing.
    EXPECT_TRUE(d.FindAnimation("attack_sword_combo"));
  }
  // Index 99 is far past the three skins loaded, and an index out of range falls back to the first
  // one.
  EXPECT_EQ(cfg.GetSkinAsset(99), cfg.skinAsset[0]);
}

// The recoloured copies must be exactly what parsing the rig with the new palette gives.
TEST(AttackContent, BodySkinsMatchAReparseWithThatPalette) {
  // Besides plain white and black, the list has channels that fall between 8-bit steps and
  // channels outside 0 to 1 (1.2 and -0.1). Any rounding or clamping must come out the same by
  // both routes.
  const std::vector<Color> colors = {Color::Hex(0xFFFFFF), Color{0.123f, 0.5f, 0.987f, 1}, Color::Hex(0x000000),
                                     Color{1.2f, -0.1f, 0.5f, 1}};
  SkinConfig cfg;
  std::vector<std::string> errors;
  ASSERT_TRUE(LoadBodySkins(cfg, kAssets, colors, errors)) << Joined(errors);
  std::ifstream in(kAssets + "/rigs/hero.json");
  nlohmann::json rig = nlohmann::json::parse(in);
  // Exact comparison on purpose: a tolerance would hide a difference in rounding between
  // recolouring and parsing.
  auto same = [](const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
  for (size_t i = 0; i < colors.size(); ++i) {
    std::string error;
    auto want = MakeBodySkin(rig, colors[i], &error);
    ASSERT_TRUE(want) << error;
    const SkeletonData& got = *cfg.skinAsset[i];
    ASSERT_EQ(got.slots.size(), want->slots.size());
    for (size_t s = 0; s < got.slots.size(); ++s) EXPECT_TRUE(same(got.slots[s].color, want->slots[s].color));
    ASSERT_EQ(got.skins.size(), want->skins.size());
    // Counters that keep the loops from passing with nothing compared: there must be primitives,
    // and some must take their fill from the palette (fillPalette of 0 or more).
    size_t primitives = 0, changed = 0;
    for (size_t k = 0; k < got.skins.size(); ++k)
      for (size_t s = 0; s < got.skins[k].slots.size(); ++s)
        for (const auto& [name, att] : got.skins[k].slots[s]) {
          // Looked up by slot and name, so the order in which attachments are stored doesn't
          // matter.
          const Attachment* w = want->skins[k].Find(static_cast<int>(s), name);
          ASSERT_TRUE(w) << name;
          ASSERT_EQ(att.primitives.size(), w->primitives.size());
          for (size_t p = 0; p < att.primitives.size(); ++p) {
            ++primitives;
            changed += att.primitives[p].fillPalette >= 0;
            EXPECT_TRUE(same(att.primitives[p].fill, w->primitives[p].fill)) << name << " " << p;
            EXPECT_TRUE(same(att.primitives[p].outline, w->primitives[p].outline)) << name << " " << p;
          }
        }
    EXPECT_GT(primitives, 0u);
    EXPECT_GT(changed, 0u);
  }
}

// ------------------------------------------------------------------ lookups

TEST_F(ActorsTest, IdleFollowsTheWeaponType) {
  // Types without an idle of their own are expected to get the base idle, and so is 42, which is
  // no weapon type. The pointers lead into the fixture's config, so the table follows the loaded
  // file.
  const std::map<WeaponType, const AnimRef*> want = {
      {WeaponType::BASE, &config->baseIdleAnim},        {WeaponType::SWORD, &config->swordIdleAnim},
      {WeaponType::AXE, &config->baseIdleAnim},         {WeaponType::SCYTHE, &config->scytherIdleAnim},
      {WeaponType::HAMMER, &config->baseIdleAnim},      {WeaponType::BLADE, &config->baseIdleAnim},
      {WeaponType::GUN, &config->gunIdleAnim},          {WeaponType::BIG_GUN, &config->bigGunIdleAnim},
      {WeaponType::MACHINE_GUN, &config->baseIdleAnim}, {static_cast<WeaponType>(42), &config->baseIdleAnim}};
  for (const auto& [type, ref] : want) EXPECT_EQ(config->GetIdleAnim(Weapon(type)), *ref) << static_cast<int>(type);
  // the named idles really differ, so the table above is not trivially true
  EXPECT_NE(config->swordIdleAnim.anim, config->baseIdleAnim.anim);
  EXPECT_NE(config->gunIdleAnim.anim, config->bigGunIdleAnim.anim);
}

TEST_F(ActorsTest, WeaponCatalogueCoversEveryTypeAndHasASkinPerWeapon) {
  const auto& all = config->allWeaponsScript.allWeapons;
  ASSERT_GE(all.size(), 12u);
  std::set<int> types;
  for (const WeaponData& w : all) types.insert(static_cast<int>(w.weaponType));
  // Equality, not just inclusion: a missing type fails, and so does a weapon with a type outside 0
  // to 8.
  EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  // There must be as many skin names as weapons, so that no weapon is left without one.
  EXPECT_EQ(config->allWeaponSkinsStr.size(), all.size());
  EXPECT_EQ(config->GetWeaponSkin(0), "base");
  EXPECT_EQ(config->GetWeapon(3).weaponType, WeaponType::SCYTHE);
  // An id that doesn't exist gives weapon 0 instead of failing.
  EXPECT_EQ(config->GetWeapon(-1).weaponID, 0);
}

TEST_F(ActorsTest, RandomChoiceDrawsTheWholeListAndClearsTheFlag) {
  for (int t = 0; t < kWeaponTypeCount; ++t) {
    const WeaponData w = Weapon(static_cast<WeaponType>(t));
    const int count = static_cast<int>(manager->ListFor(w.weaponType)->size());
    std::vector<int> seen(count, 0);
    // 600 draws per type. With a list of three each index is expected about 200 times and must
    // come up more than 100 times, a margin wide enough for ordinary chance.
    for (int i = 0; i < 600; ++i) {
      // Set to true before every draw, so finding false afterwards proves that this call wrote it.
      specialDie = true;
      const int id = manager->GetRandomAnimFight(w);
      ASSERT_GE(id, 0);
      ASSERT_LT(id, count);
      ++seen[id];
      ASSERT_EQ(specialDie, false);
    }
    // uniform over [0, count): the combo may come up too, and nothing is starved
    for (int id = 0; id < count; ++id) EXPECT_GT(seen[id], 600 / count / 2) << "type " << t << " id " << id;
  }
}

TEST_F(ActorsTest, ComboIsTheLastEntryAndSetsTheFlag) {
  for (int t = 0; t < kWeaponTypeCount; ++t) {
    const WeaponData w = Weapon(static_cast<WeaponType>(t));
    // The opposite starting value from the random test, so true below can come only from the combo
    // call.
    specialDie = false;
    const int id = manager->GetComboAnimFight(w);
    EXPECT_EQ(id, static_cast<int>(manager->ListFor(w.weaponType)->size()) - 1);
    EXPECT_EQ(specialDie, true);
    // Feeds the returned index back in, which checks that the choice and the data lookup use the
    // same list.
    EXPECT_NE(manager->GetAttackAnimData(w, id).anim.find("combo"), std::string::npos);
  }
  // unknown types: index 0 from both, the flag still written, the bare list for the data
  const WeaponData odd = Weapon(static_cast<WeaponType>(9));
  EXPECT_EQ(manager->GetComboAnimFight(odd), 0);
  EXPECT_EQ(specialDie, true);
  EXPECT_EQ(manager->GetRandomAnimFight(odd), 0);
  EXPECT_EQ(specialDie, false);
  EXPECT_EQ(manager->GetAttackAnimData(odd, 0, 50), manager->baseAttackAnimData[0]);
}

TEST_F(ActorsTest, OneEntryListGivesZeroEitherWayAndOnlyTheFlagDiffers) {
  // Shrinks the manager's own list. The next test gets a new manager from SetUp, so the change
  // stays here.
  manager->gunAttackAnimData.resize(1);
  // With one entry, the random range [0, 1) and the last index, 1 - 1, both give 0, so the index
  // alone can't tell a combo from an ordinary attack.
  const WeaponData gun = Weapon(WeaponType::GUN);
  EXPECT_EQ(manager->GetRandomAnimFight(gun), 0);
  EXPECT_EQ(specialDie, false);
  EXPECT_EQ(manager->GetComboAnimFight(gun), 0);
  EXPECT_EQ(specialDie, true);
}

TEST_F(ActorsTest, SeededChoicesRepeat) {
  auto draw = [&](uint64_t seed) {
    // Seeding inside the helper restarts the sequence on each call; otherwise the second draw(3)
    // would continue from the first.
    manager->random.Seed(seed);
    std::vector<int> out;
    for (int i = 0; i < 50; ++i) out.push_back(manager->GetRandomAnimFight(Weapon(WeaponType::BASE)));
    return out;
  };
  EXPECT_EQ(draw(3), draw(3));
  EXPECT_NE(draw(3), draw(4));
}

TEST_F(ActorsTest, TheFlagReachesTheSaveRecord) {
  // Local types are enough, since the binding needs just a dataSaved that may be empty and holds
  // isSpecialDie.
  struct Record {
    bool isSpecialDie = false;
  };
  struct Store {
    std::optional<Record> dataSaved = Record{};
  } store;
  // The manager writes to this local store from now on, so no attack may be chosen after the test
  // body ends.
  manager->BindSaveRecord(store);
  manager->GetComboAnimFight(Weapon(WeaponType::SWORD));
  EXPECT_TRUE(store.dataSaved->isSpecialDie);
  manager->GetRandomAnimFight(Weapon(WeaponType::SWORD));
  EXPECT_FALSE(store.dataSaved->isSpecialDie);
  store.dataSaved.reset();  // a dropped record is left alone
  // There is nothing left to assert: the test passes if the call returns without touching the
  // empty record.
  manager->GetComboAnimFight(Weapon(WeaponType::SWORD));
}

TEST_F(ActorsTest, DieSpecialPicksAmongTheTemplates) {
  // No templates are set yet, and an empty list has to give null.
  EXPECT_EQ(manager->GetRandomDieSpecial(), nullptr);
  Node* a = CreateNode("a");
  Node* b = CreateNode("b");
  manager->dieSpecialVfxTemplates = {a, b};
  std::set<Node*> seen;
  // With an even choice between two nodes, 40 draws miss one of them about once in 2^39 runs. The
  // set comparison also rules out null and any other node.
  for (int i = 0; i < 40; ++i) seen.insert(manager->GetRandomDieSpecial());
  EXPECT_EQ(seen, (std::set<Node*>{a, b}));
}

TEST_F(ActorsTest, SetAnimationPlaysOnTheTrackWithLoopAndSpeed) {
  Skeleton hero(Rig("hero.json"));
  Node* n = CreateNode("control");
  auto* control = n->AddComponent<PlayerAnimControl>();
  ASSERT_TRUE(control->SetAnimation(hero, config->danceWinAnim, true, 1.5f));
  EXPECT_EQ(hero.currentAnimation(), config->danceWinAnim.anim);
  EXPECT_TRUE(hero.loop());
  EXPECT_FLOAT_EQ(hero.speed(), 1.5f);
  // animationDuration is the length at normal speed, so the check below halves it to get the time
  // taken at speed 2.
  ASSERT_TRUE(control->SetAnimation(hero, config->baseJumpDownAnim, false, 2));
  EXPECT_FALSE(hero.loop());
  // at double speed the landing ends by the time the stick returns to idle
  EXPECT_LE(hero.animationDuration() / 2, config->baseJumpDownAnim.timeToNextAnim + 1e-4f);
  // An unknown name is refused and the animation already set stays current, so a bad reference
  // doesn't leave the hero without a pose.
  EXPECT_FALSE(control->SetAnimation(hero, AnimRef{"moonwalk", 0}, true));
  EXPECT_EQ(hero.currentAnimation(), config->baseJumpDownAnim.anim);
}

TEST_F(ActorsTest, AnimationChangesLeaveNoEffectsBehind) {
  // Attachment keys stick after a change of animation, so every hero animation sets its
  // effect slots and face from its first frame.
  Skeleton hero(Rig("hero.json"));
  hero.SetSkin("gun");
  const int fx = hero.FindSlot("fx"), face = hero.FindSlot("head");
  hero.SetAnimation("attack_gun_shoot", false);
  // Stops while the muzzle flash is showing. The ASSERT below matters because without a visible
  // effect the rest would prove nothing.
  hero.Update(0.17f);
  ASSERT_EQ(hero.slot(fx).attachmentName, "flash");
  hero.SetAnimation(config->gunIdleAnim.anim, true);
  // A single frame must be enough to clear the flash: the idle has to key the slot at its start,
  // not later.
  hero.Update(1 / 60.0f);
  EXPECT_EQ(hero.slot(fx).attachmentName, "");
  EXPECT_EQ(hero.slot(face).attachmentName, "head");
}

}  // namespace
}  // namespace tb
