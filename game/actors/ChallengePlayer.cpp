/*
 * Runs the hero in battle: his number, weapon and rig, his animations and sounds, and his
 * physics-driven death and fall. Gains and losses are animated by two coroutines that replace each
 * other, so one of them at most drives the number. `currentWeapon` is the lasting choice from
 * which skins and idle poses are restored after temporary changes. A fall runs as a chain:
 * FallToStart throws the ragdoll, WaitUntilStop watches it settle, and Restore blends it back,
 * jumps into the start cell and re-equips the weapon. Missing configs or managers are mostly
 * tolerated by skipping the step or using a fallback.
 */
#include "game/actors/ChallengePlayer.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/physics/Physics2D.h"
#include "engine/skeleton/SkeletonComponents.h"
#include "engine/tween/Tween.h"
#include "game/actors/AttackAnimations.h"
#include "game/battle/ChallengeFloor.h"
#include "game/battle/ChallengeLevelManager.h"
#include "game/battle/ChallengeWall.h"
#include "game/battle/OrthoCamera.h"
#include "game/foundation/Data.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/SoundConfig.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/Vibration.h"

namespace tb {

namespace {

// These lookups return null when the scene has no such singleton, so callers test the result
// before using it.
const AnimConfig* Anims() { return AnimConfig::Exists() ? AnimConfig::instance : nullptr; }
const AttackAnimManager* Attacks() { return AttackAnimManager::Exists() ? AttackAnimManager::instance : nullptr; }
ChallengeLevelManager* Builder() { return ChallengeLevelManager::Exists() ? ChallengeLevelManager::instance : nullptr; }

constexpr float kEffectLifetime = 2.0f;  // the bursts are over well before

// The effect may be destroyed earlier along with its parent, so the call is linked to the node and
// the reference is tested again before Destroy.
void DestroyLater(Node* n, float seconds) {
  tween::DelayedCall(seconds, [ref = Ref<Node>(n)] {
    if (ref) Destroy(ref.get());
  }).SetLink(n);
}

}  // namespace

void ChallengePlayer::Awake() {
  SingletonBehaviour::Awake();
  BuildPlayerParts(*this);
}

void ChallengePlayer::RemapRefs(const CloneMap& map) {
  map.Remap(playerSkeleton);
  map.Remap(static_cast<Ref<TextRenderer>&>(strengthText));
  map.Remap(ragdoll);
  map.Remap(challengePlayerAudio);
}

// ------------------------------------------------------------------ strength

void ChallengePlayer::SetUp(int newStrength, int firstStrength) {
  // Both counts stop before the new value is written; a count-down left running would keep
  // overwriting `strength` with its own steps.
  StopRoutine(countUp_);
  StopRoutine(countDown_);
  strength = newStrength;
  TraceStrength();
  // The label may start at a different number from the real strength; SetUpRealStrength shows the
  // real one later.
  ShowNumber(firstStrength);

  const Data* d = Record();
  const int bodyId = d ? d->currentBodyId : 0;
  const int weaponId = d ? d->currentWeaponId : 0;
  // The rig comes before the weapon, because EquipWeapon sets its skin on whichever skeleton is
  // current.
  SetRig(bodyId);
  ColorNumber(bodyId);
  if (const AnimConfig* cfg = Anims())
    currentWeapon = cfg->GetWeapon(weaponId);
  else
    currentWeapon = WeaponData{weaponId, WeaponType::BASE, ""};
  EquipWeapon(currentWeapon.weaponID);
  PlayWeaponIdle();
}

void ChallengePlayer::SetUpRealStrength() { ShowNumber(strength); }

// Applies a gain to `strength` at once and lets only the label catch up, so rules that read the
// strength see the full value while the number still climbs. A negative amount outside a
// count-down is applied and shown without any counting.
void ChallengePlayer::IncreaseStrength(int increaseStrength) {
  if (increaseStrength == 0) return;
  if (RoutineScheduler::Get().IsRunning(countDown_)) {
    // A loss is still walking down: it ends that much higher and shows the way there.
    strength += increaseStrength;
    // Strength and target move together, so the distance left to walk is unchanged: at 45 on the
    // way to 30, a gain of 10 gives 55 on the way to 40.
    countDownTarget_ += increaseStrength;
    TraceStrength();
    return;
  }
  // A newer count-up takes over from the number on show, so the last one written is the real one.
  const int init = RoutineScheduler::Get().IsRunning(countUp_) ? shown_ : strength;
  StopRoutine(countUp_);
  strength += increaseStrength;
  TraceStrength();
  if (increaseStrength < 0) {
    ShowNumber(strength);
    return;
  }
  countUp_ = StartRoutine(this, CountUp(init, strength));
}

// Unlike a gain, a loss is not applied here: `strength` itself walks down frame by frame in
// CountDown, so code that needs the final value has to wait until isCounting is false.
void ChallengePlayer::DecreaseStrength(int decreaseStrength) {
  if (decreaseStrength == 0) return;
  // Two losses in a row both count: the second starts from where the first will end.
  const bool running = RoutineScheduler::Get().IsRunning(countDown_);
  // From 50, a loss of 20 sets the target to 30; another loss of 10 while that runs sets it to 20,
  // whatever the strength has reached by then.
  countDownTarget_ = (running ? countDownTarget_ : strength) - decreaseStrength;
  StopRoutine(countDown_);
  // `strength` already includes the whole gain, so stopping the count-up loses nothing but the
  // rest of its animation.
  StopRoutine(countUp_);  // the count-down shows the number from here on
  countDown_ = StartRoutine(this, CountDown());
}

// Each frame closes a growing share of the gap that is left, not of the original gap, so the
// number speeds up and then eases in. The share reaches 1 after half a second of game time, which
// bounds the count.
Routine ChallengePlayer::CountUp(int shown, int target) {
  shown_ = shown;
  float t = 0;
  while (shown_ < target) {
    co_await NextFrame{};
    t += 2 * Time::deltaTime();
    const double k = std::clamp(t, 0.0f, 1.0f);
    // From 10 to 110 with shares of 0.1 and then 0.2, the label shows 20 and then 20 + 90 x 0.2 =
    // 38.
    int value = static_cast<int>(std::trunc(shown_ + static_cast<double>(target - shown_) * k));
    // Truncation could hold the number one short of the target for several frames, so a gap below
    // 2 is closed at once.
    if (target - value < 2) value = target;
    shown_ = value;
    ShowNumber(shown_);
  }
}

// The target is read from the member on every pass rather than passed in, which lets
// IncreaseStrength raise it while this runs. The loop ends once the strength is no longer above
// it.
Routine ChallengePlayer::CountDown() {
  float t = 0;
  while (countDownTarget_ < strength) {
    co_await NextFrame{};
    t += 2 * Time::deltaTime();
    const double k = std::clamp(t, 0.0f, 1.0f);
    int value = static_cast<int>(std::trunc(strength + static_cast<double>(countDownTarget_ - strength) * k));
    // The same snap as in CountUp, from above: with a target of 30, a computed 31 becomes 30 and
    // ends the loop.
    if (value - countDownTarget_ < 2) value = countDownTarget_;
    strength = value;
    TraceStrength();
    ShowNumber(strength);
  }
}

bool ChallengePlayer::isCounting() const {
  return RoutineScheduler::Get().IsRunning(countUp_) || RoutineScheduler::Get().IsRunning(countDown_);
}

// Called after each change to the strength in this class, so the trace also records the
// intermediate values of a count-down.
void ChallengePlayer::TraceStrength() const { Trace::Event("strength", {{"value", strength}}); }

void ChallengePlayer::ShowNumber(int value) {
  if (strengthText) strengthText->text = std::to_string(value);
}

Color ChallengePlayer::strengthColor() const { return strengthText ? strengthText->style.color : Color::White(); }

// ------------------------------------------------------------------ weapon and skins

void ChallengePlayer::EquipWeapon(int weaponId) {
  // The lookup result replaces `currentWeapon` before its skin is taken, so the skin and later
  // idle poses use the weapon the config returned, not the raw id.
  if (const AnimConfig* cfg = Anims()) {
    currentWeapon = cfg->GetWeapon(weaponId);
    SetWeaponSkin(cfg->GetWeaponSkin(currentWeapon.weaponID));
    PlayAnim(cfg->danceAnim, true, 1);
  } else {
    currentWeapon.weaponID = weaponId;
  }
  PlayConfigClip([](SoundConfig& c) { return c.hitWeapon; });
  // The equip dance is looped, so it needs this call to end it. The idle is chosen when the half
  // second is up, from the weapon held then, and the link ties the call to this component.
  tween::DelayedCall(0.5f, [this] { PlayWeaponIdle(); }).SetLink(this);
}

// Only the skin changes to that of weapon 0; `currentWeapon` is left alone so that
// EquipWeaponAfterCombo can bring the real one back.
void ChallengePlayer::EquipWeaponBeforeCombo() {
  if (const AnimConfig* cfg = Anims()) SetWeaponSkin(cfg->GetWeaponSkin(0));
}

void ChallengePlayer::EquipWeaponAfterCombo() {
  if (const AnimConfig* cfg = Anims()) SetWeaponSkin(cfg->GetWeaponSkin(currentWeapon.weaponID));
  PlayWeaponIdle();
}

// Order matters: the new skeleton is set first, then the weapon skin is put on it, and only then
// is a ragdoll made for it.
void ChallengePlayer::ChangeSkin(int skinId) {
  SetRig(skinId);
  EquipWeapon(currentWeapon.weaponID);
  // The old ragdoll was built for the old rig.
  Node* rig = playerSkeleton ? playerSkeleton->node() : node();
  SkeletonRagdoll2D* old = ragdoll.get();
  auto* fresh = rig->AddComponent<SkeletonRagdoll2D>();
  // Tuned settings carry over from the old ragdoll, except the root bone, which is set again
  // below. The old component is disabled rather than removed, and `ragdoll` must point to the new
  // one, since death and falls go through that reference.
  if (old) fresh->settings = old->settings;
  fresh->settings.rootBone = PlayerLayout::kRagdollBone;
  if (old) old->SetEnabled(false);
  ragdoll = fresh;
  fresh->SetEnabled(true);
  ColorNumber(skinId);
  if (ChallengeLevelManager* b = Builder()) b->ChangeColor(skinId);
}

void ChallengePlayer::SetWeaponSkin(const std::string& skin) {
  Skeleton* s = playerSkeleton ? playerSkeleton->skeleton() : nullptr;
  if (!s) return;
  s->SetSkin(skin);
  // Changing the skin alone can leave the old attachments in their slots. Resetting the slots
  // picks up the new skin's, and applying the animation again restores what it keys before the
  // transforms are updated.
  s->SetSlotsToSetupPose();
  s->ApplyAnimation();
  s->UpdateWorldTransform();
}

void ChallengePlayer::SetRig(int skinId) {
  if (!SkinConfig::Exists()) {
    static bool warned = false;
    if (!warned) spdlog::warn("ChallengePlayer: no SkinConfig in the scene, the hero keeps his rig");
    warned = true;
    return;
  }
  // An id without an asset leaves the present rig in place.
  auto data = SkinConfig::instance->GetSkinAsset(skinId);
  if (data && playerSkeleton) playerSkeleton->SetSkeletonData(std::move(data));
}

void ChallengePlayer::ColorNumber(int skinId) {
  DataManager* dm = Manager();
  if (!dm || !strengthText) return;
  const auto& list = dm->bodyData.skinDatas;
  auto it = std::find_if(list.begin(), list.end(), [skinId](const SkinData& s) { return s.id == skinId; });
  // A skin id that is not in the list keeps the number's present colour.
  if (it != list.end()) strengthText->style.color = it->color;
}

// ------------------------------------------------------------------ animations

void ChallengePlayer::PlayAnim(const AnimRef& anim, bool loop, float speed) {
  Skeleton* s = playerSkeleton ? playerSkeleton->skeleton() : nullptr;
  if (!s) return;
  if (PlayerAnimControl::Exists())
    PlayerAnimControl::instance->SetAnimation(*s, anim, loop, speed);
  else
    s->SetAnimation(anim.anim, loop, speed);
}

void ChallengePlayer::PlayWeaponIdle() {
  if (const AnimConfig* cfg = Anims()) PlayAnim(cfg->GetIdleAnim(currentWeapon), true, 1);
}

void ChallengePlayer::JumpUp() {
  PlayConfigClip([](SoundConfig& c) { return c.grabAudio; });
  if (const AnimConfig* cfg = Anims()) PlayAnim(cfg->baseJumpUpAnim, false, 2);
}

void ChallengePlayer::JumpDown() {
  PlayConfigClip([](SoundConfig& c) { return c.grabAudio; });
  if (const AnimConfig* cfg = Anims()) PlayAnim(cfg->baseJumpDownAnim, false, 2);
}

void ChallengePlayer::JumpDownSlow() {
  PlayConfigClip([](SoundConfig& c) { return c.grabAudio; });
  if (const AnimConfig* cfg = Anims()) PlayAnim(cfg->baseJumpDownAnim, false, 1);
}

void ChallengePlayer::Idle() {
  if (const AnimConfig* cfg = Anims()) PlayAnim(cfg->baseIdleAnim, true);
}

void ChallengePlayer::Run() {
  PlayConfigClip([](SoundConfig& c) { return c.grabAudio; });
  if (const AnimConfig* cfg = Anims()) PlayAnim(cfg->baseRunAnim, true);
}

void ChallengePlayer::RotateLeft() {
  PlayConfigClip([](SoundConfig& c) { return c.grabAudio; });
  node()->SetLocalEulerAngles({0, 180, 0});
  // The number gets the same half turn as the hero. Where it hangs below his node the two add up
  // to 360 degrees, so the digits are not mirrored; both calls must therefore stay paired, here
  // and in RotateRight.
  if (strengthText) strengthText->node()->SetLocalEulerAngles({0, 180, 0});
}

void ChallengePlayer::RotateRight() {
  PlayConfigClip([](SoundConfig& c) { return c.grabAudio; });
  node()->SetLocalEulerAngles({0, 0, 0});
  if (strengthText) strengthText->node()->SetLocalEulerAngles({0, 0, 0});
}

void ChallengePlayer::Win() {
  if (const AnimConfig* cfg = Anims()) PlayAnim(cfg->danceWinAnim, true);
  PlayConfigClip([](SoundConfig& c) { return c.GetCheerClip(); });
  vibration::Vibrate();
}

void ChallengePlayer::Dance() {
  if (const AnimConfig* cfg = Anims()) PlayAnim(cfg->danceAnim, true);
  tween::DelayedCall(0.5f, [this] { PlayWeaponIdle(); }).SetLink(this);
}

void ChallengePlayer::DanceClub() {
  if (const AnimConfig* cfg = Anims()) PlayAnim(cfg->danceClubAnim, true);
}

void ChallengePlayer::PowerUp() { Dance(); }

void ChallengePlayer::ScaleUp() {
  vibration::Vibrate();
  PlayConfigClip([](SoundConfig& c) { return c.change; });
  if (const AnimConfig* cfg = Anims()) PlayAnim(cfg->changeAnim, true);
}

// ------------------------------------------------------------------ hits and death

Node* ChallengePlayer::SpawnHitEffect(float up) {
  const AttackAnimManager* m = Attacks();
  Node* fx = m && m->getHitVfxTemplate ? Instantiate(*m->getHitVfxTemplate, node()) : MakeHitEffect(node());
  fx->SetLocalPosition({0, up, 0});
  fx->SetActive(true);
  DestroyLater(fx, kEffectLifetime);
  return fx;
}

void ChallengePlayer::GetHit() {
  vibration::VibrateHit();
  PlayConfigClip([](SoundConfig& c) { return c.GetRandomHit(); });
  Node* fx = SpawnHitEffect(2);
  SetEffectStartColor(fx, Color::Black());
  PlayEffect(fx);
  if (const AnimConfig* cfg = Anims()) PlayAnim(cfg->getHitAnim, false);
  // The short delay lets the hit animation show before the weapon idle replaces it.
  tween::DelayedCall(0.2f, [this] { PlayWeaponIdle(); }).SetLink(this);
}

// Counts the hit and gives sound and vibration only; neither the animation nor the strength
// changes here.
void ChallengePlayer::GetHitByFloor() {
  ++hitByFloorCount;
  vibration::Vibrate();
  PlayConfigClip([](SoundConfig& c) { return c.GetRandomHit(); });
}

void ChallengePlayer::Die() {
  dead_ = true;
  vibration::VibrateLastHit();
  PlayConfigClip([](SoundConfig& c) { return c.GetRandomHit(); });
  Node* fx = SpawnHitEffect(1.5f);
  // At most the first two children are doubled in size, and the bound on childCount covers effects
  // with fewer.
  for (size_t i = 0; i < 2 && i < fx->childCount(); ++i) fx->child(i)->SetLocalScale(fx->child(i)->localScale() * 2);
  PlayEffect(fx);
  if (!ragdoll) return;
  ragdoll->settings.layer = BattleLayers::DeadBody;  // he falls inside his cell, not through the tower
  if (!ragdoll->Enable()) return;
  // The push goes left and up, with the upward part at least twice the sideways one: even 10000
  // left comes with 20000 up.
  const int a = random.Range(6000, 10000);
  const int b = random.Range(20000, 40000);
  ragdoll->ragdoll()->AddForce({static_cast<float>(-a), static_cast<float>(b)});
}

void ChallengePlayer::ActiveFlame() {
  const AttackAnimManager* m = Attacks();
  const float delay = m ? m->flameDelay : 0.15f;
  tween::DelayedCall(delay, [this] {
    // The manager is looked up again because it may have gone during the delay.
    const AttackAnimManager* m = Attacks();
    Node* flame = m && m->flameTemplate ? Instantiate(*m->flameTemplate, node()) : MakeFlameEffect(node());
    flame->SetLocalPosition({20, 3.5f, 0});
    flame->SetLocalScale({10, 1, 12});
    flame->SetActive(true);
    PlayEffect(flame);
    DestroyLater(flame, 0.5f);
  }).SetLink(this);
}

// ------------------------------------------------------------------ the fall back to the start cell

float ChallengePlayer::ThrowAngle(float degrees, float fallPower) {
  // The level's fall power shapes the arc: above 1 a higher, longer flight, below 1 a
  // flatter, quicker one; the arc still ends in the start cell.
  const float p = std::clamp(fallPower, 0.05f, 20.0f);
  // The power scales the slope, not the angle, which keeps the result below vertical: 45 degrees
  // with power 2 gives atan(2), about 63 degrees, and with power 0.5 about 27, before the final
  // clamp.
  const float a = std::atan(std::tan(degrees * kDeg2Rad) * p) / kDeg2Rad;
  return std::clamp(a, kMinThrowAngle, kMaxThrowAngle);
}

// Starts the fall and returns at once; the rest runs in delayed calls and coroutines. The weapon
// skin and the number stay off until the last step of RestoreRoutine puts them back.
void ChallengePlayer::FallToStart() {
  SetWeaponSkin("base");
  PlayEffect(SpawnHitEffect(2));
  vibration::Vibrate();
  PlayConfigClip([](SoundConfig& c) { return c.GetRandomHit(); });

  // Leaving the parent with the world position kept stops the cell from moving him further, and
  // makes the positions below comparable with the start position.
  node()->SetParent(nullptr, true);
  if (strengthText) strengthText->node()->SetActive(false);
  if (OrthoCamera* cam = OrthoCamera::Main()) tween::MoveY(cam->node(), 0, 1);

  const Vec3 p = node()->position();
  ChallengeLevelManager* b = Builder();
  const Vec3 start = b ? b->startPlayerPosition : p;
  const float power = b ? b->currentChallengeLevel.fallPower : 1.0f;
  const float d = startDegree * kDeg2Rad;
  const float u = start.x - 2 * p.x - (p.y - start.y) / std::tan(d);
  // Set before Enable, as in Die, which may have used a different layer.
  if (ragdoll) ragdoll->settings.layer = 0;  // the throw flies through the tower into his cell
  if (ragdoll && ragdoll->Enable()) {
    SkeletonRagdoll* rd = ragdoll->ragdoll();
    // The whole body is thrown on the arc that brings it down on the start cell,
    // leaving at startDegree. The plain throw of the root bone below (kept for when
    // no such arc exists) drags the limbs along: it falls short of the tower, or
    // goes the wrong way when the start cell lies to the hero's right.
    const Vec2 root = rd->rootBody().position();
    // The throw steers the root body, not the hero's origin, so the aim keeps the offset between
    // them. With the hero at (4, 10), the root at (4, 11) and the start at (-3, 0), the root aims
    // for (-3, 1).
    Vec2 aim = start.xy() + (root - p.xy());
    // Into the middle of the piece that catches him, with room to tumble either way.
    if (currentFloor && currentFloor->downWall && currentFloor->downWall->fallFloor)
      aim.x = currentFloor->downWall->fallFloor->position().x;
    PhysicsWorld* world = Physics2D::World(node()->scene());
    // The arc must be solved with the gravity the ragdoll really feels, so its own scale is
    // included; otherwise he would land short or long.
    const Vec2 gravity = world ? world->gravity() * ragdoll->settings.gravityScale : Vec2{0, -9.81f};
    if (auto v = Physics2D::LaunchVelocity(root, aim, ThrowAngle(startDegree, power), gravity))
      rd->SetVelocityAll(*v);
    else
      rd->SetVelocity({u * power, u * std::tan(-d) * power});
  }
  tween::DelayedCall(0.5f, [this] { WaitUntilStop(); }).SetLink(this);
}

void ChallengePlayer::WaitUntilStop() { StartRoutine(this, WaitUntilStopRoutine()); }

void ChallengePlayer::Restore() { StartRoutine(this, RestoreRoutine()); }

Routine ChallengePlayer::WaitUntilStopRoutine() {
  co_await WaitSeconds{0.5f};
  float still = 0;
  while (still < 0.5f) {
    co_await NextFrame{};
    const float speed = ragdoll ? ragdoll->rootBody().speed() : 0.0f;
    if (speed > 0.09f)
      still = 0;
    else
      still += Time::deltaTime();
  }
  Restore();
}

// Turns the settled ragdoll back into an animated hero in order: find the landing point, freeze
// the root, blend to the skeleton, remove the ragdoll, then jump to the start cell.
Routine ChallengePlayer::RestoreRoutine() {
  ChallengeLevelManager* b = Builder();
  const Vec3 start = b ? b->startPlayerPosition : node()->position();
  SkeletonRagdoll2D* rd = ragdoll.get();
  const Vec2 e = rd ? rd->EstimatedSkeletonPosition() : node()->position().xy();
  Body root = rd ? rd->rootBody() : Body();
  const Vec2 r = root ? root.position() : e;
  Vec2 landing = e;
  const float dist = (e - r).Length();
  // The zero test protects the division that normalises the ray. Ground between the root body and
  // the estimated position means the estimate lies beyond a surface, so the hero is placed at the
  // hit instead.
  if (dist > 0) {
    if (RaycastHit2D hit = Physics2D::Raycast(r, (e - r) * (1 / dist), dist, groundMask)) landing = hit.point;
  }

  // The root stops obeying physics before the node is moved, so gravity and contacts do not work
  // against the blend.
  if (root) root.SetKinematic(true);
  node()->SetPosition({landing.x, landing.y, 0});
  tween::MoveY(node(), start.y, 0.5f);
  // Cleared before BlendBack is called, so that a callback arriving at once is not overwritten and
  // the wait below can end.
  blendDone_ = false;
  if (rd)
    rd->BlendBack(restoreDuration, [this] { blendDone_ = true; });
  else
    blendDone_ = true;
  WaitUntil blended{[this] { return blendDone_; }};
  co_await blended;

  if (ragdoll) ragdoll->Remove();
  co_await NextFrame{};
  if (const AnimConfig* cfg = Anims()) PlayAnim(cfg->baseJumpDownAnim, false, 1);
  // This delay equals the jump's duration, so the camera callback comes at about the moment he
  // lands.
  tween::DelayedCall(0.5f, [this] {
    if (moveToFinalCamPos) moveToFinalCamPos();
  }).SetLink(this);
  tween::Jump(node(), start, 0.5f, 1, 0.5f).OnComplete([this] {
    tween::DelayedCall(0.5f, [this] {
      PlayWeaponIdle();
      SetUpRealStrength();
      if (strengthText) strengthText->node()->SetActive(true);
      // The piece that caught him is switched off only now, after the jump has ended, together
      // with the return of the number.
      if (currentFloor && currentFloor->downWall) currentFloor->downWall->TurnOffFloor();
      // FallToStart put on the "base" skin without touching `currentWeapon`, so equipping it again
      // restores the weapon's look.
      EquipWeapon(currentWeapon.weaponID);
    }).SetLink(this);
  });
}

// ------------------------------------------------------------------ sound and pulses

void ChallengePlayer::PlayAudio(ClipRef audioClip) { PlayEffect(challengePlayerAudio.get(), audioClip); }

void ChallengePlayer::PlayConfigClip(ClipRef (*pick)(SoundConfig&)) {
  // Skip the pick as well as the sound when effects are off: the random hit stays unspent.
  if (SoundConfig::Exists() && IsEffectSoundOn()) PlayAudio(pick(*SoundConfig::instance));
}

// An assigned manager wins, then the singleton, then the one the level builder holds; the result
// can still be null.
DataManager* ChallengePlayer::Manager() const {
  if (dataManager) return dataManager;
  if (DataManager::Exists()) return DataManager::instance;
  return Builder() ? Builder()->dataManager : nullptr;
}

// The pointer refers to the record inside the manager's optional, so fetch it again for each use
// rather than storing it.
Data* ChallengePlayer::Record() const {
  DataManager* dm = Manager();
  return dm && dm->dataSaved ? &*dm->dataSaved : nullptr;
}

}  // namespace tb
