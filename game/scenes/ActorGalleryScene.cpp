/*
 * Lays out a grid of live battle actors and keeps their animations cycling. BuildActorGalleryScene
 * first calls BuildBattleCast, which sets up the catalogues, the save record and the templates,
 * then copies templates onto tiles and records those tiles, with their lists of timed moves, in an
 * ActorGalleryDirector. After that the director works alone: Start plays a first move per tile,
 * Update counts frame time and steps on, and Play turns a move's name into a call on whichever
 * actor component the node carries. The names in the step lists and in Play have to agree.
 */
#include "game/scenes/ActorGalleryScene.h"
#include "game/ui/Palette.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer2D.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "engine/storage/SettingsStore.h"
#include "game/actors/ActorArt.h"
#include "game/actors/ActorServices.h"
#include "game/actors/AttackAnimations.h"
#include "game/actors/BossChallenge.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/actors/OccupantTemplates.h"
#include "game/battle/BattleTemplates.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/OrthoCamera.h"
#include "game/content/Assets.h"
#include "game/content/ContentLoader.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/SoundConfig.h"
#include "game/foundation/Vibration.h"

namespace tb {

namespace {

constexpr Color kSky = Color::Hex(0x8ED8FF);
constexpr int kLayerBack = -10, kLayerLabels = 5;

// The grid: four columns of tiles, then two rows of armed heroes.
constexpr float kViewHalfHeight = 8.9f;
constexpr float kColumnWidth = 2.4f;
constexpr float kTileHeight = 2.05f, kTilePitch = 2.15f;
constexpr float kGridTop = 7.85f;
constexpr float kBand = 0.42f;  // the strip the actor stands on and its label sits in
constexpr int kHeroesPerRow = 6;
constexpr float kHeroTileHeight = 1.65f, kHeroTilePitch = 1.72f;

// Tile colours by family: flat pastels, so the actors' own colours stay the loudest.
constexpr Color kFighterTile = Color::Hex(0xFFF3D6), kMonsterTile = Color::Hex(0xDDF7CF),
                kBossTile = Color::Hex(0xFFDCE0), kPickupTile = Color::Hex(0xDCEBFF),
                kHazardTile = Color::Hex(0xEEE2FF);

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

Color Darker(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

TextRenderer* AddLabel(const std::string& text, Vec3 pos, float size, Color color, float outline = 0) {
  Node* n = CreateNode("Label");
  n->SetLocalPosition(pos);
  auto* t = n->AddComponent<TextRenderer>();
  t->sortingLayer = kLayerLabels;
  t->text = text;
  t->face = FontFace::ExtraBold;
  t->style.size = size;
  t->style.color = color;
  t->style.outlineWidth = outline;
  t->style.outlineColor = kInk;
  return t;
}

void AddTileBack(Vec2 center, Vec2 size, Color fill) {
  Node* n = CreateNode("Tile");
  n->SetLocalPosition({center.x, center.y, 0});
  auto* r = n->AddComponent<ShapeRenderer>();
  r->sortingLayer = kLayerBack;
  const Vec2 h = size * 0.5f;
  // Painted back to front: an ink slab, the fill inset by 0.05 so that a border of ink remains,
  // the darker standing strip up to kBand, and a 0.03 line along the strip's top edge. Changing
  // the order would bury the strip under the fill.
  r->shape.RoundedRect({-h.x, -h.y}, {h.x, h.y}, 0.16f, kInk)
      .RoundedRect({-h.x + 0.05f, -h.y + 0.05f}, {h.x - 0.05f, h.y - 0.05f}, 0.12f, fill)
      .RoundedRect({-h.x + 0.05f, -h.y + 0.05f}, {h.x - 0.05f, -h.y + kBand}, 0.12f, Darker(fill, 0.86f))
      .Rect({-h.x + 0.05f, -h.y + kBand - 0.03f}, {h.x - 0.05f, -h.y + kBand}, Darker(fill, 0.7f));
}

// A copy of a template scaled up `k` times, standing on a tile's strip.
template <class T>
T* Place(const T& templ, Vec2 feet, float k) {
  T* a = Instantiate(templ, nullptr);
  Node* n = a->node();
  n->SetPosition({feet.x, feet.y, 0});
  n->SetLocalScale(n->localScale() * k);
  return a;
}

const AnimConfig* Anims() { return AnimConfig::Exists() ? AnimConfig::instance : nullptr; }

std::string AttackOf(const WeaponData& w) {
  if (!AttackAnimManager::Exists()) return "";
  return AttackAnimManager::instance->GetAttackAnimData(w, 0).anim;
}

std::string WeaponName(int id) {
  const AnimConfig* cfg = Anims();
  return cfg ? Upper(cfg->GetWeaponSkin(id)) : std::to_string(id);
}

}  // namespace

// ------------------------------------------------------------------ cast

ChallengeLevelManager* BuildBattleCast(std::vector<std::string>& errors) {
  // The order matters here: the skin lists are filled first, LoadData then works on a record that
  // matches them, and the body colours read from those lists go into the skin catalogue before the
  // battle templates are made. A loader that fails adds to errors and the build goes on without
  // its part.
  const std::string assets = AssetsDir();
  Node* catalogue = CreateNode("BattleCatalogue");
  auto* anims = catalogue->AddComponent<AnimConfig>();
  auto* attacks = catalogue->AddComponent<AttackAnimManager>();
  catalogue->AddComponent<PlayerAnimControl>();
  auto* skins = catalogue->AddComponent<SkinConfig>();
  LoadAnimConfig(*anims, assets, errors);
  if (auto list = LoadAttackAnimCatalogue(assets, errors)) attacks->SetCatalogue(*list);

  // The run's data manager when one is kept; otherwise a throwaway one, so looking never touches the save.
  DataManager* dm = DataManager::Exists() ? DataManager::instance : nullptr;
  if (!dm) {
    // Static, so the store outlives this call, as the DataManager is handed the object behind the
    // pointer. A later build without a kept manager gets the same store again.
    static std::unique_ptr<SettingsStore> store = SettingsStore::InMemory();
    dm = CreateNode("DataManager")->AddComponent<DataManager>(*store);
  }
  // The record grows its unlock lists to the four catalogues, so all four come with it.
  const std::pair<ListSkinData*, const char*> lists[] = {
      {&dm->headData, "head"}, {&dm->bodyData, "body"}, {&dm->setData, "set"}, {&dm->weaponData, "weapon"}};
  for (auto [list, name] : lists) {
    // A kept manager that already has its lists is left as it is; just the empty ones are read
    // from disk. A file that can't be read or parsed leaves its list empty.
    if (!list->skinDatas.empty()) continue;
    const std::string file = assets + "/skins/" + name + ".json";
    if (auto text = ContentLoader::ReadText(file, errors))
      if (auto parsed = ContentLoader::ParseSkinList(*text, file, list->type, errors)) *list = *parsed;
  }
  dm->LoadData();
  attacks->BindSaveRecord(*dm);

  std::vector<Color> colorsById;
  for (const SkinData& s : dm->bodyData.skinDatas) {
    if (s.id < 0) continue;
    // The vector is indexed by skin id and grows to fit, with white in the gaps: ids 0 and 3 give
    // four entries, of which 1 and 2 stay white. The negative check above has to come first, since
    // the cast would turn -1 into a huge index.
    if (static_cast<size_t>(s.id) >= colorsById.size()) colorsById.resize(s.id + 1, Color::White());
    colorsById[s.id] = s.color;
  }
  if (colorsById.empty()) colorsById.push_back(Color::White());
  LoadBodySkins(*skins, assets, colorsById, errors);

  catalogue->AddComponent<SoundConfig>();
  catalogue->AddComponent<VibrationManager>()->dataManager = dm;

  std::optional<std::vector<WeaponArt>> weaponArt = LoadWeaponArt(assets, errors);
  std::optional<OccupantArt> art = LoadOccupantArt(assets, errors);
  ChallengeLevelManager* builder = BattleTemplates::CreateBattle(3, 2, art ? &*art : nullptr);
  builder->dataManager = dm;
  OccupantTemplates::RegisterSprites(weaponArt ? &*weaponArt : nullptr, &dm->bodyData);
  return builder;
}

// ------------------------------------------------------------------ scene

void BuildActorGalleryScene(Scene& scene) {
  RenderWorld& world = scene.Service<RenderWorld>();
  world.camera.backgroundColor = kSky;

  std::vector<std::string> errors;
  ChallengeLevelManager* b = BuildBattleCast(errors);
  for (const std::string& e : errors) spdlog::error("actor gallery: {}", e);
  if (OrthoCamera* cam = OrthoCamera::Main()) {
    // Centred on the origin with a half height of 8.9, the camera sees y from -8.9 to 8.9; the
    // grid hangs from 7.85 and the title sits at 8.35.
    cam->node()->SetPosition({0, 0, -10});
    cam->orthographicSize = kViewHalfHeight;
  }

  Node* directorNode = CreateNode("ActorGallery");
  auto* d = directorNode->AddComponent<ActorGalleryDirector>();
  AddLabel("ACTOR GALLERY", {0, kGridTop + 0.5f, 0}, 0.5f, Color::White(), 0.07f);

  using Steps = std::vector<ActorGalleryDirector::Step>;
  // Each entry is a move name and its seconds on show. Play compares these names literally and per
  // actor type, so a name that its branch doesn't know changes nothing and the former animation
  // stays: a stick man knows win, the hero dance.
  const Steps fighter = {{"idle", 1.2f}, {"attack", 1.4f}, {"hit", 0.8f}, {"win", 1.4f}};
  const Steps heroSteps = {{"idle", 1.2f}, {"attack", 1.4f}, {"hit", 0.8f}, {"dance", 1.6f}};
  const Steps creature = {{"idle", 1.2f}, {"attack", 1.3f}, {"hit", 0.8f}};
  const Steps rainbow = {{"idle", 1.2f}, {"attack", 1.3f}, {"fart", 1.6f}, {"hit", 0.8f}};
  const Steps girl = {{"idle", 1.2f}, {"dance", 1.6f}, {"kick", 1.2f}};

  // Tiles in reading order: column and width in columns.
  int slot = 0;
  auto tileBox = [&](int span, float& left, Vec2& center, Vec2& size) {
    // A tile that doesn't fit in the rest of the row moves to the next one: at slot 3 with span 2,
    // 3 + 2 is over 4, so slot becomes 4, the start of row 1, and one cell stays empty.
    if (slot % 4 + span > 4) slot += 4 - slot % 4;
    const int row = slot / 4, col = slot % 4;
    slot += span;
    left = -2 * kColumnWidth + col * kColumnWidth;
    size = {span * kColumnWidth - 0.1f, kTileHeight};
    // For slot 6 and span 1 that is row 1, column 2: left is 0, the centre x is 1.2 and the centre
    // y is 7.85 - 2.15 - 1.025 = 4.675.
    center = {left + span * kColumnWidth * 0.5f, kGridTop - row * kTilePitch - kTileHeight * 0.5f};
  };
  auto addTile = [&](const std::string& label, const char* kind, Component* actor, Vec2 center, Vec2 size, Color fill,
                     Steps steps) {
    AddTileBack(center, size, fill);
    AddLabel(label, {center.x, center.y - size.y * 0.5f + kBand * 0.5f + 0.02f, 0}, 0.2f, kInk);
    ActorGalleryDirector::Tile t;
    t.label = label;
    t.kind = kind;
    t.actor = actor ? actor->node() : nullptr;
    t.center = center;
    t.size = size;
    t.fill = fill;
    t.band = kBand;
    t.steps = std::move(steps);
    d->tiles.push_back(std::move(t));
  };
  // One tile holding one actor of a template; null templates still get their tile, so gaps show.
  auto single = [&](const std::string& label, const char* kind, auto* templ, float k, Color fill, Steps steps,
                    int span = 1) -> decltype(templ) {
    float left;
    Vec2 center, size;
    tileBox(span, left, center, size);
    // The feet go on the upper edge of the strip, kBand above the tile's bottom, which leaves the
    // strip below them free for the label.
    const Vec2 feet{center.x, center.y - size.y * 0.5f + kBand};
    decltype(templ) a = templ ? Place(*templ, feet, k) : nullptr;
    addTile(label, kind, a, center, size, fill, std::move(steps));
    return a;
  };

  // Fighters: the hero and stick men, each with another weapon.
  if (ChallengePlayer* hero =
          single("HERO", "ChallengePlayer", b->playerTemplate.get(), 1.05f, kFighterTile, heroSteps)) {
    hero->SetUp(25, 25);
    hero->EquipWeapon(1);
  }
  const int stickWeapons[] = {1, 2, 6};
  const int stickStrengths[] = {8, 14, 30};
  for (int i = 0; i < 3; ++i) {
    if (auto* s = single("STICK " + WeaponName(stickWeapons[i]), "StickChallenge", b->stickTemplate.get(), 1.05f,
                         kFighterTile, fighter))
      s->Setup(stickStrengths[i], stickWeapons[i]);
  }
  const char* monsterNames[] = {"SLIME", "OGRE", "SPIDER"};
  const int monsterStrengths[] = {12, 20, 35};
  // Bounded by three as well as by the template count, because the name and strength arrays hold
  // three entries. The index doubles as Setup's second argument.
  for (size_t i = 0; i < b->monsterTemplates.size() && i < 3; ++i) {
    if (auto* m = single(std::string("MONSTER ") + monsterNames[i], "MonsterChallenge", b->monsterTemplates[i].get(),
                         1.1f, kMonsterTile, creature))
      m->Setup(monsterStrengths[i], static_cast<int>(i));
  }
  if (auto* g = single("GIRL", "GirlChallenge", b->girlTemplate.get(), 1.45f, kMonsterTile, girl)) g->Setup(0, 0);

  // The roof's actors: the two giant bosses, the rainbow boss holding a girl.
  const char* bossNames[] = {"BOSS GOLEM", "BOSS BRUTE", "RAINBOW BOSS"};
  const int bossStrengths[] = {120, 200, 300};
  for (size_t i = 0; i < b->bossTemplates.size() && i < 3; ++i) {
    const bool isRainbow = i == 2;
    float left;
    Vec2 center, size;
    tileBox(2, left, center, size);
    const float floorY = center.y - size.y * 0.5f + kBand;
    // Placed without single, which centres its actor: the rainbow boss stands 0.5 left of centre
    // so that the girl fits at 0.75 to the right in the same double-width box.
    BossChallenge* boss =
        Place(*b->bossTemplates[i], {center.x - (isRainbow ? 0.5f : 0), floorY}, isRainbow ? 0.76f : 0.8f);
    boss->SetUp(bossStrengths[i]);
    addTile(bossNames[i], "BossChallenge", boss, center, size, kBossTile, isRainbow ? rainbow : creature);
    if (isRainbow && b->girlTemplate) {
      GirlChallenge* held = Place(*b->girlTemplate, {center.x + 0.75f, floorY}, 1.2f);
      held->Help();
      // Her own tile entry shares the boss's box: the rainbow goal shows them together.
      ActorGalleryDirector::Tile t;
      t.label = "GIRL HELD";
      t.kind = "GirlChallenge";
      t.actor = held->node();
      t.center = center;
      t.size = size;
      t.fill = kBossTile;
      t.band = kBand;
      // A lone step is never replayed, as Update skips tiles with fewer than two, so she holds the
      // help pose and the 10 seconds never run out. The entry is pushed directly because addTile
      // would draw a second background and label.
      t.steps = {{"help", 10}};
      d->tiles.push_back(std::move(t));
    }
  }
  if (auto* t = single("TREASURE", "TreasureChallenge", b->treasureTemplate.get(), 1.5f, kPickupTile, {}))
    t->Setup(50, 0);
  if (auto* g = single("DIAMOND", "DiamondChallenge", b->diamondTemplate.get(), 1.4f, kPickupTile, {})) g->Setup(0, 0);

  // Pickups and hazards.
  if (auto* w = single("WEAPON", "WeaponChallenge", b->weaponTemplate.get(), 1.25f, kPickupTile, {})) w->Setup(10, 2);
  if (auto* w = single("AD WEAPON", "WeaponAdChallenge", b->weaponAdTemplate.get(), 1.25f, kPickupTile, {}))
    w->Setup(20, 7);
  if (auto* s = single("SKIN", "StickSkinChallenge", b->stickSkinTemplate.get(), 1.25f, kPickupTile, {}))
    s->Setup(15, 1);
  if (auto* it = single("ITEM", "ItemChallenge", b->itemTemplate.get(), 1.25f, kPickupTile, {})) it->Setup(2, 0);
  if (auto* o = single("OBSTACLE", "ObsChallenge", b->obsTemplate.get(), 1.25f, kHazardTile, {})) o->Setup(5, 0);
  if (auto* o = single("DIVIDER", "DivObsChallenge", b->divObsTemplate.get(), 1.25f, kHazardTile, {})) o->Setup(2, 0);
  if (auto* s =
          single("STICK " + WeaponName(4), "StickChallenge", b->stickTemplate.get(), 1.05f, kFighterTile, fighter))
    s->Setup(45, 4);
  if (auto* s =
          single("STICK " + WeaponName(8), "StickChallenge", b->stickTemplate.get(), 1.05f, kFighterTile, fighter))
    s->Setup(60, 8);

  // Every weapon in the hero's hand, its id as the number.
  const int weaponCount = Anims() ? static_cast<int>(Anims()->allWeaponsScript.allWeapons.size()) : 0;
  // Adding 3 before dividing rounds up to whole rows: with 24 slots taken, six rows end the grid
  // and rowsTop is 7.85 - 12.9 - 0.05 = -5.1. Two hero rows then reach down to -8.47, just inside
  // the camera's lower edge of -8.9.
  const float rowsTop = kGridTop - ((slot + 3) / 4) * kTilePitch - 0.05f;
  const float heroColumn = 4 * kColumnWidth / kHeroesPerRow;
  // Positions in allWeapons serve as weapon ids. Without an AnimConfig the count is 0 and the hero
  // rows are left out.
  for (int id = 0; id < weaponCount && b->playerTemplate; ++id) {
    const int row = id / kHeroesPerRow, col = id % kHeroesPerRow;
    const Vec2 center{-2 * kColumnWidth + (col + 0.5f) * heroColumn,
                      rowsTop - row * kHeroTilePitch - kHeroTileHeight * 0.5f};
    const Vec2 size{heroColumn - 0.1f, kHeroTileHeight};
    ChallengePlayer* hero = Place(*b->playerTemplate, {center.x - 0.1f, center.y - size.y * 0.5f + kBand}, 0.78f);
    hero->SetUp(id, id);
    hero->EquipWeapon(id);
    // Half start on their attack, so a still frame shows both poses.
    Steps steps = id % 2 ? Steps{{"attack", 1.6f}, {"idle", 1.2f}} : Steps{{"idle", 1.2f}, {"attack", 1.6f}};
    addTile(WeaponName(id), "ChallengePlayer", hero, center, size, kFighterTile, std::move(steps));
  }
}

// ------------------------------------------------------------------ director

void ActorGalleryDirector::Start() {
  // Neighbours start at different points of their cycles, so one frame shows many poses.
  for (size_t i = 0; i < tiles.size(); ++i) {
    Tile& t = tiles[i];
    if (t.steps.empty()) continue;
    // Tile 5 with three steps starts on step 2 with 0.23 * 5 = 1.15 seconds already spent. When
    // that is more than the step lasts, the first Update moves on.
    t.step = i % t.steps.size();
    t.stepTime = 0.23f * static_cast<float>(i % 7);
    Play(t, t.steps[t.step].move);
  }
}

void ActorGalleryDirector::Update() {
  const float dt = Time::deltaTime();
  for (Tile& t : tiles) {
    // One step or none means nothing to cycle; the check also keeps the index and the modulo below
    // off an empty list.
    if (t.steps.size() < 2) continue;
    t.stepTime += dt;
    if (t.stepTime < t.steps[t.step].seconds) continue;
    // Reset to zero instead of carrying the surplus, so a long frame advances a tile by one step
    // at most.
    t.stepTime = 0;
    t.step = (t.step + 1) % t.steps.size();
    Play(t, t.steps[t.step].move);
  }
}

void ActorGalleryDirector::Play(Tile& tile, const std::string& move) {
  Node* n = tile.actor.get();
  const AnimConfig* cfg = Anims();
  if (!n || !cfg) return;
  // The first component found decides which moves exist, and its branch returns. Some moves go
  // through the actor's own methods; the rest set an animation on its rig directly.
  if (auto* hero = n->GetComponent<ChallengePlayer>()) {
    SkeletonAnimation* rig = hero->playerSkeleton.get();
    if (move == "idle") hero->PlayWeaponIdle();
    if (move == "attack") ActorServices::SetAnimation(rig, AttackOf(hero->currentWeapon), false);
    if (move == "hit") hero->GetHit();
    if (move == "dance") hero->DanceClub();
    return;
  }
  if (auto* stick = n->GetComponent<StickChallenge>()) {
    SkeletonAnimation* rig = stick->enemySkeleton.get();
    if (move == "idle") ActorServices::SetAnimation(rig, cfg->GetIdleAnim(stick->weaponData).anim, true);
    if (move == "attack") ActorServices::SetAnimation(rig, AttackOf(stick->weaponData), false);
    if (move == "hit") stick->GetHit();
    if (move == "win") stick->Win();
    return;
  }
  // Monsters, bosses and the girl carry their own attack data, unlike the hero and the stick men,
  // whose attack is looked up from the weapon in hand.
  if (auto* monster = n->GetComponent<MonsterChallenge>()) {
    SkeletonAnimation* rig = monster->monsterSekeleton.get();
    if (move == "idle") ActorServices::SetAnimation(rig, monster->idleAnim.anim, true);
    if (move == "attack") ActorServices::SetAnimation(rig, monster->attackAnimData.anim, false);
    if (move == "hit") monster->GetHit();
    return;
  }
  if (auto* boss = n->GetComponent<BossChallenge>()) {
    if (move == "idle") boss->SetAnimation(boss->idleAnim.anim, true, 1);
    if (move == "attack") boss->SetAnimation(boss->attackAnimData.anim, false, 1);
    if (move == "fart") boss->SetAnimation(cfg->rainbowFartAnimData.anim, false, 1);
    if (move == "hit") boss->GetHit();
    return;
  }
  if (auto* girl = n->GetComponent<GirlChallenge>()) {
    SkeletonAnimation* rig = girl->girlSkeleton.get();
    if (move == "idle") girl->Idle();
    if (move == "help") girl->Help();
    if (move == "dance") ActorServices::SetAnimation(rig, cfg->girlDance.anim, true);
    if (move == "kick") ActorServices::SetAnimation(rig, girl->attackAnimData.anim, false);
  }
}

}  // namespace tb
