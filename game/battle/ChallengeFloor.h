// One cell of the tower grid. Made from a template by the level builder,
// which fills its coordinates, its walls and its occupant.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "game/battle/BattlePicture.h"

namespace tb {

class ChallengeEnemy;
class ChallengeWall;

class ChallengeFloor : public Component {
  TB_COMPONENT(ChallengeFloor)
 public:
  Ref<Node> hightLight;
  bool isOpen = false;
  int xFloor = 0;  // column
  int yFloor = 0;  // row
  Ref<ChallengeEnemy> enemy;
  Ref<ChallengeWall> leftWall, rightWall, upWall, downWall;
  std::vector<Ref<ChallengeWall>> walls;  // creation order
  bool isBlocked = false;
  Ref<Node> target;
  Ref<BattlePicture> rend;

  /// Opens the cell: its walls become choosable unless they touch a blocked cell.
  void Open();

  void RemapRefs(const CloneMap& m) override;
};

}  // namespace tb
