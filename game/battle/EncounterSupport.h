// Small pieces the encounter files of the battle controller share: the
// collaborators they reach, the hero's standing points, one attack's blows
// as a chain of delayed calls, the jump-down pose and the encounter trace.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "game/actors/AttackAnimations.h"

namespace tb {

class ChallengeEnemy;
class ChallengeFloor;
class ChallengeLevelManager;
class ChallengePlayer;
class SkeletonAnimation;
struct Data;

namespace encounter {

/// A jump takes this long; so does a walk between two cells.
inline constexpr float kMoveTime = 0.6f;

ChallengePlayer* Hero();
ChallengeLevelManager* Builder();
/// The live save record, or null.
Data* Record();

/// Where the hero stands in a cell.
Vec3 StandingPoint(const ChallengeFloor& cell, float xFloorOffset);
/// Where occupant `e` stands in a cell.
Vec3 OccupantPoint(const ChallengeFloor& cell, const ChallengeEnemy& e);

/// Track 0 of the rig, once or looping.
void Play(SkeletonAnimation* rig, const std::string& anim, bool loop, float speed = 1);
/// baseJumpDownAnim once at speed 2 on `rig`, with the hero's grab clip when `withClip`.
void JumpDownPose(SkeletonAnimation* rig, bool withClip = true);
/// The hero's rig, or null.
SkeletonAnimation* HeroRig();
/// A clip of the game's bank by name; null while sound effects are off or for an empty name.
ClipRef NamedClip(const std::string& name);

/// One attack's blows: attackTime holds successive intervals; every blow but the last calls `plain`,
/// the last `finishing`. An empty list lands the finishing blow at once (logged).
tween::Sequence Blows(const std::vector<float>& attackTime, const std::function<void()>& plain,
                      std::function<void()> finishing, const Object* link);

/// The hero's attack against the duel opponents left: a random one while more than one stands,
/// the combo against the last. Sets the record's combo flag as a side effect.
AttackAnimData ChooseHeroAttack(size_t fightEnemiesLeft, const WeaponData& weapon);
/// The stick's attack: always random.
AttackAnimData ChooseRandomAttack(const WeaponData& weapon);
/// Clears the catalogue's flame flag; true when it was set.
bool TakeFlame();

/// The "encounter" trace line.
void TraceEncounter(const std::string& kind, int heroStrength, int occupantStrength);

}  // namespace encounter
}  // namespace tb
