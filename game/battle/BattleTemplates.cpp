/*
 * Builds the node trees that serve as a battle's templates, and the scene objects that work with
 * them. CreateBattle sets the layer rules, makes the controller, its helpers, the camera and the
 * builder, and ends with Create, which hangs the trees under one inactive root and stores their
 * components in the builder's fields. The helpers at the top give cells and walls their parts and
 * occupants their place in the cell. Art is optional: without it the actor makers receive null
 * entries and the same set of templates is still produced.
 */
#include "game/battle/BattleTemplates.h"

#include <string>

#include "engine/physics/Physics2D.h"
#include "game/actors/BossChallenge.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/actors/OccupantTemplates.h"
#include "game/battle/BattleLayers.h"
#include "game/battle/BattlePicture.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/ChallengeWall.h"
#include "game/battle/FallFloor.h"
#include "game/battle/NumberSpacer.h"
#include "game/battle/OrthoCamera.h"
#include "game/battle/TapAnswers.h"

namespace tb {

namespace {

constexpr float kRainbowNumberLift = 0.3f;  // template units

Node* HiddenChild(const char* name, Node* parent) {
  Node* n = CreateNode(name, parent);
  n->SetActive(false);
  return n;
}

// Plain and blocked cells are the same tree and differ in colour and in the isBlocked flag. Both
// markers start hidden, and the floor holds pointers to them, so showing one needs no search by
// name.
ChallengeFloor* MakeFloor(const char* name, Node* root, bool blocked) {
  Node* n = CreateNode(name, root);
  auto* floor = n->AddComponent<ChallengeFloor>();
  floor->rend = n->AddComponent<BattlePicture>();
  floor->rend->color = blocked ? Color::Hex(0x5A5A66) : Color::Hex(0xE8D9B8);
  floor->hightLight = HiddenChild("HightLight", n);
  floor->target = HiddenChild("Target", n);
  floor->isBlocked = blocked;
  return floor;
}

ChallengeWall* MakeWall(const char* name, Node* root, WALLTYPE type) {
  const float pitch = 1.425f, thickness = 0.15f;
  Node* n = CreateNode(name, root);
  n->layer = BattleLayers::Wall;
  auto* wall = n->AddComponent<ChallengeWall>();
  wall->wallType = type;
  wall->size = type == WALLTYPE::X ? Vec2{pitch, thickness} : Vec2{thickness, pitch};
  wall->rend = n->AddComponent<BattlePicture>();
  wall->rend->color = Color::Hex(0x8A6A4A);
  // The tap area; a trigger, so falling bodies pass through the tower.
  auto* tapArea = n->AddComponent<BoxCollider2D>();
  tapArea->size = wall->size;
  tapArea->isTrigger = true;
  // The solid piece beaten bodies lie against; it goes with the wall when it breaks.
  Node* solidNode = CreateNode("Solid", n);
  solidNode->layer = BattleLayers::TowerSolid;
  auto* solid = solidNode->AddComponent<BoxCollider2D>();
  solid->size = wall->size;
  solid->friction = 0.8f;
  wall->hightlight = HiddenChild("Hightlight", n);
  wall->recommend = HiddenChild("Recommend", n);
  // A Y wall gets no falling piece and its fallFloor keeps the default value, so code that uses
  // the field has to allow for that.
  if (type == WALLTYPE::X) wall->fallFloor = BattleTemplates::MakeFallFloor(n, pitch);
  return wall;
}

// Stamps the occupant's kind and its place in the cell, then returns the same pointer with its
// type kept, so a template can be made, placed and stored in one expression. The bosses do not
// pass through here.
template <class T>
T* Placed(T* e, OppositeType kind) {
  e->enemyType = kind;
  e->rightLocalPos = BattleTemplates::OccupantRight;
  e->upLocalPos = BattleTemplates::OccupantUp;
  return e;
}

// Wraps the index round a short list: with 2 entries, i = 3 gives entry 1. An empty list gives
// null instead of a division by zero. The result points into the list, so it lasts no longer than
// the art does.
template <class T>
const T* Cycle(const std::vector<T>& list, int i) {
  return list.empty() ? nullptr : &list[static_cast<size_t>(i) % list.size()];
}

}  // namespace

Node* BattleTemplates::MakeFallFloor(Node* wall, float width) {
  Node* piece = HiddenChild("FallFloor", wall);
  piece->layer = BattleLayers::Ground;
  piece->AddComponent<FallFloor>()->size = {width, 0.1f};
  // Solid: the hero's ragdoll lands on it in the intros. Low lips at both ends keep
  // a tumbling landing inside the cell.
  auto* solid = piece->AddComponent<BoxCollider2D>();
  solid->size = {width, 0.1f};
  solid->friction = 0.8f;
  for (float side : {-1.0f, 1.0f}) {
    auto* lip = piece->AddComponent<BoxCollider2D>();
    lip->size = {0.1f, 0.8f};
    // Each lip is flush with an end of the piece and rises from its middle line. For width 1.425
    // the centres lie at -0.6625 and 0.6625, so the outer faces meet the ends at 0.7125, and the
    // lips reach from height 0 to 0.8.
    lip->offset = {side * (width - 0.1f) * 0.5f, 0.4f};
    lip->friction = 0.8f;
  }
  return piece;
}

Node* BattleTemplates::Create(ChallengeLevelManager& b, int monsterCount, int bossCount, const OccupantArt* art) {
  using OT = OccupantTemplates;
  OT::RegisterSprites(nullptr, nullptr);
  Node* root = CreateNode(RootName);
  // Switched off before the first child is made; done at the end, the components would first be
  // added to a live tree.
  root->SetActive(false);

  b.floorTemplate = MakeFloor("Floor", root, false);
  b.blockedFloorTemplate = MakeFloor("BlockedFloor", root, true);
  b.xWallTemplate = MakeWall("XWall", root, WALLTYPE::X);
  b.yWallTemplate = MakeWall("YWall", root, WALLTYPE::Y);
  b.playerTemplate = CreateNode("Player", root)->AddComponent<ChallengePlayer>();

  b.stickTemplate = Placed(OT::MakeStick("Stick", root, art), OppositeType::STICK);
  b.weaponTemplate = Placed(OT::MakeWeapon<WeaponChallenge>("Weapon", root, false), OppositeType::WEAPON);
  b.weaponAdTemplate = Placed(OT::MakeWeapon<WeaponAdChallenge>("WeaponAd", root, true), OppositeType::WEAPON_AD);
  b.stickSkinTemplate = Placed(OT::MakeStickSkin("StickSkin", root), OppositeType::STICK_SKIN);
  b.obsTemplate = Placed(OT::MakeObstacle<ObsChallenge>("Obstacle", root, false), OppositeType::OBSTACLE);
  b.divObsTemplate = Placed(OT::MakeObstacle<DivObsChallenge>("DivObstacle", root, true), OppositeType::DIV_OBS);
  b.itemTemplate = Placed(OT::MakeItem("Item", root), OppositeType::ITEM);
  b.treasureTemplate = Placed(OT::MakeTreasure("Treasure", root), OppositeType::TREASURE);
  b.girlTemplate = Placed(OT::MakeGirl("Girl", root, art ? &art->girl : nullptr), OppositeType::GIRL);
  b.diamondTemplate = Placed(OT::MakeDiamond("Diamond", root), OppositeType::DIAMOND);
  // Cleared first, as the boss list is below, so a second call replaces the templates instead of
  // adding to them.
  b.monsterTemplates.clear();
  for (int i = 0; i < monsterCount; ++i)
    b.monsterTemplates.push_back(
        Placed(OT::MakeMonster("Monster " + std::to_string(i), root, art ? Cycle(art->monsters, i) : nullptr),
               OppositeType::MONSTER));
  b.bossTemplates.clear();
  for (int i = 0; i < bossCount; ++i)
    b.bossTemplates.push_back(OT::MakeBoss("Boss " + std::to_string(i), root, art ? Cycle(art->bosses, i) : nullptr));
  // The rainbow goal's boss follows the giant bosses (kRainbowBossId in level data).
  BossChallenge* rainbow = OT::MakeBoss("Rainbow Boss", root, art ? &art->rainbowBoss : nullptr);
  // Its horn stands above the rig's bones: the number goes over the horn, not on it.
  if (rainbow->strengthText) {
    Node* t = rainbow->strengthText->node();
    t->SetLocalPosition(t->localPosition() + Vec3{0, kRainbowNumberLift, 0});
  }
  // Pushed after the loop, so its index equals bossCount: with 2 bosses they take 0 and 1 and the
  // rainbow boss takes 2.
  b.bossTemplates.push_back(rainbow);
  return root;
}

// Writes each rule to the project's layer table and, when there is one, to the running physics
// world, so the two agree. The exception for dead bodies must come after the loop, which would
// otherwise switch that pair off again.
void SetUpBattleLayers(PhysicsLayers& layers, PhysicsWorld* world) {
  layers.SetName(BattleLayers::Wall, BattleLayers::WallName);
  layers.SetName(BattleLayers::Ground, BattleLayers::GroundName);
  layers.SetName(BattleLayers::TowerSolid, BattleLayers::TowerSolidName);
  layers.SetName(BattleLayers::DeadBody, BattleLayers::DeadBodyName);
  auto set = [&](int a, int b, bool on) {
    layers.SetCollision(a, b, on);
    if (world) world->SetLayerCollision(a, b, on);
  };
  for (int i = 0; i < kMaxPhysicsLayers; ++i) {
    set(BattleLayers::Wall, i, false);  // tap areas are only ever queried
    set(BattleLayers::TowerSolid, i, false);
  }
  set(BattleLayers::TowerSolid, BattleLayers::DeadBody, true);
}

ChallengeLevelManager* BattleTemplates::CreateBattle(int monsterCount, int bossCount, const OccupantArt* art) {
  SetUpBattleLayers(PhysicsLayers::Project(), Physics2D::World());
  CreateNode("ChallengeCoreGameManager")->AddComponent<ChallengeCoreGameManager>();
  CreateNode("NumberSpacer")->AddComponent<NumberSpacer>();
  CreateNode("TapAnswers")->AddComponent<TapAnswers>();
  OrthoCamera::CreateMain();
  auto* builder = CreateNode("ChallengeLevelManager")->AddComponent<ChallengeLevelManager>();
  builder->floorAboveAll = CreateNode("FloorAboveAll");
  builder->ground = CreateNode("Ground");
  builder->ground->layer = BattleLayers::Ground;
  // Comes last because it fills in the builder's fields, so the builder has to exist by now.
  Create(*builder, monsterCount, bossCount, art);
  return builder;
}

}  // namespace tb
