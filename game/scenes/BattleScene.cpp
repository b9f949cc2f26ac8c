/*
 * Assembles a playable battle and starts it. BuildBattleScene wires the managers, templates,
 * backdrop and tutorial captions together and leaves a BattleDirector behind, whose Start picks
 * and builds the level and may attach a BattleTapFeeder to replay wall taps. BattleLaunch is the
 * shared record of launch options; its consumed flag confines the level number overrides and the
 * scripted taps to the first battle. From then on the two components work in LateUpdate: the
 * director copies each wall's state to its picture, and the feeder presses the next tap once the
 * one before was accepted or given up.
 */
#include "game/scenes/BattleScene.h"
#include "game/ui/Palette.h"

#include "game/battle/BattleHost.h"

#include "engine/physics/PhysicsLayers.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Renderer2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/actors/AttackAnimations.h"
#include "game/actors/BossChallenge.h"
#include "game/actors/CameraMovement.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/actors/OccupantTemplates.h"
#include "game/actors/TutorialHand.h"
#include "game/battle/BattleLayers.h"
#include "game/battle/BattleTemplates.h"
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/ChallengeWall.h"
#include "game/battle/OrthoCamera.h"
#include "game/battle/rules/Solver.h"
#include "game/content/Assets.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/SoundConfig.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/Vibration.h"
#include "game/services/AdScreens.h"
#include "game/services/AdsManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/ui/UiTheme.h"

namespace tb {

namespace {

// Sorting layers of the battle's world, back to front; the actors draw from 0 up.
constexpr int kLayerSky = -10, kLayerFar = -8, kLayerGround = -6, kLayerCells = -4, kLayerWalls = -3, kLayerHints = -2;
constexpr float kGroundTop = -3.5f;  // the bottom row's floor line
constexpr float kPitch = 1.425f;

ShapeRenderer* AddShape(const char* name, Node* parent, Vec3 pos, int layer) {
  Node* n = CreateNode(name, parent);
  n->SetLocalPosition(pos);
  auto* r = n->AddComponent<ShapeRenderer>();
  r->sortingLayer = layer;
  return r;
}

void DrawCloud(VectorSprite& s, float w) {
  const Color shade = Color::Hex(0xD6ECFF), white = Color::White();
  // The shaded shapes come first and the white ones are set about 0.05 higher, which leaves a
  // shaded rim below. The factor w stretches the body and the spacing of the puffs, not their
  // radii.
  s.RoundedRect({-0.8f * w, -0.32f}, {0.8f * w, 0.06f}, 0.19f, shade)
      .Circle({-0.42f * w, -0.02f}, 0.3f, shade)
      .Circle({0.05f * w, 0.13f}, 0.4f, shade)
      .RoundedRect({-0.8f * w, -0.26f}, {0.8f * w, 0.1f}, 0.18f, white)
      .Circle({-0.42f * w, 0.03f}, 0.3f, white)
      .Circle({0.05f * w, 0.19f}, 0.4f, white)
      .Circle({0.48f * w, 0.01f}, 0.28f, white);
}

void BuildBackdrop() {
  // Wide enough for the most zoomed-out opening of a tall tower.
  const Vec2 skyMin{-40, -20}, skyMax{40, 45};
  // Two gradients meet at y = 4 in the same blue, so the seam doesn't show.
  AddShape("Sky", nullptr, {0, 0, 0}, kLayerSky)
      ->shape
      .Rect(skyMin, {skyMax.x, 4},
            LinearGradient::Vertical(skyMin, {skyMax.x, 4}, Color::Hex(0xD8F4FF), Color::Hex(0x8FD0FF)))
      .Rect({skyMin.x, 4}, skyMax,
            LinearGradient::Vertical({skyMin.x, 4}, skyMax, Color::Hex(0x8FD0FF), Color::Hex(0x2F6FD0)));
  ShapeRenderer* sun = AddShape("Sun", nullptr, {3.2f, 6.5f, 0}, kLayerSky);
  sun->orderInLayer = 1;
  sun->shape.Circle({0, 0}, 1.3f, Color(1, 1, 0.85f, 0.2f))
      .Circle({0, 0}, 1.0f, Color(1, 1, 0.8f, 0.35f))
      .Circle({0, 0}, 0.75f, Color::Hex(0xFFE45C))
      .Circle({-0.18f, 0.18f}, 0.42f, Color::Hex(0xFFF1A6));
  const Vec3 clouds[] = {{-3.6f, 5.2f, 0}, {2.4f, 9.5f, 0}, {-2.2f, 12.5f, 0}, {4.5f, 2.8f, 0}};
  for (size_t i = 0; i < std::size(clouds); ++i) {
    ShapeRenderer* c = AddShape("Cloud", nullptr, clouds[i], kLayerSky);
    c->orderInLayer = 2;
    DrawCloud(c->shape, i % 2 ? 0.8f : 1.1f);
  }
  ShapeRenderer* hills = AddShape("Hills", nullptr, {0, kGroundTop, 0}, kLayerFar);
  hills->shape.Ellipse({-6.5f, 0.2f}, {4.5f, 2.4f}, Color::Hex(0x9BDC74))
      .Ellipse({6.8f, 0.1f}, {5.0f, 2.9f}, Color::Hex(0x86CF60))
      .Ellipse({0, -0.3f}, {9.0f, 1.3f}, Color::Hex(0x74C257));

  ShapeRenderer* ground = AddShape("GroundPicture", nullptr, {0, kGroundTop, 0}, kLayerGround);
  const Vec2 dirtMin{-40, -20}, dirtMax{40, 0};
  ground->shape
      .Rect(dirtMin, dirtMax, LinearGradient::Vertical(dirtMin, dirtMax, Color::Hex(0x6A3A1C), Color::Hex(0xD9A066)))
      .Ellipse({-3.1f, -0.6f}, {0.3f, 0.12f}, Color::Hex(0xC58A55))
      .Ellipse({2.6f, -0.9f}, {0.25f, 0.1f}, Color::Hex(0xC58A55))
      .Rect({-40, -0.22f}, {40, 0.06f}, Color::Hex(0x4E9A35))
      .Rect({-40, -0.14f}, {40, 0.08f}, Color::Hex(0x6CC24A));
  // A safety net under the tower: a falling body never drops out of the world.
  Node* net = CreateNode("GroundCollider");
  net->layer = BattleLayers::Ground;
  // The box is 1 high and centred 0.55 below the floor line, which puts its top at -3.55, just
  // under the tower's lowest floor.
  net->SetPosition({0, kGroundTop - 0.5f - 0.05f, 0});
  auto* box = net->AddComponent<BoxCollider2D>();
  box->size = {80, 1};
  box->friction = 0.8f;
  box->Rebuild();
}

// Pictures for the cell and wall templates, so every copy carries one.
void DressTemplates(ChallengeLevelManager& b) {
  auto dressFloor = [](ChallengeFloor* f, bool blocked) {
    if (!f) return;
    // Hung on the template before any level is built, so the copies made later bring the picture
    // along. The picture spans one kPitch up and to the right of the cell's origin.
    ShapeRenderer* r = AddShape("Picture", f->node(), {0, 0, 0}, kLayerCells);
    const Vec2 lo{0, 0}, hi{kPitch, kPitch};
    if (blocked) {
      r->shape.Rect(lo, hi, LinearGradient::Vertical(lo, hi, Color::Hex(0x4A4A56), Color::Hex(0x6E6E7C)))
          .Line({0.3f, 0.3f}, {kPitch - 0.3f, kPitch - 0.3f}, Color::Hex(0x3A3A44), 0.09f)
          .Line({0.3f, kPitch - 0.3f}, {kPitch - 0.3f, 0.3f}, Color::Hex(0x3A3A44), 0.09f);
    } else {
      r->shape.Rect(lo, hi, LinearGradient::Vertical(lo, hi, Color::Hex(0xC9B48E), Color::Hex(0xF1E4C6)))
          .RoundedRect({0.45f, 0.72f}, {0.98f, 1.18f}, 0.22f, Color::Hex(0xE2D1AE));
    }
  };
  dressFloor(b.floorTemplate.get(), false);
  dressFloor(b.blockedFloorTemplate.get(), true);
  for (ChallengeWall* w : {b.xWallTemplate.get(), b.yWallTemplate.get()}) {
    if (!w) continue;
    const Vec2 h = w->size * 0.5f;
    auto* r = w->node()->AddComponent<ShapeRenderer>();
    r->sortingLayer = kLayerWalls;
    // The corner radius is half the shorter side, so the ends are fully round: a wall of 0.2 by
    // 1.4 gets a radius of 0.1.
    r->shape.RoundedRect(-h, h, std::min(h.x, h.y), Color::Hex(0x8A6A4A))
        .RoundedRectOutline(-h, h, std::min(h.x, h.y), kInk.WithAlpha(0.6f), 0.03f);
    if (w->recommend) {
      auto* hint = w->recommend->AddComponent<ShapeRenderer>();
      hint->sortingLayer = kLayerHints;
      // The hint is 0.06 larger on each side and one layer nearer, so it lies over the wall's
      // picture.
      const Vec2 g = h + Vec2{0.06f, 0.06f};
      hint->shape.RoundedRect(-g, g, std::min(g.x, g.y), Color::Hex(0xFFE45C).WithAlpha(0.85f))
          .RoundedRectOutline(-g, g, std::min(g.x, g.y), Color::White(), 0.04f);
    }
  }
}

Text* AddCaption(Node* canvas, const char* name, const std::string& s) {
  Node* n = CreateUiNode(name, canvas);
  RectTransform* rt = GetRect(n);
  // Below the level screen's top bar (back, level badge, goal, restart, power, skip).
  rt->anchoredPosition = {0, 440};
  rt->sizeDelta = {1000, 160};
  auto* t = n->AddComponent<Text>();
  // The screens' caption look.
  const UiTheme& theme = UiTheme::Current();
  if (const UiTextStyle* style = theme.Text("caption")) theme.ApplyText(*style, *t);
  t->text = s;
  // Set after the theme style, so this size wins over the style's.
  t->fontSize = 64;
  n->SetActive(false);
  return t;
}

bool Contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

}  // namespace

BattleLaunch& BattleLaunch::Get() {
  // One instance for the whole process, so consumed stays set when the scene is built again.
  static BattleLaunch launch;
  return launch;
}

void BuildBattleScene(Scene& scene) { BuildBattleScene(scene, BattleLaunch::Get().mainGame); }

void BuildBattleScene(Scene& scene, bool mainGame) {
  // The walls' tap areas are only ever queried; letting them touch bodies would make every
  // falling ragdoll test against them each step.
  PhysicsLayers& layers = PhysicsLayers::Project();
  layers.SetName(BattleLayers::Wall, BattleLayers::WallName);
  layers.SetName(BattleLayers::Ground, BattleLayers::GroundName);
  for (int i = 0; i < kMaxPhysicsLayers; ++i) layers.SetCollision(BattleLayers::Wall, i, false);
  RenderWorld& world = scene.Service<RenderWorld>();
  world.camera.backgroundColor = Color::Hex(0x8FD0FF);
  const BattleLaunch& launch = BattleLaunch::Get();
  std::vector<std::string> errors;
  const std::string assets = AssetsDir();

  // The managers the loading screen keeps; made here when the battle is the first screen.
  DataManager* data = DataManager::Exists() ? DataManager::instance : nullptr;
  if (!data) {
    // Kept like the loading screen's, so a replay sees the progress of the last battle.
    Node* kept = CreateNode("Managers");
    data = kept->AddComponent<DataManager>();
    // The skin lists are filled here, but the record isn't loaded: BattleDirector::Start calls
    // LoadData once it sees isLoaded unset.
    const GameContent& c = Content();
    data->headData = c.headData;
    data->bodyData = c.bodyData;
    data->setData = c.setData;
    data->weaponData = c.weaponData;
    data->isDontDestroy = true;
    kept->AddComponent<AdsManager>();
    kept->AddComponent<AnalyticsManager>();
    SceneManager::DontDestroyOnLoad(kept);
  }
  Node* managers = CreateNode("BattleManagers");
  // Needed when a DataManager was kept without these two; the checks prevent a second copy beside
  // a kept one.
  if (!AdsManager::Exists()) managers->AddComponent<AdsManager>();
  if (!AnalyticsManager::Exists()) managers->AddComponent<AnalyticsManager>();
  managers->AddComponent<SoundManager>()->dataManager = data;
  managers->AddComponent<SoundConfig>();
  managers->AddComponent<VibrationManager>()->dataManager = data;
  auto* anims = managers->AddComponent<AnimConfig>();
  if (!LoadAnimConfig(*anims, assets, errors)) spdlog::error("battle: the animation configuration is incomplete");
  auto* attacks = managers->AddComponent<AttackAnimManager>();
  // Bound to the manager, since its save record may not be loaded until BattleDirector::Start.
  attacks->BindSaveRecord(*data);
  if (auto catalogue = LoadAttackAnimCatalogue(assets, errors)) attacks->SetCatalogue(*catalogue);
  managers->AddComponent<PlayerAnimControl>();
  auto* skins = managers->AddComponent<SkinConfig>();
  std::vector<Color> colors;
  for (const SkinData& s : data->bodyData.skinDatas) {
    if (s.id < 0) continue;
    if (static_cast<size_t>(s.id) >= colors.size()) colors.resize(static_cast<size_t>(s.id) + 1, Color::White());
    colors[static_cast<size_t>(s.id)] = s.color;
  }
  LoadBodySkins(*skins, assets, colors, errors);

  BuildBackdrop();
  static std::optional<OccupantArt> art;
  // Static, so the art is read once and its address stays valid for later battles. A failed load
  // leaves the optional empty, and the next build tries again.
  if (!art) art = LoadOccupantArt(assets, errors);
  static std::optional<std::vector<WeaponArt>> weaponArt;
  if (!weaponArt) weaponArt = LoadWeaponArt(assets, errors);
  for (const std::string& e : errors) spdlog::error("battle: {}", e);

  ChallengeLevelManager* builder = BattleTemplates::CreateBattle(3, 2, art ? &*art : nullptr);
  // Pickup pictures: the weapon drawings and the body-skin figures.
  OccupantTemplates::RegisterSprites(weaponArt ? &*weaponArt : nullptr, &data->bodyData);
  DressTemplates(*builder);
  OrthoCamera* ortho = OrthoCamera::Main();
  if (ortho) ortho->node()->AddComponent<CameraMovement>();

  // Read after CreateBattle and used unchecked: the instance must exist by now.
  ChallengeCoreGameManager* ctrl = ChallengeCoreGameManager::instance;
  ctrl->dataManager = data;
  ctrl->quitAfterOutcome = launch.quitAfterOutcome;
  ctrl->xFloorOffset = 0.5f;
  ctrl->floorToCapping = 3;
  ctrl->cappingTime = 30;
  ctrl->scaleRate = 0.5f;
  ctrl->lvTutorial0 = 0;
  ctrl->lvTutorial1 = 1;
  // The tap tutorial: a caption per step; the marker is a hand pressing the glowing wall.
  Canvas* hud = CreateCanvas("BattleHud", UiLayers::kScreens);
  ctrl->tapTextTutorial0 = {AddCaption(hud->node(), "Tutorial0", "TAP A GLOWING WALL!")->node()};
  ctrl->tapTextTutorial1 = {AddCaption(hud->node(), "Tutorial1", "BEAT THE WEAKER ONES FIRST!")->node()};
  ctrl->tapTutorials0 = {MakeTutorialHand("TapMarker0")};
  ctrl->tapTutorials1 = {MakeTutorialHand("TapMarker1")};

  builder->dataManager = data;
  auto* director = CreateNode("BattleDirector")->AddComponent<BattleDirector>();
  // Start returns at once without a builder or a data manager, so both are set before the new
  // director gets its first turn.
  director->builder = builder;
  director->dataManager = data;
  director->mainGame = mainGame;
}

// ------------------------------------------------------------------ director

void BattleDirector::Start() {
  // Runs in a fixed order: load the record, apply launch overrides, choose and build the level,
  // point the camera at the player, then find taps. Each early return leaves the later steps
  // undone.
  BattleLaunch& launch = BattleLaunch::Get();
  ChallengeLevelManager* b = builder.get();
  if (!b || !dataManager) return;
  if (!dataManager->isLoaded) dataManager->LoadData();
  if (!dataManager->dataSaved) {
    spdlog::error("battle: no save record; nothing to play");
    return;
  }
  Data& d = *dataManager->dataSaved;
  // Read before consumed is set below; afterwards replays keep the record's own level.
  const bool first = !launch.consumed;
  if (first && launch.active) {
    // Written into the live record, so the level choice below picks them up without a special
    // case.
    if (launch.level) d.level = *launch.level;
    if (launch.challengeLevel) d.challengeLevel = *launch.challengeLevel;
  }

  const GameContent& c = Content();
  // A copy of the content's list, so swapping in launch.levelFile below leaves the content as
  // loaded.
  b->challengeLevels = mainGame ? c.mainLevels : c.challengeLevels;
  if (mainGame) {
    const int count = static_cast<int>(b->challengeLevels.size());
    // Past the last defined level the record's realLevel takes over: with 50 levels, level 49 is
    // used as it is and level 50 falls back.
    const int index = d.level < count ? d.level : d.realLevel;
    if (launch.levelFile) {
      // The list entry is replaced too, so a lookup by index gives the same level. When the index
      // is outside the list the file's level is still built.
      if (index >= 0 && index < count) b->challengeLevels[static_cast<size_t>(index)] = *launch.levelFile;
      b->CreateLevelMainGame(*launch.levelFile);
    } else if (index >= 0 && index < count) {
      // A host that holds the start of play gets InitLevelMainGame instead of CreateLevelMainGame.
      // Both have to leave isBuilt set, or the method stops below.
      const BattleHost* host = RegisteredBattleHost();
      if (host && host->HoldsPlayStart())
        b->InitLevelMainGame(b->challengeLevels[static_cast<size_t>(index)]);
      else
        b->CreateLevelMainGame(b->challengeLevels[static_cast<size_t>(index)]);
    } else {
      spdlog::error("battle: main-game level {} is not defined ({} levels)", index + 1, count);
    }
  } else {
    b->CreateLevel();
  }
  // Set even when the build failed, so the launch overrides and scripted taps apply to one
  // attempt.
  launch.consumed = true;
  if (!b->isBuilt) {
    spdlog::error("battle: the level could not be built");
    // No outcome can come from a level that wasn't built, so a run waiting for one ends here with
    // exit code 1.
    if (launch.quitAfterOutcome) Application::Quit(1);
    return;
  }
  if (CameraMovement* cam = CameraMovement::Exists() ? CameraMovement::instance : nullptr; cam && b->player)
    cam->targetTransform = b->player->node();
  Decorate();

  std::vector<int> taps;
  if (first) taps = launch.taps;
  // Autoplay runs for each battle, not just the first, and a solved line replaces the scripted
  // taps; without a solution those stay in use.
  if (launch.autoplay) {
    GridModelInputs in;
    in.diamondAlreadyClaimed = mainGame && Contains(d.diamonLevelClaimed, d.level);
    in.listBodyUnlocked = d.listBodyUnlocked;
    in = ClaimedDiamondReplay(b->currentChallengeLevel, in);
    std::string why;
    std::optional<GridModel> model = BuildGridModel(b->currentChallengeLevel, in, &why);
    SolveResult r;
    if (model) r = Solve(*model);
    if (!model || r.status != SolveStatus::Solved) {
      spdlog::error("autoplay: no winning line for this level ({})", model ? SolveStatusName(r.status) : why);
    } else {
      taps.clear();
      for (const SolutionTap& t : r.line) taps.push_back(t.wallIndex);
      spdlog::info("autoplay: {} taps", taps.size());
    }
  }
  if (!taps.empty()) node()->AddComponent<BattleTapFeeder>()->taps = taps;
}

void BattleDirector::Decorate() {
  ChallengeLevelManager* b = builder.get();
  const ChallengeLevelScriptable& level = b->currentChallengeLevel;
  const bool roof = b->currentBoss || b->rainbowBoss || b->finalTreasure || b->finalGirl || b->finalDiamond;
  if (!roof) return;
  // Three cells across give w = 4.275, and four up put top at 5.7 - 3.5 = 2.2; the picture is
  // centred on x = 0 and overhangs by 0.15 at each end.
  const float w = kPitch * static_cast<float>(level.xNumFloor);
  const float top = kPitch * static_cast<float>(level.yNumFloor) + kGroundTop;
  ShapeRenderer* r = AddShape("RoofPicture", nullptr, {0, top, 0}, kLayerWalls);
  r->shape.Rect({-w * 0.5f - 0.15f, -0.1f}, {w * 0.5f + 0.15f, 0.04f}, Color::Hex(0x6E5038))
      .Rect({-w * 0.5f - 0.15f, 0.0f}, {w * 0.5f + 0.15f, 0.06f}, Color::Hex(0xB08658));
}

void BattleDirector::LateUpdate() {
  // The walls' pictures follow their state: faded while hinted, hidden between closed cells.
  ChallengeLevelManager* b = builder.get();
  if (!b) return;
  pictures_.resize(b->allWalls.size());
  for (size_t i = 0; i < b->allWalls.size(); ++i) {
    ChallengeWall* w = b->allWalls[i].get();
    if (!w) continue;
    WallPicture& p = pictures_[i];
    // The component is looked up when the wall at this index is new, not each frame; a changed
    // wall list refreshes its entries here.
    if (p.wall.get() != w) p = {w, w->node()->GetComponent<ShapeRenderer>()};
    if (ShapeRenderer* r = p.picture.get()) {
      r->color = w->color();
      r->SetEnabled(!w->rend || w->rend->enabled());
    }
  }
}

// ------------------------------------------------------------------ scripted taps

void BattleTapFeeder::Start() {
  if (!ChallengeCoreGameManager::Exists()) return;
  // Each accepted tap raises the count, whichever wall it hit. The Ref turns null once the feeder
  // is gone, so a callback left behind does nothing.
  ChallengeCoreGameManager::instance->onTapAccepted = [ref = Ref<BattleTapFeeder>(this)](ChallengeWall*) {
    if (ref) ++ref->accepted_;
  };
}

void BattleTapFeeder::LateUpdate() {
  // Pressed after the camera's own late step, so the point still lies on the wall when the loop reads it.
  if (!ChallengeCoreGameManager::Exists() || !ChallengeLevelManager::Exists()) return;
  ChallengeCoreGameManager* ctrl = ChallengeCoreGameManager::instance;
  ChallengeLevelManager* b = ChallengeLevelManager::instance;
  if (!ctrl->outcome().empty() || next_ >= taps.size()) return;
  // One tap is in flight at a time. A rise in accepted_ since the press moves on to the next; so
  // does the 31st late update without one, so that a refused tap can't stall the list.
  if (pending_) {
    if (accepted_ > acceptedAtPress_) {
      pending_ = false;
      ++next_;
    } else if (++waited_ > 30) {
      spdlog::warn("tap {} (wall {}) was not taken by the battle", next_ + 1, taps[next_]);
      pending_ = false;
      ++next_;
    }
    return;
  }
  // Waiting here has no limit and costs no tap: the same entry is tried again next frame.
  if (!ctrl->acceptsTap()) return;
  if (AdScreens::Exists() && AdScreens::instance->Covering()) return;  // an advertisement is up
  const int index = taps[next_];
  ChallengeWall* wall = index >= 0 && index < static_cast<int>(b->allWalls.size())
                            ? b->allWalls[static_cast<size_t>(index)].get()
                            : nullptr;
  OrthoCamera* cam = OrthoCamera::Main();
  // A tap on a wall that doesn't exist is logged and dropped, as is one with no camera.
  if (!wall || !cam) {
    spdlog::warn("tap {}: wall {} does not stand (the level has {} walls)", next_ + 1, index, b->allWalls.size());
    ++next_;
    return;
  }
  const Vec3 s = cam->WorldToScreenPoint(wall->node()->position());
  // The tap goes in as input events instead of a direct call, so the battle judges it like other
  // input. Press and release share one point, so the pointer doesn't travel.
  Input::Enqueue(InputEvent::Press({s.x, s.y}));
  Input::Enqueue(InputEvent::Release({s.x, s.y}));
  pending_ = true;
  waited_ = 0;
  // Remembered at the press, so an earlier acceptance isn't counted for this tap.
  acceptedAtPress_ = accepted_;
}

}  // namespace tb
