/*
 * Runs a battle from the opening camera move to the recorded outcome. StartGame and
 * StartGameMainGame reset the state and start a chain of tweens that shows the tower, plays a roof
 * scene if the level calls for one, frames the hero and ends in StartFollowPlayer, which starts
 * the input loop. From then on canEraseWall is the gate: an accepted tap closes it and hands the
 * wall to the fight, and ResumePlay opens it again. Winning and losing both pass through
 * EndBattle, whose ended_ flag lets one outcome count, and then hand over to the battle host after
 * a delay, in some cases with an ad between.
 */
#include "game/battle/ChallengeCoreGameManager.h"
#include "game/battle/BattleHost.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiEvents.h"
#include "game/actors/BossChallenge.h"
#include "game/actors/CameraMovement.h"
#include "game/actors/ChallengeEnemy.h"
#include "game/actors/ChallengePlayer.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/ChallengeWall.h"
#include "game/battle/OrthoCamera.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/SoundManager.h"
#include "game/services/AdsManager.h"
#include "game/services/AnalyticsManager.h"

namespace tb {

namespace {

constexpr float kZoomTime = 1.5f;
constexpr float kFinalSize = 5;
constexpr float kOutcomeQuitDelay = 3;  // headless runs end this long after the outcome

// Delayed steps of the battle run on real time.
tween::Tween Later(float seconds, std::function<void()> fn, const Object* owner) {
  // The link ties the call to the owner's life, which is what lets callers capture a raw this or a
  // raw actor pointer when they pass that object as owner.
  return tween::DelayedCall(seconds, std::move(fn), true).SetLink(owner);
}

// Falls back to a 9:16 portrait screen when there is no camera or its aspect is not positive. The
// result is therefore above zero, which ZoomOut needs because it divides by it.
float CamAspect(const OrthoCamera* cam) {
  const float a = cam ? cam->aspect() : 0.5625f;
  return a > 0 ? a : 0.5625f;
}

}  // namespace

void ChallengeCoreGameManager::Awake() { SingletonBehaviour::Awake(); }

// ------------------------------------------------------------------ collaborators

DataManager* ChallengeCoreGameManager::Manager() const {
  // Tried in order: the manager assigned to this object, the global instance, then the one the
  // builder holds. The result can still be null, so callers check it.
  DataManager* dm = dataManager;
  if (!dm && DataManager::Exists()) dm = DataManager::instance;
  if (!dm) {
    if (ChallengeLevelManager* b = Builder()) dm = b->dataManager;
  }
  return dm;
}

// Points at the manager's own record, not a copy, so what the outcome code writes through it is
// what gets saved. Null when there is no manager or it holds no record yet.
Data* ChallengeCoreGameManager::Record() const {
  DataManager* dm = Manager();
  return dm && dm->dataSaved ? &*dm->dataSaved : nullptr;
}

void ChallengeCoreGameManager::SaveOutcome() const {
  // Before the outcome is announced: a game killed right after the banner keeps the result.
  if (DataManager* dm = Manager()) dm->SaveProgress();
}

ChallengeLevelManager* ChallengeCoreGameManager::Builder() const {
  return ChallengeLevelManager::Exists() ? ChallengeLevelManager::instance : nullptr;
}

ChallengePlayer* ChallengeCoreGameManager::Hero() const {
  // The builder's hero goes before the global instance, so the battle acts on the one placed in
  // this tower.
  if (ChallengeLevelManager* b = Builder(); b && b->player) return b->player.get();
  return ChallengePlayer::Exists() ? ChallengePlayer::instance : nullptr;
}

CameraMovement* ChallengeCoreGameManager::Cam() const {
  return CameraMovement::Exists() ? CameraMovement::instance : nullptr;
}

// Points into the builder, so it follows whatever level the builder currently holds. Null means
// there is no builder.
const ChallengeLevelScriptable* ChallengeCoreGameManager::Level() const {
  ChallengeLevelManager* b = Builder();
  return b ? &b->currentChallengeLevel : nullptr;
}

// ------------------------------------------------------------------ starting a battle

void ChallengeCoreGameManager::StartGame() {
  ++startGameCalls;
  countFloorToCapping = 0;
  tutorStep = 0;
  // Makes the first ShowRecommendWall of the battle clear this flag instead of counting a floor
  // towards the ad.
  firstFloor = true;
  isMainGame = false;
  mainCam = OrthoCamera::Main();
  canEraseWall = true;
  if (ChallengePlayer* hero = Hero())
    hero->moveToFinalCamPos = [ref = Ref<ChallengeCoreGameManager>(this)] {
      if (ref) ref->MoveToFinalCamPos();
    };
  MoveCamAtFirst();
}

// Same opening as StartGame, with the main-game flag set and the ad timer cleared. The flag later
// picks the tutorial, the level number in the outcome and the win or lose path, so it must be set
// before the camera chain starts.
void ChallengeCoreGameManager::StartGameMainGame() {
  ++startGameMainGameCalls;
  countFloorToCapping = 0;
  firstFloor = true;
  isMainGame = true;
  mainCam = OrthoCamera::Main();
  canEraseWall = true;
  enoughCapping = false;
  timeCountCapping = 0;
  if (ChallengePlayer* hero = Hero())
    hero->moveToFinalCamPos = [ref = Ref<ChallengeCoreGameManager>(this)] {
      if (ref) ref->MoveToFinalCamPos();
    };
  MoveCamAtFirstMainGame();
}

// Every intro path that completes ends here, and the camera may call it again through
// FollowTargetStartFollowPlayer. Repeated calls just set the follow flags again, because gameLoop_
// keeps a second loop from starting; two loops would each react to the same click.
void ChallengeCoreGameManager::StartFollowPlayer() {
  if (CameraMovement* cam = Cam()) {
    cam->isStart = true;
    cam->isFollowTarget = true;
  }
  // The camera's scripted look hands back here too: one input loop per battle.
  if (!gameLoop_) gameLoop_ = StartRoutine(this, GameLoop());
}

void ChallengeCoreGameManager::FollowTargetStartFollowPlayer() {
  ++followTargetStartFollowPlayerCalls;
  StartFollowPlayer();
}

// ------------------------------------------------------------------ input loop

ChallengeWall* ChallengeCoreGameManager::WallAt(Vec2 screenPoint) const {
  OrthoCamera* cam = mainCam ? mainCam.get() : OrthoCamera::Main();
  if (!cam) return nullptr;
  const Vec3 world = cam->ScreenPointToWorld({screenPoint.x, screenPoint.y, 0});
  // The wallLayer mask narrows the query to wall tap areas. A collider without a ChallengeWall on
  // its own node gives null, the same as a miss.
  Collider2D* c = Physics2D::OverlapPoint({world.x, world.y}, wallLayer);
  return c ? c->node()->GetComponent<ChallengeWall>() : nullptr;
}

Routine ChallengeCoreGameManager::GameLoop() {
  ShowRecommendWall();
  if (const ChallengeLevelScriptable* level = Level(); level && level->isCapping)
    capping_ = StartRoutine(this, Capping());
  // Waits one frame before reading input, so a click in the frame that starts the loop is not
  // taken for a tap on a wall.
  co_await NextFrame{};
  for (;;) {
    const Vec2 pointer = Input::mousePosition();
    OrthoCamera* cam = mainCam ? mainCam.get() : OrthoCamera::Main();
    if (cam) ray = cam->ScreenPointToWorld({pointer.x, pointer.y, 0});
    hit = {ray.x, ray.y};
    // Refreshed each frame, not just on a click, so currentWall is whatever lies under the pointer
    // now. ResetRecommend relies on it still being the tapped wall when AcceptTap runs.
    currentWall = WallAt(pointer);
    ChallengeWall* wall = currentWall.get();
    // A click counts when the interface has not used it, the gate is open, the battle is not over,
    // and the wall is neither an outer edge nor barred from being chosen. The loop itself goes on
    // after the outcome; ended_ is what stops the taps.
    if (Input::GetMouseButtonDown(0) && !UiEvents::PointerConsumed() && canEraseWall && !ended_ && wall &&
        !wall->isEdge && wall->canBeChosen)
      AcceptTap(wall);
    co_await NextFrame{};
  }
}

// Closes the gate before the fight starts, so further clicks are ignored until ResumePlay or the
// end of an ad opens it. Wall index, row and column stay -1 in the trace when they cannot be
// found. The fight goes to checkFightHandler if one is set, otherwise to CheckFight.
void ChallengeCoreGameManager::AcceptTap(ChallengeWall* wall) {
  ++acceptedTaps;
  StopTut();
  if (SoundManager::Exists()) SoundManager::instance->ClickPopup();
  ResetRecommend();
  canEraseWall = false;

  int index = -1, row = -1, column = -1;
  if (ChallengeLevelManager* b = Builder()) {
    auto it = std::find_if(b->allWalls.begin(), b->allWalls.end(),
                           [wall](const Ref<ChallengeWall>& w) { return w.get() == wall; });
    if (it != b->allWalls.end()) index = static_cast<int>(it - b->allWalls.begin());
  }
  // The cell the tap came from: the opened one (the hero's own when both are open).
  ChallengeFloor* from = nullptr;
  const ChallengePlayer* hero = Hero();
  for (const Ref<ChallengeFloor>& f : wall->floors) {
    if (!f || !f->isOpen) continue;
    // The first open floor is taken, and a later one replaces it only if the hero stands there.
    // With both sides open and the hero on the second, the second wins; with him on the first, it
    // stays.
    if (!from || (hero && hero->currentFloor.get() == f.get())) from = f.get();
  }
  if (from) row = from->yFloor, column = from->xFloor;
  Trace::Event("tap", {{"wall", index}, {"row", row}, {"column", column}});
  if (onTapAccepted) onTapAccepted(wall);

  if (checkFightHandler)
    checkFightHandler(wall);
  else
    CheckFight(wall);
}

// Raises enoughCapping once more than cappingTime has gone by. The flag then stays up until the ad
// callback lowers it, so it marks that an ad is due while ShowRecommendWall picks the moment to
// show it.
Routine ChallengeCoreGameManager::Capping() {
  for (;;) {
    timeCountCapping += Time::deltaTime();
    if (!enoughCapping && timeCountCapping > cappingTime) {
      timeCountCapping = 0;
      enoughCapping = true;
    }
    co_await NextFrame{};
  }
}

void ChallengeCoreGameManager::ResumePlay() {
  canEraseWall = true;
  ShowRecommendWall();
}

// The step after a fight: a cleared level moves to its final stage with the gate still closed,
// otherwise the next wall may be tapped.
void ChallengeCoreGameManager::ContinueOrFinish() {
  if (LevelCleared())
    FinalStage();
  else
    ResumePlay();
}

// Called each time the player may choose a wall again, so it also counts the floors played. It
// either shows an ad or starts the tutorial step and marks the walls that lead to enemies.
void ChallengeCoreGameManager::ShowRecommendWall() {
  if (firstFloor)
    firstFloor = false;
  else
    ++countFloorToCapping;

  // Needs both the elapsed time and the floor count. With floorToCapping at 3, the first call
  // clears firstFloor, the next three bring the count to 3, and the ad shows then if the time is
  // up as well.
  if (enoughCapping && countFloorToCapping >= floorToCapping) {
    countFloorToCapping = 0;
    canEraseWall = false;
    std::string placement = "ingame_cap";
    const BattleHost* host = RegisteredBattleHost();
    if (host && !host->HasMainGameHud() && host->HasChallengeHud()) placement = "challenge_cap";
    // Input stays closed until this callback runs. It lowers enoughCapping before calling back in,
    // so the nested call cannot ask for another ad and goes on to mark the walls; firstFloor is
    // set so that this call does not count as a floor.
    AdsManager::ShowSmoothInter(placement, [ref = Ref<ChallengeCoreGameManager>(this)] {
      if (!ref) return;
      AdsManager::HideSmoothInter();
      ref->timeCountCapping = 0;
      ref->enoughCapping = false;
      ref->canEraseWall = true;
      ref->firstFloor = true;
      ref->ShowRecommendWall();
    });
    return;
  }

  StartTut();
  if (CameraMovement* cam = Cam()) cam->isFollowTarget = false;
  ChallengeLevelManager* b = Builder();
  if (!b) return;
  for (auto& row : b->floors) {
    for (auto& cell : row) {
      // Cells without an enemy are passed over, so a wall is marked when at least one cell that
      // lists it still holds one.
      if (!cell || !cell->enemy) continue;
      for (auto& w : cell->walls)
        if (w && w->canBeChosen) w->Recommend();
    }
  }
}

void ChallengeCoreGameManager::ResetRecommend() {
  // Must be read before the loop below turns the marks off. After a tap on a marked wall the
  // camera takes up following again 0.25 seconds later; a tap on an unmarked wall leaves it as it
  // is.
  if (CameraMovement* cam = Cam(); cam && currentWall && currentWall->isRecommend)
    Later(
        0.25f,
        [ref = Ref<CameraMovement>(cam)] {
          if (ref) ref->isFollowTarget = true;
        },
        cam);
  ChallengeLevelManager* b = Builder();
  if (!b) return;
  for (auto& row : b->floors)
    for (auto& cell : row)
      if (cell)
        for (auto& w : cell->walls)
          if (w) w->StopRecommend();
}

// Shows the mark and text for the current tutorStep on the two tutorial levels. The step is
// checked against the marks before show runs and against the texts inside it, so a list of texts
// may be shorter than its list of marks.
void ChallengeCoreGameManager::StartTut() {
  if (!isMainGame) return;
  const Data* d = Record();
  if (!d) return;
  auto show = [this](std::vector<Ref<Node>>& marks, std::vector<Ref<Node>>& texts) {
    if (marks[tutorStep]) marks[tutorStep]->SetActive(true);
    if (tutorStep < static_cast<int>(texts.size()) && texts[tutorStep]) texts[tutorStep]->SetActive(true);
  };
  if (d->level == lvTutorial0 && tutorStep < static_cast<int>(tapTutorials0.size())) {
    show(tapTutorials0, tapTextTutorial0);
  } else if (d->level == lvTutorial1 && tutorStep < static_cast<int>(tapTutorials1.size())) {
    show(tapTutorials1, tapTextTutorial1);
    if (CameraMovement* cam = Cam()) cam->startControlCam = false;
  }
}

void ChallengeCoreGameManager::StopTut() {
  if (!isMainGame) return;
  const Data* d = Record();
  if (!d) return;
  auto hide = [this](std::vector<Ref<Node>>& marks, std::vector<Ref<Node>>& texts) {
    if (marks[tutorStep]) marks[tutorStep]->SetActive(false);
    if (tutorStep < static_cast<int>(texts.size()) && texts[tutorStep]) texts[tutorStep]->SetActive(false);
    // Moves on after hiding, so the next StartTut shows the following mark. Once the step reaches
    // the end of the list, both functions do nothing.
    ++tutorStep;
  };
  if (d->level == lvTutorial0 && tutorStep < static_cast<int>(tapTutorials0.size()))
    hide(tapTutorials0, tapTextTutorial0);
  else if (d->level == lvTutorial1 && tutorStep < static_cast<int>(tapTutorials1.size()))
    hide(tapTutorials1, tapTextTutorial1);
}

// ------------------------------------------------------------------ level intros

bool ChallengeCoreGameManager::OpensOnRoof() const {
  const ChallengeLevelScriptable* level = Level();
  const ChallengeLevelManager* b = Builder();
  if (!level || !b) return false;
  switch (level->challengeType) {
    case ChallengeType::KILL_GIANT_BOSS:
    case ChallengeType::KILL_GIANT_RAINBOW:
      return true;
    case ChallengeType::RESCUE_THE_GIRL:
      // With no girl set as currentGirl the opening plays on the roof, where ActGirlKick uses
      // finalGirl instead. The treasure below follows the same rule.
      return !b->currentGirl;
    case ChallengeType::FIND_THE_TREASURE:
      return !b->currentTreasure;
    default:
      return false;
  }
}

// The boss and girl scenes do not use the callback: they end with the hero's fall, or go to
// MoveToFinalCamPos themselves if an actor is missing. Just the default case runs it, after half a
// second.
void ChallengeCoreGameManager::RoofAct(std::function<void()> otherwise) {
  const ChallengeLevelScriptable* level = Level();
  switch (level ? level->challengeType : ChallengeType::KILL_ALL_ENEMIES) {
    case ChallengeType::KILL_GIANT_RAINBOW:
      ActMonsterRainbow();
      break;
    case ChallengeType::RESCUE_THE_GIRL:
      ActGirlKick();
      break;
    case ChallengeType::KILL_GIANT_BOSS:
      Later(
          0.3f, [this] { ActMonsterNorm(); }, this);
      break;
    default:
      // A roof treasure: the hero already stands in his start cell.
      Later(0.5f, std::move(otherwise), this);
      break;
  }
}

void ChallengeCoreGameManager::ZoomOut(float a, std::function<void()> onComplete) {
  OrthoCamera* cam = mainCam ? mainCam.get() : OrthoCamera::Main();
  if (!cam) {
    if (onComplete) onComplete();
    return;
  }
  // Turns a width in cells into a camera size, never below 7. At aspect 0.5625, a = 6 gives 4.35 /
  // 0.5625, about 7.73, while a = 5 gives about 6.44 and is raised to 7.
  const float size = std::max(7.0f, a * 0.725f / CamAspect(cam));
  OrthoSizeTo(cam, size, kZoomTime).OnComplete(std::move(onComplete));
}

void ChallengeCoreGameManager::TopView(std::function<void()> onVerticalComplete) {
  OrthoCamera* cam = mainCam ? mainCam.get() : OrthoCamera::Main();
  const ChallengeLevelScriptable* level = Level();
  if (!cam || !level) {
    if (onVerticalComplete) onVerticalComplete();
    return;
  }
  const float X = static_cast<float>(level->xNumFloor), Y = static_cast<float>(level->yNumFloor);
  tween::MoveX(cam->node(), 0, kZoomTime);
  // For a tower 3 wide and 5 high the camera rises to (1.5 + 5) * 1.45 - 3.5 = 5.925. Both moves
  // take the same time, so the callback hangs on the vertical one alone. Without a camera or level
  // it runs at once, which keeps the intro going.
  tween::MoveY(cam->node(), (X * 0.5f + Y) * 1.45f - 3.5f, kZoomTime).OnComplete(std::move(onVerticalComplete));
}

tween::Tween ChallengeCoreGameManager::FrameCamera(Vec3 target) {
  OrthoCamera* cam = mainCam ? mainCam.get() : OrthoCamera::Main();
  if (!cam) return {};
  Vec3 p{target.x, target.y, CameraMovement::kCamZ};
  // Clamped for the size the camera will have at the end of the move, not the one it has now,
  // because position and zoom change together.
  if (CameraMovement* movement = Cam()) p = movement->ClampCameraWithOrthoSize(p, kFinalSize);
  tween::Move(cam->node(), p, kZoomTime);
  return OrthoSizeTo(cam, kFinalSize, kZoomTime);
}

void ChallengeCoreGameManager::MoveCamAtFirstMainGame() {
  if (Data* d = Record()) {
    AnalyticsManager::level_start(std::to_string(d->level + 1));
    const int n = d->level + 1;
    // Reported for the first ten levels and once for each: starting level 3 with startedLevel at 2
    // sends it and stores 3, so a retry sends nothing.
    if (n <= 10 && d->startedLevel < n) {
      AnalyticsManager::check_point_start(n);
      d->startedLevel = n;
    }
  }
  if (ChallengeLevelManager* b = Builder()) b->node()->SetParent(nullptr, true);
  if (CameraMovement* cam = Cam()) cam->NewSetUpCamLimit();
  const ChallengeLevelScriptable* level = Level();
  if (!level) {
    spdlog::error("ChallengeCoreGameManager: no level built; the battle cannot start");
    return;
  }
  const int X = level->xNumFloor, Y = level->yNumFloor;
  if (OpensOnRoof()) {
    ZoomOut(static_cast<float>(std::max(X + 1, Y + 1)),
            [this] { TopView([this] { RoofAct([this] { MoveToFinalCamPos(); }); }); });
  } else {
    ZoomOut(std::max(static_cast<float>(X) + 0.5f, static_cast<float>(Y) + 1.0f), [this] {
      Later(
          0.5f, [this] { MoveToFinalCamPos(); }, this);
    });
  }
}

void ChallengeCoreGameManager::MoveCamAtFirst() {
  if (const Data* d = Record()) {
    AnalyticsManager::level_start_challenge(std::to_string(d->challengeLevel + 1));
    AnalyticsManager::check_point_start_challenge(d->challengeLevel + 1);
  }
  if (CameraMovement* cam = Cam()) cam->NewSetUpCamLimitChallenge();
  const ChallengeLevelScriptable* level = Level();
  if (!level) {
    spdlog::error("ChallengeCoreGameManager: no level built; the battle cannot start");
    return;
  }
  const int X = level->xNumFloor, Y = level->yNumFloor;
  if (OpensOnRoof()) {
    // Like the main game: the roof's guard sends the hero down into his start cell,
    // whose restore shows his real strength and frames the play.
    ZoomOut(static_cast<float>(std::max(X + 1, Y + 1)),
            [this] { TopView([this] { RoofAct([this] { MoveToTargetCamPos(); }); }); });
  } else {
    ZoomOut(std::max(static_cast<float>(X) + 0.5f, static_cast<float>(Y) + 1.0f), [this] {
      Later(
          0.5f, [this] { MoveToTargetCamPos(); }, this);
    });
  }
}

// Gives the treasure or girl inside the tower a look before play: the camera moves there, waits a
// second and goes on to the hero. Other level types, a missing target and a missing camera go
// straight to the hero.
void ChallengeCoreGameManager::MoveToTargetCamPos() {
  const ChallengeLevelScriptable* level = Level();
  const ChallengeLevelManager* b = Builder();
  ChallengeEnemy* target = nullptr;
  if (level && b) {
    if (level->challengeType == ChallengeType::FIND_THE_TREASURE) target = b->currentTreasure.get();
    if (level->challengeType == ChallengeType::RESCUE_THE_GIRL) target = b->currentGirl.get();
  }
  if (!target) {
    MoveToFinalCamPos();
    return;
  }
  tween::Tween size = FrameCamera(target->node()->position());
  if (!size) {
    MoveToFinalCamPos();
    return;
  }
  size.OnComplete([this] {
    Later(
        1, [this] { MoveToFinalCamPos(); }, this);
  });
}

void ChallengeCoreGameManager::MoveToFinalCamPos() {
  ChallengePlayer* hero = Hero();
  if (!hero) {
    StartFollowPlayer();
    return;
  }
  OrthoCamera* cam = mainCam ? mainCam.get() : OrthoCamera::Main();
  CameraMovement* movement = Cam();
  if (!cam || !movement) {
    StartFollowPlayer();
    return;
  }
  // Over the hero, with his whole row on screen (a narrow window zooms out for it).
  float size = kFinalSize;
  const Vec3 to = movement->PlayFraming(hero->node()->position(), &size);
  // Raised before the zoom starts, because a wide row may need more than the current limit. It is
  // never lowered here.
  movement->maxZoom = std::max(movement->maxZoom, size);
  tween::Move(cam->node(), to, kZoomTime);
  Ref<OrthoCamera> ref(cam);
  // The zoom holds a checked reference and is linked to the camera. Its end starts the input loop,
  // so taps are not read while the camera is still moving.
  tween::To([ref] { return ref ? ref->orthographicSize : 0.0f; },
            [ref](float v) {
              if (ref) ref->orthographicSize = v;
            },
            size, kZoomTime)
      .SetLink(cam)
      .OnComplete([this] { StartFollowPlayer(); });
}

void ChallengeCoreGameManager::Strike(const AttackAnimData& data, std::function<void()> finishingSound) {
  ChallengePlayer* hero = Hero();
  if (!hero) return;
  if (data.attackTime.empty()) {
    spdlog::error("ChallengeCoreGameManager: the intro strike has no blows; the hero falls at once");
    if (finishingSound) finishingSound();
    hero->FallToStart();
    return;
  }
  // Linked to the hero because the callbacks hold him as a plain pointer.
  tween::Sequence seq = tween::NewSequence().SetUpdate(true).SetLink(hero);
  const size_t last = data.attackTime.size() - 1;
  for (size_t k = 0; k <= last; ++k) {
    seq.AppendInterval(data.attackTime[k]);
    if (k < last) {
      seq.AppendCallback([hero] { hero->GetHit(); });
    } else {
      seq.AppendCallback([hero, finishingSound] {
        if (finishingSound) finishingSound();
        hero->FallToStart();
      });
    }
  }
}

void ChallengeCoreGameManager::ActMonsterNorm() {
  ChallengeLevelManager* b = Builder();
  BossStrikeOpening(b ? b->currentBoss.get() : nullptr, 0.75f);
}

void ChallengeCoreGameManager::ActMonsterRainbow() {
  ChallengeLevelManager* b = Builder();
  BossStrikeOpening(b ? b->rainbowBoss.get() : nullptr, 2);
}

void ChallengeCoreGameManager::BossStrikeOpening(BossChallenge* boss, float gap) {
  ChallengePlayer* hero = Hero();
  if (!hero || !boss) {
    MoveToFinalCamPos();
    return;
  }
  hero->Run();
  Ref<BossChallenge> bossRef(boss);
  // Never past the roof's left end: a narrow tower's roof is shorter than the gap.
  Vec3 to = boss->node()->position() - Vec3{gap, 0, 0};
  // The larger x wins: with the boss at 3 and a gap of 2 the hero would stop at 1, but if the roof
  // limit is 1.4 he stops at 1.4.
  if (ChallengeLevelManager* b = Builder(); b && b->floorAboveAll)
    to.x = std::max(to.x, b->floorAboveAll->position().x + ChallengeLevelManager::kRoofMargin);
  tween::Move(hero->node(), to, 1).SetEase(tween::Ease::Linear).OnComplete([this, hero, bossRef] {
    hero->Idle();
    if (!bossRef) return;
    BossChallenge* bs = bossRef.get();
    const AttackAnimData data = bs->attackAnimData;
    bs->SetAnimation(data.anim, true, 1);
    // Returns the boss to his idle pose after the full animation. This runs on its own clock
    // beside Strike, whose blows fall at the times listed in the same data.
    Later(
        data.duration,
        [bossRef] {
          if (bossRef) bossRef->SetAnimation(bossRef->idleAnim.anim, true, 1);
        },
        bs);
    Strike(data, [bossRef] {
      if (bossRef) bossRef->PlayAudio(ActorServices::SingleAttackAudio());
    });
  });
}

// The same scene with the girl as the attacker: the hero runs to 0.75 left of her and takes her
// blows. Her looped attack goes back to idle after data.duration.
void ChallengeCoreGameManager::ActGirlKick() {
  ChallengePlayer* hero = Hero();
  ChallengeLevelManager* b = Builder();
  GirlChallenge* girl = b ? b->finalGirl.get() : nullptr;
  if (!hero || !girl) {
    MoveToFinalCamPos();
    return;
  }
  hero->Run();
  Ref<GirlChallenge> girlRef(girl);
  tween::Move(hero->node(), girl->node()->position() - Vec3{0.75f, 0, 0}, 1)
      .SetEase(tween::Ease::Linear)
      .OnComplete([this, hero, girlRef] {
        hero->Idle();
        if (!girlRef) return;
        GirlChallenge* g = girlRef.get();
        const AttackAnimData data = g->attackAnimData;
        ActorServices::SetAnimation(g->girlSkeleton.get(), data.anim, true);
        Later(
            data.duration,
            [girlRef] {
              if (girlRef) girlRef->Idle();
            },
            g);
        Strike(data, [girlRef] {
          if (girlRef) girlRef->PlayAudio(ActorServices::SingleAttackAudio());
        });
      });
}

// ------------------------------------------------------------------ level outcome

void ChallengeCoreGameManager::HideHeroNumber() {
  if (ChallengePlayer* hero = Hero(); hero && hero->strengthText) hero->strengthText->node()->SetActive(false);
}

// Records the outcome once; later calls return false and change nothing. The level number is the
// saved zero-based level plus 1, unless the caller passes playedLevel. WinMainGame has to, as it
// has already raised the saved level: after winning level 5 the record holds 5, and adding 1 would
// report 6.
bool ChallengeCoreGameManager::EndBattle(const char* result, int playedLevel) {
  if (ended_) return false;
  ended_ = true;
  outcome_ = result;
  const Data* d = Record();
  const int level = playedLevel > 0 ? playedLevel : d ? (isMainGame ? d->level : d->challengeLevel) + 1 : 0;
  Trace::Event("outcome", {{"result", result}, {"mode", isMainGame ? "main" : "challenge"}, {"level", level}});
  spdlog::info("battle over: {} ({} level {})", result, isMainGame ? "main-game" : "challenge", level);
  if (quitAfterOutcome) {
    // Kept across screen loads: the outcome usually hands over to an end screen first.
    Node* timer = CreateNode("OutcomeQuitTimer");
    SceneManager::DontDestroyOnLoad(timer);
    timer->AddComponent<OutcomeQuitTimer>()->seconds = kOutcomeQuitDelay;
  }
  return true;
}

void OutcomeQuitTimer::Update() {
  seconds -= Time::deltaTime();
  // The small margin absorbs rounding from the repeated subtraction, so a remainder just above
  // zero does not cost another frame.
  if (seconds <= 1e-4f) Application::Quit(0);
}

void ChallengeCoreGameManager::WinLevel() {
  HideHeroNumber();
  Later(
      0.5f,
      [this] {
        if (ChallengePlayer* hero = Hero()) {
          hero->Idle();
          hero->Win();
        }
        if (isMainGame)
          WinMainGame();
        else
          WinChallenge();
      },
      this);
}

// Unlike WinLevel, leaves the hero's pose alone and goes straight to recording the win after the
// same half second.
void ChallengeCoreGameManager::WinLevelGirl() {
  HideHeroNumber();
  Later(
      0.5f,
      [this] {
        if (isMainGame)
          WinMainGame();
        else
          WinChallenge();
      },
      this);
}

void ChallengeCoreGameManager::WinMainGame() {
  Data* d = Record();
  if (!d) {
    spdlog::error("ChallengeCoreGameManager: no save record; the win is not recorded");
    return;
  }
  // Checked before the record is touched, so a second win call cannot raise the level twice.
  if (ended_) return;
  d->level += 1;
  const ChallengeLevelScriptable* level = Level();
  if (level && level->challengeType == ChallengeType::RESCUE_THE_GIRL) {
    d->castleGirlCount += 1;
    d->levelTargetType = TargetType::SAVE_THE_GIRL;
  } else {
    d->levelTargetType = TargetType::KILL_ALL_ENEMIES;
  }
  const int n = d->level;
  // The next level is n + 1, which is above this value, so its start is still reported by
  // MoveCamAtFirstMainGame.
  d->startedLevel = n;
  const ChallengeLevelManager* b = Builder();
  const int count = b ? static_cast<int>(b->challengeLevels.size()) : 0;
  // Past the last built level a random one is repeated, from index 2 up, which leaves out the
  // first two. With 20 levels this begins once level 20 is won. With 2 or fewer there is nothing
  // to pick from and realLevel keeps its value.
  if (n >= count) {
    if (count > 2)
      d->realLevel = random.Range(2, count);
    else
      spdlog::warn("ChallengeCoreGameManager: {} main-game levels; no level to repeat from the third on", count);
  }
  SaveOutcome();
  EndBattle("win", n);
  // Sent for each of the first ten levels and then every fifth: 15 and 20 are sent, 12 is not.
  if (n <= 10 || n % 5 == 0) AnalyticsManager::check_point_end(n);
  AnalyticsManager::level_complete(std::to_string(n));
  AnalyticsManager::OnSetUserProperty();
  Later(
      1.5f,
      [this] {
        const Data* rec = Record();
        // The level has already been raised here, so just the win of the first level goes on
        // without an ad.
        if (rec && rec->level < 2)
          ButtonWin();
        else
          AdsManager::ShowSmoothInter("ingame", [ref = Ref<ChallengeCoreGameManager>(this)] {
            if (ref) ref->ButtonWin();
          });
      },
      this);
}

void ChallengeCoreGameManager::WinChallenge() {
  Data* d = Record();
  if (!d) {
    spdlog::error("ChallengeCoreGameManager: no save record; the win is not recorded");
    return;
  }
  if (ended_) return;
  if (const ChallengeLevelManager* b = Builder()) d->challengeLevelTargetType = b->GetTargetType();
  SaveOutcome();
  EndBattle("win");
  // Winning does not raise challengeLevel here, so adding 1 still gives the number of the level
  // just played.
  AnalyticsManager::check_point_end_challenge(d->challengeLevel + 1);
  AnalyticsManager::level_complete_challenge(std::to_string(d->challengeLevel + 1));
  AnalyticsManager::OnSetUserProperty();
  Later(
      2,
      [this] {
        // Stops all running tweens before the host changes screens, so none goes on acting on the
        // battle. The win flag is written before the change too, so it is in place when the end
        // screen comes up.
        tween::KillAll();
        if (Data* rec = Record()) rec->isWin = true;
        EndLevelChallenge();
      },
      this);
}

void ChallengeCoreGameManager::Lose() {
  if (isMainGame)
    LoseMainGame();
  else
    LoseChallenge();
}

void ChallengeCoreGameManager::LoseMainGame() {
  const Data* d = Record();
  if (ended_) return;
  SaveOutcome();  // nothing counts a defeat, but a diamond taken in the battle must be kept
  EndBattle("lose");
  if (d) AnalyticsManager::level_fail(std::to_string(d->level + 1));
  HideHeroNumber();
  Later(
      1.5f,
      [this] {
        const Data* rec = Record();
        // A defeat leaves the level as it was, so the first two levels, saved as 0 and 1, skip the
        // ad. A missing record skips it too.
        if (!rec || rec->level < 2)
          ButtonLose();
        else
          AdsManager::ShowSmoothInter("ingame", [ref = Ref<ChallengeCoreGameManager>(this)] {
            if (ref) ref->ButtonLose();
          });
      },
      this);
}

void ChallengeCoreGameManager::LoseChallenge() {
  const Data* d = Record();
  if (ended_) return;
  SaveOutcome();
  EndBattle("lose");
  if (d) AnalyticsManager::level_fail_challenge(std::to_string(d->challengeLevel + 1));
  Later(
      1,
      [this] {
        tween::KillAll();
        // Used both directly and as the ad's callback. It holds a checked reference because the ad
        // may close after this object is gone.
        auto finish = [ref = Ref<ChallengeCoreGameManager>(this)] {
          if (!ref) return;
          if (Data* rec = ref->Record()) rec->isWin = false;
          ref->EndLevelChallenge();
        };
        const Data* rec = Record();
        // The first three challenge levels, saved as 0 to 2, end without an ad.
        if (!rec || rec->challengeLevel < 3)
          finish();
        else
          AdsManager::ShowInterstitial("challenge", finish);
      },
      this);
}

// The three exits of the battle go through the host, with a default standing in when none is
// registered, so this class does not need to know which screen follows.
void ChallengeCoreGameManager::ButtonWin() { BattleHostOrDefault().ButtonWin(); }

void ChallengeCoreGameManager::ButtonLose() { BattleHostOrDefault().ButtonLose(); }

void ChallengeCoreGameManager::EndLevelChallenge() { BattleHostOrDefault().ChangeToEndLevelChallenge(); }

}  // namespace tb
