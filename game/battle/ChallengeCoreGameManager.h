// The battle controller, reduced to what the level builder hands over: the
// two lists it fills and the two ways a battle starts. The controller's real
// body (input loop, hints, capping) replaces this.
#pragma once

#include <vector>

#include "engine/core/Singleton.h"

namespace tb {

class ChallengeEnemy;

class ChallengeCoreGameManager : public SingletonBehaviour<ChallengeCoreGameManager> {
  TB_COMPONENT(ChallengeCoreGameManager)
 public:
  std::vector<Ref<ChallengeEnemy>> allEnemies;  // counted towards clearing the level
  std::vector<Ref<Node>> allFightEnemies;       // sticks, monsters and giant bosses

  int startGameCalls = 0;
  int startGameMainGameCalls = 0;
  int followTargetStartFollowPlayerCalls = 0;

  void StartGame() { ++startGameCalls; }
  void StartGameMainGame() { ++startGameMainGameCalls; }
  /// End of the camera's scripted look at a target.
  void FollowTargetStartFollowPlayer() { ++followTargetStartFollowPlayerCalls; }
};

}  // namespace tb
