// Cell occupants: the base every occupant shares and the kinds the level
// builder talks to. For now they only keep their numbers and the calls they
// received; their animations, deaths and pay-outs come with the actors.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "game/content/LevelData.h"

namespace tb {

class ChallengeFloor;

class ChallengeEnemy : public Component {
  TB_COMPONENT(ChallengeEnemy)
 public:
  std::string strengthText;  // the number shown on the occupant
  int strength = 0;
  Ref<ChallengeFloor> currentFloor;
  OppositeType enemyType = OppositeType::STICK;
  float upLocalPos = 0;
  float rightLocalPos = 0;
  int enemyId = 0;  // as given by the level definition; its meaning depends on the kind

  virtual void Setup(int newStrength, int newEnemyId);
  virtual void Idle() { idleCalls++; }

  int idleCalls = 0;
};

class TreasureChallenge : public ChallengeEnemy {
  TB_COMPONENT(TreasureChallenge)
};

class GirlChallenge : public ChallengeEnemy {
  TB_COMPONENT(GirlChallenge)
 public:
  /// The girl waves for help (held by the rainbow boss).
  void Help() { helpCalls++; }
  int helpCalls = 0;
};

class DiamondChallenge : public ChallengeEnemy {
  TB_COMPONENT(DiamondChallenge)
};

class WeaponChallenge : public ChallengeEnemy {
  TB_COMPONENT(WeaponChallenge)
 public:
  int weaponId = 0;
  int colorSkinId = -1;  // body skin whose colour the pickup shows
  void Setup(int newStrength, int newEnemyId) override;
  void ChangeColor(int skinId) { colorSkinId = skinId; }
};

class WeaponAdChallenge : public WeaponChallenge {
  TB_COMPONENT(WeaponAdChallenge)
};

}  // namespace tb
