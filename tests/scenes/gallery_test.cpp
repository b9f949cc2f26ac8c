// The actor gallery, run headless as the app runs it: it must build every
// battle actor from the battle's own templates without a logged problem, and
// each tile of its picture must actually show its actor.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Screen.h"
#include "engine/render/Renderer.h"
#include "engine/render/Renderer2D.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "game/actors/BossChallenge.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/scenes/ActorGalleryScene.h"
#include "game/scenes/Scenes.h"
#include "tests/foundation/TestSupport.h"

namespace tb {
namespace {

constexpr int kW = 540, kH = 960;
constexpr int kFrames = 240;

// Every kind of battle actor the gallery must hold.
const char* const kKinds[] = {"ChallengePlayer",   "StickChallenge",     "MonsterChallenge", "BossChallenge",
                              "GirlChallenge",     "TreasureChallenge",  "DiamondChallenge", "WeaponChallenge",
                              "WeaponAdChallenge", "StickSkinChallenge", "ObsChallenge",     "DivObsChallenge",
                              "ItemChallenge"};

// The actor component of a node: the one whose type is a battle actor kind.
const Component* ActorOf(const Node& n) {
  for (const Component* c : n.GetComponents<Component>())
    for (const char* k : kKinds)
      if (std::string(c->TypeName()) == k) return c;
  return nullptr;
}

class GalleryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Screen::SetSize(kW, kH);
    RegisterGameScenes();
    log = std::make_unique<testing::LogCapture>();
    ASSERT_TRUE(SceneManager::LoadSceneNow("ActorGallery"));
    scene = SceneManager::active();
    Node* n = scene->FindNode("ActorGallery");
    ASSERT_NE(n, nullptr);
    director = n->GetComponent<ActorGalleryDirector>();
    ASSERT_NE(director, nullptr);
    for (int i = 0; i < kFrames; ++i) Engine::Frame(1.0f / 60);
  }
  void TearDown() override {
    log.reset();
    Engine::Reset();
    Screen::Reset();
  }

  std::unique_ptr<testing::LogCapture> log;
  Scene* scene = nullptr;
  ActorGalleryDirector* director = nullptr;
};

TEST_F(GalleryTest, RunsCleanAndHoldsEveryActorKindBuiltFromTheBattleTemplates) {
  EXPECT_EQ(log->text(), "") << "the gallery logged problems";

  // Read from the scene itself: live root nodes carrying an actor (the templates sit under an inactive root).
  std::map<std::string, int> inScene;
  std::set<const SkeletonData*> bossRigs, monsterRigs;
  for (size_t i = 0; i < scene->rootCount(); ++i) {
    Node* root = scene->root(i);
    if (!root->activeSelf()) continue;
    const Component* actor = ActorOf(*root);
    if (!actor) continue;
    ++inScene[actor->TypeName()];
    if (auto* b = dynamic_cast<const BossChallenge*>(actor); b && b->bossSkeleton)
      bossRigs.insert(b->bossSkeleton->skeletonData.get());
    if (auto* m = dynamic_cast<const MonsterChallenge*>(actor); m && m->monsterSekeleton)
      monsterRigs.insert(m->monsterSekeleton->skeletonData.get());
  }
  for (const char* kind : kKinds) EXPECT_GE(inScene[kind], 1) << kind;
  EXPECT_EQ(monsterRigs.size(), 3u) << "three monsters, each its own rig";
  EXPECT_EQ(bossRigs.size(), 3u) << "two giant bosses and the rainbow boss";
  bossRigs.erase(nullptr);
  monsterRigs.erase(nullptr);
  EXPECT_EQ(monsterRigs.size() + bossRigs.size(), 6u) << "every monster and boss has its rig";

  // Each tile names the actor it shows; rigged actors have their rig posed, numbered ones their number.
  std::set<int> heroWeapons;
  for (const auto& t : director->tiles) {
    SCOPED_TRACE(t.label);
    ASSERT_TRUE(t.actor);
    const Component* actor = ActorOf(*t.actor);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(std::string(actor->TypeName()), t.kind);
    for (const SkeletonAnimation* rig : t.actor->GetComponentsInChildren<SkeletonAnimation>()) {
      EXPECT_TRUE(rig->skeleton()) << "rig without skeleton data";
      if (rig->skeleton()) {
        EXPECT_FALSE(rig->skeleton()->currentAnimation().empty());
      }
    }
    if (auto* hero = dynamic_cast<const ChallengePlayer*>(actor)) {
      heroWeapons.insert(hero->currentWeapon.weaponID);
      EXPECT_FALSE(hero->strengthText.str().empty());
    }
    if (auto* e = dynamic_cast<const ChallengeEnemy*>(actor); e && e->strengthText) {
      EXPECT_FALSE(e->strengthText->text.empty());
    }
  }
  EXPECT_EQ(heroWeapons.size(), 12u) << "every weapon of the catalogue in a hero's hand";
}

TEST_F(GalleryTest, EveryTileShowsItsActor) {
  auto renderer = Renderer::CreateHeadless(kW, kH);
  ASSERT_TRUE(renderer);
  RenderWorld& world = scene->Service<RenderWorld>();
  world.Render(*scene, *renderer);
  const float unit = kH / (2 * 8.9f);  // pixels per world unit
  for (const auto& t : director->tiles) {
    SCOPED_TRACE(t.label);
    // The strip just above the actor's feet: its body, never its number or label.
    const float half = t.size.x * 0.5f - 0.12f;
    const float bottom = t.center.y - t.size.y * 0.5f + t.band + 0.05f;
    const Vec2 a = world.camera.WorldToScreen({t.center.x - half, bottom + 0.7f});
    const Vec2 b = world.camera.WorldToScreen({t.center.x + half, bottom});
    int differs = 0, total = 0;
    for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y)
      for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x) {
        const Color c = renderer->ReadPixel(x, y);
        ++total;
        if (std::fabs(c.r - t.fill.r) + std::fabs(c.g - t.fill.g) + std::fabs(c.b - t.fill.b) > 0.15f) ++differs;
      }
    EXPECT_GT(total, static_cast<int>(0.5f * unit * unit)) << "tile box off screen";
    EXPECT_GT(differs, 150) << "of " << total << " pixels";
  }
}

}  // namespace
}  // namespace tb
